#pragma once
// Internal to the toolkit: not part of its API.

#include <QWidget>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QLineEdit;

namespace tp {

// The preview's find bar: the text to find, Previous and Next, Match case, and a close button.
// Enter finds the next occurrence, Shift+Enter the one before, Esc closes the bar; what is
// typed is searched for after a short pause.
class FindBar : public QWidget {
    Q_OBJECT
  public:
    explicit FindBar(QWidget* parent);

    // Shows the bar with the focus in its field, the text there selected to be typed over.
    void Open();

    QLineEdit* field() const { return field_; }
    QCheckBox* matchCase() const { return matchCase_; }
    QAbstractButton* previousButton() const { return previous_; }
    QAbstractButton* nextButton() const { return next_; }
    QAbstractButton* closeButton() const { return close_; }

    std::function<void()> onChanged;  // the text or Match case changed (after the pause)
    std::function<void()> onNext;
    std::function<void()> onPrevious;
    std::function<void()> onClose;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLineEdit* field_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QAbstractButton* previous_ = nullptr;
    QAbstractButton* next_ = nullptr;
    QAbstractButton* close_ = nullptr;
};

}  // namespace tp
