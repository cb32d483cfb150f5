#pragma once
// Internal to the toolkit: not part of its API.

#include <QLoggingCategory>
#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pages/text_search_p.h"
#include "preview_widgets/preview_bar_p.h"
#include "preview_widgets/preview_logic_p.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollBar;
class QTimer;

// What the preview window shows as it changes (the page, the find status), for those who watch
// a window they cannot read: off unless QT_LOGGING_RULES="tagprint.preview.info=true".
Q_DECLARE_LOGGING_CATEGORY(lcPreview)

namespace tp {

class ExportDialog;
class FindBar;
class MatchOverlay;
class PageCache;
class PageView;
class PreviewPrintDialog;
class ThumbnailPanel;
class TPrinter;

// The preview window over the recorded pages of a finished preview job. It owns the job's
// device (its Cargo) from opening to closing, and closing it ends the device, which deletes the
// page files. At most one exists at a time (see preview.h).
//
// Commands are public so that the menu, the bar, keys, the wheel and those who check the
// window all go through the same rules (preview_logic.h).
class PreviewWindow : public QMainWindow {
    Q_OBJECT
  public:
    struct Options {
        PreviewBar::Look look = PreviewBar::Look::Themed;
        bool flatButtons = false;  // plain look: flat instead of raised buttons
        QFont font;
        QIcon icon;
        std::string library;    // the preview resource library's file name
        int libraryHandle = 0;  // its handle, loaded by the caller
    };

    PreviewWindow(std::shared_ptr<TPrinter> device, const Options& options);
    ~PreviewWindow() override;

    // --- paging ---
    void NextPage();
    void PrevPage();
    void TopPage();
    void BottomPage();
    void TwoPages(bool fromMenu = false);
    void PaintMeta();

    // --- zoom and scrolling ---
    void Zoom(bool fromMenu = false);
    void SetFactor(std::optional<int> factor = std::nullopt);
    void VScroll(int direction, bool page = false, int position = 0);
    void HScroll(int direction, bool page = false, int position = 0);
    void SetOrg1();
    void SetOrg2();
    void CheckKey(int key, int flags = 0);
    void CheckMouseWheel(int keys, int delta, int x = 0, int y = 0);
    // Choosing factor item k of the menu (1 to 9), as the menu does it.
    void ChooseFactorItem(int k);

    // --- habits of document viewers ---
    void FitPage();           // the whole page in view: zoomed out
    void FitWidth();          // the page as wide as the view: zoomed at factor 1
    void ZoomStep(bool in);   // + and -, Ctrl+wheel (see preview::StepZoom); beeps at either end
    void GoToPage(int page);  // a typed page number or a thumbnail; beeps outside the job
    void GoToTypedPage();     // the page typed into the bar's page box
    void LeavePageBox();  // Esc in the page box: what was typed goes, the page view has the keys
    void ShowThumbnails(bool show);
    ThumbnailPanel* thumbnails() const { return thumbnails_; }
    void Quit();    // closes the preview, then the program's main window
    void Escape();  // Esc: closes the preview

    // --- finding text ---
    // Ctrl+F: the find bar, its field ready to be typed into.
    void Find();
    // Searches the job for `text` from the current page on, a few pages at a time; the first
    // occurrence found is shown. Also what the find bar asks for as it is typed into.
    void StartSearch(const QString& text, bool caseSensitive = false);
    void FindNext();      // F3, Enter in the find bar
    void FindPrevious();  // Shift+F3
    void CloseFind();     // Esc in the find bar: the bar and the highlights go
    FindBar* findBar() const { return findBar_; }
    const preview::JobSearch* search() const { return search_.get(); }
    std::optional<std::size_t> currentMatch() const { return currentMatch_; }
    QString findStatus() const;
    // Waits until the search has read every page (for those who check it).
    void FinishSearch();

    // Menu items of the viewer's own commands, for those who check them.
    struct ViewerItems {
        QAction* print = nullptr;
        QAction* exportPages = nullptr;
        QAction* exit = nullptr;
        QAction* quit = nullptr;
        QAction* first = nullptr;
        QAction* previous = nullptr;
        QAction* next = nullptr;
        QAction* last = nullptr;
        QAction* zoomIn = nullptr;
        QAction* zoomOut = nullptr;
        QAction* fitPage = nullptr;
        QAction* fitWidth = nullptr;
        QAction* thumbnails = nullptr;
        QAction* goToPage = nullptr;
        QAction* find = nullptr;
        QAction* findNext = nullptr;
        QAction* findPrevious = nullptr;
    };
    const ViewerItems& viewerItems() const { return items_; }

    // --- exporting: File, Export... ---
    void Export();
    // The export dialog wired to this window's pages; Export shows it.
    std::unique_ptr<ExportDialog> MakeExportDialog();

    // --- printing ---
    void PrintPage();
    void PrintPrv(QDialog* dialog, preview::PrintOption option, int first, int last);
    // The "PRINT" dialog wired to this window's pages; PrintPage shows it.
    std::unique_ptr<PreviewPrintDialog> MakePrintDialog();

    // --- state, for the window's own use and for those who check it ---
    const std::shared_ptr<TPrinter>& Cargo() const { return cargo_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    int nCurPage() const { return curPage_; }
    int nZoomFactor() const { return zoomFactor_; }
    bool lTwoUp() const { return twoUp_; }
    bool lZoomed() const { return zoomed_; }
    bool landscape() const;
    PageView* oView1() const { return view1_; }
    PageView* oView2() const { return view2_; }
    QLabel* oPageLabel() const { return bar_->pageLabel(); }
    QComboBox* oFactorBox() const { return bar_->factorBox(); }
    PreviewBar* oBtnBar() const { return bar_; }
    QAction* oItemZoom() const { return itemZoom_; }
    QAction* oItemUnzoom() const { return itemUnzoom_; }
    QAction* oItemTwo() const { return itemTwo_; }
    QAction* oItemOne() const { return itemOne_; }
    QAction* aFactorItem(int k) const { return factorItems_[static_cast<std::size_t>(k - 1)]; }
    const preview::ScrollBar& verticalBar() const { return vbar_; }
    const preview::ScrollBar& horizontalBar() const { return hbar_; }
    QScrollBar* verticalScrollBar() const { return vscroll_; }
    QScrollBar* horizontalScrollBar() const { return hscroll_; }
    QString statusText() const;
    // What the status bar says after a print or an export: where the pages went.
    void ShowStatus(const std::string& text);
    // The printer the job's pages print on, and the print dialog's line about it.
    std::string PrinterName() const;
    std::string PrintDestination() const;
    // The part of the window the page views are laid out in.
    QWidget* viewArea() const { return area_; }

    // Called once when the window has closed and ended its device.
    std::function<void()> onClosed;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QMenuBar* BuildMenu();
    void BuildViewerMenu(QMenu* file, QMenu* view);
    void BuildFind();
    void SearchStep();
    bool SearchAgain();
    void ShowMatch(std::size_t index);
    void ScrollToMatch(const preview::TextMatch& match);
    void UpdateFindStatus();
    preview::PageText PageTextOf(int page) const;
    std::u32string PlainTextOf(int page) const;  // its runs without their boxes
    void BuildBar();
    void BuildViews();
    void BuildScrollBars();
    void AfterPageMove(std::optional<int> page);
    void UpdatePageLabel();
    void ShowSecondPage();
    void SetRanges(const preview::ScrollBar& vertical, const preview::ScrollBar& horizontal);
    void SyncScrollBars();
    void Scroll(bool vertical, preview::ScrollDirection direction, bool page, int position);
    void ScrollAction(bool vertical, int action);
    void ScrollToEnds(bool toEnd);
    void Do(preview::ViewAction action);
    void Closing();
    std::string LoadText(int id) const;

    std::shared_ptr<TPrinter> cargo_;
    std::vector<std::string> pages_;
    Options options_;
    std::shared_ptr<PageCache> cache_;

    int curPage_ = 1;
    int zoomFactor_ = 1;
    bool twoUp_ = false;
    bool zoomed_ = false;
    bool closed_ = false;

    QWidget* area_ = nullptr;
    PageView* view1_ = nullptr;
    PageView* view2_ = nullptr;
    PreviewBar* bar_ = nullptr;
    QLabel* status_ = nullptr;
    QScrollBar* vscroll_ = nullptr;
    QScrollBar* hscroll_ = nullptr;
    preview::ScrollBar vbar_;
    preview::ScrollBar hbar_;
    QAction* itemZoom_ = nullptr;
    QAction* itemUnzoom_ = nullptr;
    QAction* itemTwo_ = nullptr;
    QAction* itemOne_ = nullptr;
    std::array<QAction*, 9> factorItems_{};
    ViewerItems items_;
    ThumbnailPanel* thumbnails_ = nullptr;

    FindBar* findBar_ = nullptr;
    MatchOverlay* overlay_ = nullptr;
    QLabel* findStatus_ = nullptr;
    QTimer* searchTimer_ = nullptr;
    std::unique_ptr<preview::JobSearch> search_;
    std::optional<std::size_t> currentMatch_;
    int currentMatchPage_ = 0;    // the current occurrence as page and place on it, which
    int currentMatchOnPage_ = 0;  // keep when occurrences found later come before it
};

}  // namespace tp
