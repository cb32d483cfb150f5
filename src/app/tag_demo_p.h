#pragma once
// Internal to the toolkit: not part of its API.

#include <QMainWindow>
#include <string>

class QLabel;
class QMenuBar;

// The demonstration program: a main window whose menu previews the two sample tagged texts,
// opens them and the readme in the user's editor, and opens the print position adjustments; a
// button bar and a message bar. The samples, the readme, the test grid and the bitmaps are read
// from the current directory; those it does not hold come from the installed samples
// (share/tagprint/samples), so the program shows its samples wherever it is started.
namespace tp {

// The program's window. The first time it is shown it runs the automatic calibration of the
// demonstration's settings ("MyApp"), which does nothing once an earlier start has calibrated.
class DemoWindow : public QMainWindow {
  public:
    DemoWindow();

    // The message bar's own text, shown whenever no menu item or button describes itself.
    QLabel* messageLabel() const { return message_; }

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildButtonBar();
    void BuildMessageBar();
    void ShowKeyboardState(quint32 nativeModifiers);

    QLabel* message_ = nullptr;
    QLabel* caps_ = nullptr;
    QLabel* num_ = nullptr;
    QLabel* insert_ = nullptr;
    bool overwrite_ = false;
    bool calibrated_ = false;
};

// The main window while the program runs, or null.
DemoWindow* oWnd();

// The menu bar of `window`: "&Reports" and "&Utilities".
QMenuBar* BuildMenu(QMainWindow* window);

// The menu's commands.
void SampleJob(const std::string& file);     // previews a sample tagged text
void ViewTextFile(const std::string& file);  // opens a text in the user's editor
void PrintPositionAdjustments();

// The application's hook for its own start-up work; the demonstration has none.
void AppSys();

// The program: builds and shows the main window and runs the event loop until the window is
// closed. A QApplication (the error trap's) must exist.
int Main();

}  // namespace tp
