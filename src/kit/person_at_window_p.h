#pragma once
// Internal to the toolkit: not part of its API.

#include <functional>

class QDialog;
class QWidget;

namespace tp {

// Whether anyone can see a window at all: not on the offscreen or minimal platforms.
bool HasScreen();

// While a command given at the preview window runs, its questions go to the person at the
// window. The command line runs without a person (its messages go to stderr, its questions take
// their defaults), but a preview window it shows on a screen was opened for someone to use, and
// that someone chooses what to print. TAGPRINT_NONINTERACTIVE=1 keeps the scripted answers
// (tests on a virtual display); a program that is interactive already is left as it is.
class PersonAtWindow {
  public:
    explicit PersonAtWindow(const QWidget& window);
    ~PersonAtWindow();
    PersonAtWindow(const PersonAtWindow&) = delete;
    PersonAtWindow& operator=(const PersonAtWindow&) = delete;

    bool raised() const { return raised_; }  // questions go to the person only while this runs

  private:
    bool raised_ = false;
};

// Shows `dialog` modally to the person at the screen. With nobody to answer, a scripted Cancel or
// No rejects it, and anything else (no answer too) runs `proceed`, as its default button would.
void ExecDialog(QDialog& dialog, const std::function<void()>& proceed);

}  // namespace tp
