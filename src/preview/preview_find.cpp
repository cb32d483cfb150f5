// Finding text in the preview: the find bar, the search through the recorded pages in steps,
// the occurrences highlighted on the page shown, F3 and Shift+F3 through them.
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "device/dc.h"
#include "kit/kit.h"
#include "pages/page_text_p.h"
#include "preview/preview_window_p.h"
#include "preview_widgets/find_bar_p.h"
#include "preview_widgets/page_view_p.h"
#include "printer/printer.h"
#include "recording/recording_p.h"

namespace tp {

namespace {

// Each step searches this long before the window answers again.
constexpr auto kStepBudget = std::chrono::milliseconds(15);

const QColor kOtherMatch(255, 230, 0, 90);
const QColor kCurrentMatch(255, 140, 0, 120);
const QColor kCurrentOutline(230, 90, 0);

}  // namespace

// Draws the occurrences on the page a view shows over the view, in the view's scale; it lets
// every mouse event through to the view.
class MatchOverlay : public QWidget {
  public:
    struct Box {
        QRectF onPage;  // device pixels of the page
        bool current;
    };

    MatchOverlay(PageView* view, QSizeF pageSize)
        : QWidget(view), view_(view), pageSize_(pageSize) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(view->rect());
        view->installEventFilter(this);
        show();
    }

    std::function<std::vector<Box>()> boxes;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::Resize) setGeometry(view_->rect());
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        if (!boxes || view_->File().empty() || pageSize_.isEmpty()) return;
        const std::vector<Box> shown = boxes();
        if (shown.empty()) return;
        const QRectF page = view_->PageRect();
        const double sx = page.width() / pageSize_.width();
        const double sy = page.height() / pageSize_.height();
        QPainter painter(this);
        for (const Box& box : shown) {
            const QRectF r(page.left() + box.onPage.left() * sx, page.top() + box.onPage.top() * sy,
                           box.onPage.width() * sx, box.onPage.height() * sy);
            painter.fillRect(r, box.current ? kCurrentMatch : kOtherMatch);
            if (box.current) {
                painter.setPen(QPen(kCurrentOutline, 1.5));
                painter.drawRect(r.adjusted(-1, -1, 1, 1));
            }
        }
    }

  private:
    PageView* view_;
    QSizeF pageSize_;
};

void PreviewWindow::BuildFind() {
    findBar_ = new FindBar(centralWidget());
    auto* grid = qobject_cast<QGridLayout*>(centralWidget()->layout());
    grid->addWidget(findBar_, 3, 0, 1, grid->columnCount());
    findBar_->onChanged = [this] {
        const QString text = findBar_->field()->text();
        const bool caseSensitive = findBar_->matchCase()->isChecked();
        // Enter may have started this very search before the pause ended.
        if (search_ && search_->needle() == text && search_->caseSensitive() == caseSensitive) {
            return;
        }
        StartSearch(text, caseSensitive);
    };
    findBar_->onNext = [this] { FindNext(); };
    findBar_->onPrevious = [this] { FindPrevious(); };
    findBar_->onClose = [this] { CloseFind(); };

    findStatus_ = new QLabel(this);
    findStatus_->setObjectName(QStringLiteral("findStatus"));
    statusBar()->addPermanentWidget(findStatus_);

    searchTimer_ = new QTimer(this);
    searchTimer_->setInterval(0);
    connect(searchTimer_, &QTimer::timeout, this, [this] { SearchStep(); });

    const QSizeF pageSize = cargo_ ? QSizeF(cargo_->nHorzRes(), cargo_->nVertRes()) : QSizeF();
    overlay_ = new MatchOverlay(view1_, pageSize);
    overlay_->boxes = [this] {
        std::vector<MatchOverlay::Box> shown;
        if (!search_) return shown;
        for (const preview::TextMatch& m : search_->matches()) {
            if (m.page != curPage_) continue;
            const bool current = m.page == currentMatchPage_ && m.onPage == currentMatchOnPage_ &&
                                 currentMatch_.has_value();
            for (const QRectF& box : m.boxes) shown.push_back({box, current});
        }
        return shown;
    };
}

QString PreviewWindow::findStatus() const {
    return findStatus_ ? findStatus_->text() : QString();
}

preview::PageText PreviewWindow::PageTextOf(int page) const {
    if (closed_ || page < 1 || page > pageCount()) return {};
    const std::shared_ptr<const RecordedPage> recorded =
        GetEnhMetaFile(pages_[static_cast<std::size_t>(page - 1)]);
    return recorded ? preview::ReadPageText(*recorded, pageCount()) : preview::PageText{};
}

std::u32string PreviewWindow::PlainTextOf(int page) const {
    if (closed_ || page < 1 || page > pageCount()) return {};
    const std::shared_ptr<const RecordedPage> recorded =
        GetEnhMetaFile(pages_[static_cast<std::size_t>(page - 1)]);
    return recorded ? preview::ReadPagePlainText(*recorded, pageCount()) : std::u32string();
}

void PreviewWindow::Find() {
    findBar_->Open();
}

void PreviewWindow::StartSearch(const QString& text, bool caseSensitive) {
    searchTimer_->stop();
    currentMatch_.reset();
    currentMatchPage_ = 0;
    search_.reset();
    if (!text.isEmpty()) {
        search_ = std::make_unique<preview::JobSearch>(
            pageCount(), [this](int page) { return PageTextOf(page); }, text, curPage_,
            caseSensitive, [this](int page) { return PlainTextOf(page); });
        // The first step runs at once, so the page shown (searched first) shows its occurrences
        // without waiting for the event loop.
        SearchStep();
    }
    UpdateFindStatus();
    overlay_->update();
}

void PreviewWindow::SearchStep() {
    if (!search_) {
        searchTimer_->stop();
        return;
    }
    const bool more = search_->Step(kStepBudget);
    if (currentMatch_) {
        // Occurrences found before the current one (after the search went round) move it on.
        currentMatch_ = search_->IndexOf(currentMatchPage_, currentMatchOnPage_);
    } else if (!search_->matches().empty()) {
        ShowMatch(*search_->FirstFrom(curPage_));
    }
    if (more) {
        if (!searchTimer_->isActive()) searchTimer_->start();
    } else {
        searchTimer_->stop();
        if (search_->matches().empty()) MsgBeep();
    }
    UpdateFindStatus();
}

void PreviewWindow::FinishSearch() {
    while (search_ && !search_->finished()) SearchStep();
}

void PreviewWindow::ShowMatch(std::size_t index) {
    if (!search_ || index >= search_->matches().size()) return;
    const preview::TextMatch& match = search_->matches()[index];
    currentMatch_ = index;
    currentMatchPage_ = match.page;
    currentMatchOnPage_ = match.onPage;
    if (match.page != curPage_) GoToPage(match.page);
    if (zoomed_) ScrollToMatch(match);
    overlay_->update();
    UpdateFindStatus();
}

void PreviewWindow::ScrollToMatch(const preview::TextMatch& match) {
    if (match.boxes.empty() || !cargo_) return;
    QRectF where = match.boxes.front();
    for (const QRectF& box : match.boxes) where = where.united(box);
    // The origin that puts the occurrence in the middle of the view, on the view's 0 to 10
    // scale of how far the magnified page has moved.
    const QRectF page = view1_->PageRect();
    auto origin = [](double centre, double pageLength, double shown, double viewLength) {
        const double room = shown - viewLength;
        if (room <= 0 || pageLength <= 0) return 0.0;
        return std::clamp((centre / pageLength * shown - viewLength / 2) / room, 0.0, 1.0) * 10;
    };
    const double x = hbar_.visible() ? origin(where.center().x(), cargo_->nHorzRes(), page.width(),
                                              view1_->width())
                                     : view1_->orgX();
    const double y =
        origin(where.center().y(), cargo_->nVertRes(), page.height(), view1_->height());
    view1_->SetOrg(x, y);
    vbar_.pos = preview::ThumbForOrigin(vbar_, cargo_->nVertRes(), y);
    hbar_.pos = preview::ThumbForOrigin(hbar_, cargo_->nHorzRes(), x);
    SyncScrollBars();
    view1_->Refresh();
}

// F3 or Shift+F3 with no search running: the text last looked for is looked for again from the
// page shown; with none, the find bar asks for one.
bool PreviewWindow::SearchAgain() {
    if (search_) return false;
    const QString text = findBar_->field()->text();
    if (text.isEmpty()) {
        Find();
        return true;
    }
    findBar_->show();
    StartSearch(text, findBar_->matchCase()->isChecked());
    return true;
}

void PreviewWindow::FindNext() {
    if (SearchAgain()) return;
    const auto& matches = search_->matches();
    std::optional<std::size_t> next;
    if (currentMatch_ && currentMatchPage_ == curPage_) {
        if (*currentMatch_ + 1 < matches.size()) {
            next = *currentMatch_ + 1;
        } else if (search_->finished() && !matches.empty()) {
            next = 0;  // round to the first
        }
    } else {
        // Paged elsewhere since: the first occurrence from the page shown on.
        next = search_->FirstFrom(curPage_);
    }
    if (!next) {
        MsgBeep();
        return;
    }
    ShowMatch(*next);
}

void PreviewWindow::FindPrevious() {
    if (SearchAgain()) return;
    const auto& matches = search_->matches();
    std::optional<std::size_t> previous;
    if (currentMatch_ && currentMatchPage_ == curPage_) {
        if (*currentMatch_ > 0) {
            previous = *currentMatch_ - 1;
        } else if (search_->finished() && !matches.empty()) {
            previous = matches.size() - 1;  // round to the last
        }
    } else if (!matches.empty()) {
        // The last occurrence before the page after the one shown.
        const auto after =
            std::upper_bound(matches.begin(), matches.end(), curPage_,
                             [](int p, const preview::TextMatch& m) { return p < m.page; });
        previous = after == matches.begin() ? matches.size() - 1
                                            : static_cast<std::size_t>(after - matches.begin()) - 1;
    }
    if (!previous) {
        MsgBeep();
        return;
    }
    ShowMatch(*previous);
}

void PreviewWindow::CloseFind() {
    searchTimer_->stop();
    search_.reset();
    currentMatch_.reset();
    currentMatchPage_ = 0;
    findBar_->hide();
    UpdateFindStatus();
    overlay_->update();
    view1_->setFocus();
}

void PreviewWindow::UpdateFindStatus() {
    if (!search_) {
        findStatus_->clear();
        return;
    }
    const QString status = preview::SearchStatus(currentMatch_, search_->matches().size(),
                                                 search_->searched(), search_->pageCount());
    if (status != findStatus_->text()) qCInfo(lcPreview).noquote() << "find:" << status;
    findStatus_->setText(status);
}

}  // namespace tp
