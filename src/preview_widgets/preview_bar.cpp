#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QSizePolicy>
#include <QToolBar>
#include <QToolButton>

#include "core/encoding.h"
#include "kit/resources_p.h"
#include "preview_widgets/preview_bar_p.h"
#include "system/files.h"

namespace tp {

namespace {

constexpr int kGap = 8;            // the group gap between plain buttons
constexpr int kThemedButton = 25;  // tool-bar buttons are 25 × 25
const QColor kLightGrey(192, 192, 192);
const QColor kMagenta(255, 0, 255);

QImage WithTransparent(QImage image, const QColor& colour) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = colour.rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
        }
    }
    return image;
}

}  // namespace

PreviewBar::Face PreviewBar::FitPageFace(bool themed) {
    return {themed ? "fit_page2" : "Fit_Page", 0, 0, "Fit page (F)", "Show the whole page"};
}

PreviewBar::Face PreviewBar::FitWidthFace(bool themed) {
    return {themed ? "fit_width2" : "Fit_Width", 0, 0, "Fit width (W)",
            "Make the page as wide as the window"};
}

QString PromptToolTip(const QString& prompt) {
    QString tip = prompt;
    tip.remove(QLatin1Char('&'));
    return tip;
}

QIcon PreviewIcon(int library, const QString& name, bool themed) {
    QImage image = LoadResourceImage(library, name.toStdString());
    if (image.isNull()) return {};
    if (themed) {
        const bool printer = name.compare(QLatin1String("printer2"), Qt::CaseInsensitive) == 0;
        image = WithTransparent(image, printer ? kMagenta : kLightGrey);
    }
    return QIcon(QPixmap::fromImage(image));
}

PreviewBar::PreviewBar(QWidget* parent, Look look, int library, bool flat, bool largeFonts,
                       const QFont& font, Actions actions)
    : QWidget(parent), look_(look), library_(library) {
    setContextMenuPolicy(Qt::PreventContextMenu);  // right-clicking the bar does nothing
    setFont(font);
    if (look_ == Look::Plain) {
        BuildPlain(flat, largeFonts, actions);
    } else {
        BuildThemed(actions);
    }
    BuildLabels(font);
}

QString PreviewBar::String(int id) const {
    return QString::fromStdString(AnsiToUtf8(LoadString(library_, id)));
}

void PreviewBar::BuildPlain(bool flat, bool largeFonts, const Actions& actions) {
    struct Entry {
        Button button;
        Face face;
        bool gapBefore;
        std::function<void()> action;
    };
    const Entry entries[] = {
        {First, {"Top", 7, 21}, false, actions.first},
        {Previous, {"Previous", 8, 22}, false, actions.previous},
        {Next, {"Next", 9, 23}, false, actions.next},
        {Last, {"Bottom", 10, 24}, false, actions.last},
        {Exit, {"Exit", 16, 30}, true, actions.exit},
        {Print, {"Printer", 15, 29}, true, actions.print},
        {TwoPages, {"Two_Pages", 13, 27}, false, actions.twoPages},
        {Zoom, {"Zoom", 11, 25}, true, actions.zoom},
        {FitPage, FitPageFace(false), true, actions.fitPage},
        {FitWidth, FitWidthFace(false), false, actions.fitWidth},
    };
    const int height = largeFonts ? 30 : 26;
    int x = 2;
    for (const Entry& entry : entries) {
        if (entry.gapBefore) x += kGap;
        auto* button = new QToolButton(this);
        button->setGeometry(x, 2, 26, height);
        button->setAutoRaise(flat);
        button->setIconSize(QSize(20, 20));
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        if (entry.action) connect(button, &QToolButton::clicked, this, entry.action);
        buttons_[entry.button] = button;
        SetFace(entry.button, entry.face);
        x += 26;
    }
    setMinimumHeight(height + 4);
}

void PreviewBar::BuildThemed(const Actions& actions) {
    struct Entry {
        Button button;
        Face face;
        bool separatorBefore;
        std::function<void()> action;
    };
    // Images 1 to 8 of the image list belong to buttons 1 to 8; 9 and 10 replace 7 and 8.
    const Entry entries[] = {
        {First, {"top2", 7, 21}, false, actions.first},
        {Previous, {"previous2", 8, 22}, false, actions.previous},
        {Next, {"next2", 9, 23}, false, actions.next},
        {Last, {"bottom2", 10, 24}, false, actions.last},
        {Exit, {"exit2", 16, 30}, true, actions.exit},
        {Print, {"printer2", 15, 29}, false, actions.print},
        {TwoPages, {"two_pages2", 13, 27}, true, actions.twoPages},
        {Zoom, {"zoom2", 11, 25}, false, actions.zoom},
        {FitPage, FitPageFace(true), true, actions.fitPage},
        {FitWidth, FitWidthFace(true), false, actions.fitWidth},
    };
    toolBar_ = new QToolBar(this);
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    for (const Entry& entry : entries) {
        if (entry.separatorBefore) toolBar_->addSeparator();
        QAction* action = toolBar_->addAction(QString());
        if (entry.action) connect(action, &QAction::triggered, this, entry.action);
        actions_[entry.button] = action;
        if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(action))) {
            button->setFixedSize(kThemedButton, kThemedButton);
            button->setFocusPolicy(Qt::NoFocus);
            buttons_[entry.button] = button;
        }
        SetFace(entry.button, entry.face);
    }
    toolBar_->addSeparator();
    toolBar_->adjustSize();
    toolBar_->move(0, 0);
    // The band is two pixels lower than its buttons' frame would make it.
    setMinimumHeight(std::max(kThemedButton + 2, toolBar_->height() - 2));
}

void PreviewBar::BuildLabels(const QFont& font) {
    auto label = [this, &font](const QString& text, QRect rect) {
        auto* l = new QLabel(text, this);
        l->setFont(font);
        // Never narrower than its text: fonts here are wider than the sizes were made for.
        rect.setWidth(std::max(rect.width(), l->sizeHint().width()));
        rect.setHeight(std::max(rect.height(), l->sizeHint().height()));
        l->setGeometry(rect);
        l->setAttribute(Qt::WA_TranslucentBackground, look_ == Look::Themed);
        return l;
    };
    // Positions as (x, y, width, height) of the bar.
    label(QStringLiteral("Zoom Factor:"), QRect(300, 7, 100, 15));
    factorBox_ = new QComboBox(this);
    factorBox_->setFont(font);
    for (int i = 1; i <= 9; ++i) factorBox_->addItem(QString::number(i));
    factorBox_->setGeometry(380, 3, 45, factorBox_->sizeHint().height());
    factorBox_->setMaxVisibleItems(9);
    factorBox_->setFocusPolicy(Qt::NoFocus);
    pageLabel_ = label(QString(), QRect(435, 7, 125, 15));
    QLabel* hint =
        label(QStringLiteral("(Doubleclick on text to zoom in-out)"), QRect(565, 7, 180, 15));
    // After the hint: a box to type a page number into.
    QLabel* goTo =
        label(QStringLiteral("&Go to page:"), QRect(hint->geometry().right() + 16, 7, 0, 15));
    pageBox_ = new QLineEdit(this);
    pageBox_->setFont(font);
    pageBox_->setMaxLength(5);
    pageBox_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), pageBox_));
    pageBox_->setToolTip(QStringLiteral("Type a page number and press Enter (Ctrl+L)"));
    pageBox_->setStatusTip(QStringLiteral("Go to the page typed here"));
    const int boxWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("000000")) + 12;
    pageBox_->setGeometry(goTo->geometry().right() + 6, 3, boxWidth, pageBox_->sizeHint().height());
    goTo->setBuddy(pageBox_);
    // The bar is as high as its tallest control; a window narrower than the bar cuts it off
    // on the right rather than growing past the screen.
    fullWidth_ = pageBox_->geometry().right() + 10;
    setFixedHeight(std::max({minimumHeight(), factorBox_->height() + 6, pageBox_->height() + 6}));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void PreviewBar::SetFace(Button which, const Face& face) {
    images_[which] = face.image;
    QString tip = face.tip ? QString::fromUtf8(face.tip) : PromptToolTip(String(face.prompt));
    const QString message = face.note ? QString::fromUtf8(face.note) : String(face.message);
    if (look_ == Look::Themed) {
        if (which == TwoPages) tip.replace(QChar(0xE1), QLatin1Char('a'));
        QAction* action = actions_[which];
        if (!action) return;
        action->setIcon(PreviewIcon(library_, face.image, true));
        action->setToolTip(tip);
        action->setStatusTip(message);
        return;
    }
    QAbstractButton* button = buttons_[which];
    if (!button) return;
    button->setIcon(PreviewIcon(library_, face.image, false));
    button->setToolTip(tip);
    button->setStatusTip(message);
}

void PreviewBar::ShowTwoPages(bool twoPages) {
    if (look_ == Look::Themed) {
        SetFace(TwoPages, twoPages ? Face{"two_pages2", 13, 27} : Face{"one_page2", 14, 28});
    } else {
        SetFace(TwoPages, twoPages ? Face{"Two_Pages", 13, 27} : Face{"One_Page", 14, 28});
    }
}

void PreviewBar::ShowZoom(bool zoom) {
    if (look_ == Look::Themed) {
        SetFace(Zoom, zoom ? Face{"zoom2", 11, 25} : Face{"unzoom2", 12, 26});
    } else {
        SetFace(Zoom, zoom ? Face{"Zoom", 11, 25} : Face{"Unzoom", 12, 26});
    }
}

void PreviewBar::RepaintButton(Button which) {
    if (QAbstractButton* b = buttons_[which]) b->update();
}

QString PreviewBar::toolTip(Button which) const {
    if (look_ == Look::Themed) return actions_[which] ? actions_[which]->toolTip() : QString();
    return buttons_[which] ? buttons_[which]->toolTip() : QString();
}

QString PreviewBar::message(Button which) const {
    if (look_ == Look::Themed) return actions_[which] ? actions_[which]->statusTip() : QString();
    return buttons_[which] ? buttons_[which]->statusTip() : QString();
}

QString PreviewBar::imageName(Button which) const {
    return images_[which];
}

QAbstractButton* PreviewBar::button(Button which) const {
    return buttons_[which];
}

}  // namespace tp
