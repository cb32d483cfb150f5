#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

namespace tp::testing {

// What a person would see wrong in a laid-out window: controls that overlap one another, stick
// out of the window, or are smaller than their text needs (clipped). Looks at the window's
// visible controls, and inside plain containers (a QWidget holding controls) at theirs: the
// controls of one parent are checked against each other and against their parent. Each fault is
// one line naming the controls. Lay the window out (show it) first.
inline std::vector<std::string> LayoutFaults(const QWidget& window) {
    std::vector<std::string> faults;
    auto name = [](const QWidget* w) {
        const QString text = w->objectName().isEmpty()
                                 ? QString::fromLatin1(w->metaObject()->className())
                                 : w->objectName();
        return text.toStdString();
    };
    auto visibleChildren = [&window](const QWidget& parent) {
        std::vector<const QWidget*> out;
        for (const QObject* o : parent.children()) {
            const auto* w = qobject_cast<const QWidget*>(o);
            if (w && !w->isWindow() && w->isVisibleTo(&window)) out.push_back(w);
        }
        return out;
    };
    auto check = [&](auto& self, const QWidget& parent) -> void {
        const std::vector<const QWidget*> children = visibleChildren(parent);
        for (std::size_t i = 0; i < children.size(); ++i) {
            const QWidget* a = children[i];
            const QRect inParent = a->geometry();
            if (!parent.rect().contains(inParent)) {
                faults.push_back(name(a) + " sticks out of " + name(&parent));
            }
            const QSize needed = a->minimumSizeHint();
            int neededHeight = needed.height();
            if (const auto* label = qobject_cast<const QLabel*>(a); label && label->wordWrap()) {
                neededHeight = label->heightForWidth(label->width());
            } else if (needed.width() > a->width()) {
                faults.push_back(name(a) + " is narrower than its text (" +
                                 std::to_string(a->width()) + " < " +
                                 std::to_string(needed.width()) + ")");
            }
            if (neededHeight > a->height()) {
                faults.push_back(name(a) + " is lower than its text (" +
                                 std::to_string(a->height()) + " < " +
                                 std::to_string(neededHeight) + ")");
            }
            for (std::size_t j = i + 1; j < children.size(); ++j) {
                if (inParent.intersects(children[j]->geometry())) {
                    faults.push_back(name(a) + " overlaps " + name(children[j]));
                }
            }
            if (a->metaObject() == &QWidget::staticMetaObject) self(self, *a);
        }
    };
    check(check, window);
    return faults;
}

// With TAGPRINT_SHOTS naming a directory, `window` as it is drawn is saved there as
// NAME-xSCALE.png (SCALE its device pixel ratio): pictures of dialogs for people to look at.
inline void SaveShot(QWidget& window, const std::string& name) {
    const char* dir = std::getenv("TAGPRINT_SHOTS");
    if (!dir || !*dir) return;
    const QPixmap shot = window.grab();
    const QString file = QStringLiteral("%1/%2-x%3.png")
                             .arg(QString::fromLocal8Bit(dir), QString::fromStdString(name))
                             .arg(shot.devicePixelRatio());
    shot.save(file);
}

}  // namespace tp::testing
