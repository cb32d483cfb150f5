#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "preview_widgets/find_bar_p.h"

namespace tp {

namespace {

// Typing is searched for once the typist pauses, not at every key.
constexpr int kPauseMs = 250;

}  // namespace

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("findBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    auto* label = new QLabel(QStringLiteral("Fi&nd:"), this);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("findText"));
    field_->setClearButtonEnabled(true);
    field_->setMinimumWidth(field_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 24);
    label->setBuddy(field_);
    previous_ = new QPushButton(QStringLiteral("&Previous"), this);
    previous_->setToolTip(QStringLiteral("The occurrence before (Shift+F3)"));
    next_ = new QPushButton(QStringLiteral("N&ext"), this);
    next_->setToolTip(QStringLiteral("The next occurrence (F3)"));
    matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("\u00D7"));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Close the find bar (Esc)"));
    close_ = close;
    for (QWidget* w : {static_cast<QWidget*>(previous_), static_cast<QWidget*>(next_),
                       static_cast<QWidget*>(matchCase_), static_cast<QWidget*>(close_)}) {
        w->setFocusPolicy(Qt::TabFocus);
    }
    row->addWidget(label);
    row->addWidget(field_);
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addWidget(matchCase_);
    row->addStretch(1);
    row->addWidget(close_);

    auto* pause = new QTimer(this);
    pause->setSingleShot(true);
    pause->setInterval(kPauseMs);
    connect(pause, &QTimer::timeout, this, [this] {
        if (onChanged) onChanged();
    });
    connect(field_, &QLineEdit::textEdited, pause, qOverload<>(&QTimer::start));
    connect(matchCase_, &QCheckBox::toggled, this, [this, pause] {
        pause->stop();
        if (onChanged) onChanged();
    });
    connect(previous_, &QAbstractButton::clicked, this, [this] {
        if (onPrevious) onPrevious();
    });
    connect(next_, &QAbstractButton::clicked, this, [this] {
        if (onNext) onNext();
    });
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (onClose) onClose();
    });
    field_->installEventFilter(this);
    hide();
}

void FindBar::Open() {
    show();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Esc belongs to the bar while its field has the focus, not to the window's close key.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            if (onClose) onClose();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const bool back = key->modifiers() & Qt::ShiftModifier;
            if (back && onPrevious) onPrevious();
            if (!back && onNext) onNext();
            return true;
        }
    }
    return false;
}

}  // namespace tp
