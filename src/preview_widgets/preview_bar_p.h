#pragma once
// Internal to the toolkit: not part of its API.

#include <QIcon>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolBar;

namespace tp {

// The preview window's bar: the page, exit, print, two-pages and zoom buttons, the zoom factor
// box, the page label and the double-click hint, then the fit-page and fit-width buttons and a
// page number box to type into. Two looks: the themed tool bar (16 × 16 images with a
// transparent colour) and the plain button bar (3-D bitmap buttons).
class PreviewBar : public QWidget {
    Q_OBJECT
  public:
    enum class Look { Themed, Plain };
    // Buttons, numbered as the tool bar numbers them.
    enum Button { First = 1, Previous, Next, Last, Exit, Print, TwoPages, Zoom, FitPage, FitWidth };

    struct Actions {
        std::function<void()> first, previous, next, last, exit, print, twoPages, zoom, fitPage,
            fitWidth;
    };

    // `library` is the preview resource library (strings and images); `flat` makes the plain
    // bar's buttons flat instead of raised; `largeFonts` makes them taller.
    PreviewBar(QWidget* parent, Look look, int library, bool flat, bool largeFonts,
               const QFont& font, Actions actions);

    Look look() const { return look_; }

    // The two-pages button shows "two pages" (true) or "one page" (false).
    void ShowTwoPages(bool twoPages);
    // The zoom button shows "zoom" (true) or "unzoom" (false).
    void ShowZoom(bool zoom);
    void RepaintButton(Button button);

    QComboBox* factorBox() const { return factorBox_; }
    QLabel* pageLabel() const { return pageLabel_; }
    // The box a page number is typed into; Enter in it goes to that page.
    QLineEdit* pageBox() const { return pageBox_; }

    // What a button shows, for those who check it.
    QString toolTip(Button button) const;
    QString message(Button button) const;
    QString imageName(Button button) const;
    QAbstractButton* button(Button button) const;

    QSize sizeHint() const override { return {fullWidth_, height()}; }

  private:
    struct Face {
        QString image;    // bitmap (plain) or image-list entry (themed), by resource name
        int prompt = 0;   // string id of the tooltip
        int message = 0;  // string id of the bar message
        // Buttons the library has no strings for carry their texts here.
        const char* tip = nullptr;
        const char* note = nullptr;
    };
    static Face FitPageFace(bool themed);
    static Face FitWidthFace(bool themed);
    void BuildPlain(bool flat, bool largeFonts, const Actions& actions);
    void BuildThemed(const Actions& actions);
    void BuildLabels(const QFont& font);
    void SetFace(Button button, const Face& face);
    QString String(int id) const;

    Look look_;
    int library_;
    static constexpr std::size_t kButtons = FitWidth + 1;
    std::array<QAbstractButton*, kButtons> buttons_{};  // by Button number
    std::array<QAction*, kButtons> actions_{};          // themed look
    std::array<QString, kButtons> images_;
    QToolBar* toolBar_ = nullptr;
    QComboBox* factorBox_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLineEdit* pageBox_ = nullptr;
    int fullWidth_ = 0;
};

// A bar prompt as a tooltip: every "&" removed.
QString PromptToolTip(const QString& prompt);

// An image of the preview library as an icon. Themed images are drawn on light grey, which
// becomes transparent; the themed printer is drawn on magenta instead.
QIcon PreviewIcon(int library, const QString& name, bool themed);

}  // namespace tp
