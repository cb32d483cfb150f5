#pragma once
// Internal to the toolkit: not part of its API.

#include <functional>
#include <memory>
#include <string>

class QDialog;
class QLabel;

namespace tp {

// The modal dialog a report runs in: a cancel button (id 2) and the number of the page being
// made (text id 101), from a dialog template of the current resource bundle ("PRINT_PROC" or
// "PREVIEW_PROC"). Its start action runs once the dialog is shown; the dialog closes when the
// action returns. Without a person at the screen no window opens and the action runs at once.
class ProgressDialog {
  public:
    ProgressDialog(const std::string& templateName, const std::string& caption, bool cancelEnabled);
    ~ProgressDialog();
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    // Shows the dialog and runs `start` from it. The cancel button calls `onCancel` and closes
    // the dialog; `start` notices at its next step and runs on to its end.
    void Run(const std::function<void()>& start, const std::function<void()>& onCancel);
    void SetPage(int nPage);
    // Closes the dialog as the cancel button does, without calling the cancel action.
    void End();
    bool IsShown() const;

  private:
    std::string template_;
    std::string caption_;
    bool cancelEnabled_;
    std::unique_ptr<QDialog> dialog_;
    QLabel* page_ = nullptr;
};

}  // namespace tp
