// The preview window's commands that document viewers have taught people to expect: fit page
// and fit width, zoom steps, going to a typed page, the thumbnails panel, quitting.
#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QTimer>

#include "kit/kit.h"
#include "pages/page_cache_p.h"
#include "preview/preview_window_p.h"
#include "preview_widgets/find_bar_p.h"
#include "preview_widgets/page_view_p.h"
#include "preview_widgets/thumbnail_panel_p.h"
#include "printer/printer.h"

namespace tp {

void PreviewWindow::FitPage() {
    if (zoomed_) Zoom(true);
}

void PreviewWindow::FitWidth() {
    // Zoomed at factor 1 the page is as wide as the view.
    if (!zoomed_ || zoomFactor_ != 1) ChooseFactorItem(1);
}

void PreviewWindow::ZoomStep(bool in) {
    const std::optional<preview::ZoomState> next = preview::StepZoom({zoomed_, zoomFactor_}, in);
    if (!next) {
        MsgBeep();
        return;
    }
    if (!next->zoomed) {
        Zoom(true);
        return;
    }
    ChooseFactorItem(next->factor);
}

void PreviewWindow::GoToPage(int page) {
    if (page < 1 || page > pageCount()) {
        MsgBeep();
        UpdatePageLabel();  // the page box shows the page that is shown
        return;
    }
    AfterPageMove(page);
}

void PreviewWindow::GoToTypedPage() {
    QLineEdit* box = bar_->pageBox();
    const std::optional<int> page = preview::TypedPage(box->text().toStdString(), pageCount());
    if (!page) {
        MsgBeep();
        box->selectAll();
        return;
    }
    GoToPage(*page);
}

void PreviewWindow::ShowThumbnails(bool show) {
    if (show && !thumbnails_) {
        const QSizeF pageSize =
            cargo_ ? QSizeF(cargo_->nHorzRes(), cargo_->nVertRes()) : QSizeF(1, 1);
        thumbnails_ =
            new ThumbnailPanel(this, pageCount(), pageSize, [this](int page, QSize size) -> QImage {
                if (page < 1 || page > pageCount() || size.isEmpty()) return {};
                const auto recorded = cache_->Picture(pages_[static_cast<std::size_t>(page - 1)]);
                if (!recorded) return {};
                QImage image(size, QImage::Format_RGB32);
                image.fill(Qt::white);
                PlayPage(image, *recorded, QRectF(QPointF(0, 0), QSizeF(size)),
                         cache_->PageCount());
                return image;
            });
        thumbnails_->onChosen = [this](int page) { GoToPage(page); };
        auto* grid = qobject_cast<QGridLayout*>(centralWidget()->layout());
        grid->addWidget(thumbnails_, 1, 0, 2, 1);
        thumbnails_->SetCurrent(curPage_);
    }
    if (thumbnails_) thumbnails_->setVisible(show);
    if (items_.thumbnails && items_.thumbnails->isChecked() != show) {
        items_.thumbnails->setChecked(show);
    }
}

void PreviewWindow::Quit() {
    close();
    // The main window is closed once the preview has gone and a modal preview has given it
    // back, through its own close check, as its Exit would.
    QTimer::singleShot(0, qApp, [] {
        if (QWidget* main = WndMain()) {
            main->close();
        } else {
            QCoreApplication::quit();
        }
    });
}

void PreviewWindow::Escape() {
    // The find bar goes first, as in viewers: a second Esc closes the preview.
    if (findBar_ && findBar_->isVisible()) {
        CloseFind();
        return;
    }
    close();
}

}  // namespace tp
