#include <QImage>
#include <QTest>

#include "pages/page_cache_p.h"
#include "preview_fixture.h"
#include "preview_widgets/page_view_p.h"

namespace tp::test {
namespace {

// A page view on one recorded page of a 150-pixels-per-inch letter page: a black box in the
// top-left quarter, nothing else. The view is 400 × 500 pixels.
class PageViewTest : public PreviewFixture {
  protected:
    void SetUp() override {
        PreviewFixture::SetUp();
        device = TPrinter::New("View", false, true, std::string(kPortrait));
        ASSERT_TRUE(device->hDC);
        pageSize = QSize(device->nHorzRes(), device->nVertRes());
        for (int page = 0; page < 3; ++page) {
            device->StartPage();
            // Page 1 has its box at the top left, page 2 at the bottom right, page 3 none.
            if (page == 0) FillBox(0, 0, pageSize.height() / 4, pageSize.width() / 4);
            if (page == 1) {
                FillBox(pageSize.height() * 3 / 4, pageSize.width() * 3 / 4, pageSize.height(),
                        pageSize.width());
            }
            device->EndPage();
        }
        files = *device->aMeta;
        cache = std::make_shared<PageCache>();
        view = std::make_unique<PageView>(nullptr, files[0], pageSize, cache);
        view->resize(400, 500);
    }
    void TearDown() override {
        view.reset();
        device->End();
        PreviewFixture::TearDown();
    }

    void FillBox(int top, int left, int bottom, int right) {
        device->FillRect({double(top), double(left), double(bottom), double(right)},
                         TBrush::Solid(0));
    }

    QImage Shot() { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Whether the pixel at a fraction of the drawn page is black.
    bool BlackAt(const QImage& shot, double fx, double fy) {
        const QRectF page = view->PageRect();
        const int x = static_cast<int>(page.x() + fx * page.width());
        const int y = static_cast<int>(page.y() + fy * page.height());
        if (x < 0 || y < 0 || x >= shot.width() || y >= shot.height()) return false;
        return qGray(shot.pixel(x, y)) < 60;
    }

    std::shared_ptr<TPrinter> device;
    QSize pageSize;
    std::vector<std::string> files;
    std::shared_ptr<PageCache> cache;
    std::unique_ptr<PageView> view;
};

TEST_F(PageViewTest, WholePageFitsBlackOnWhiteWithAShadow) {
    const QImage shot = Shot();
    const QRectF page = view->PageRect();
    // The page keeps its proportions and fits the view.
    EXPECT_NEAR(page.width() / page.height(), double(pageSize.width()) / pageSize.height(), 0.01);
    EXPECT_LE(page.right(), 400);
    EXPECT_LE(page.bottom(), 500);
    EXPECT_TRUE(BlackAt(shot, 0.1, 0.1));
    EXPECT_FALSE(BlackAt(shot, 0.6, 0.6));
    EXPECT_EQ(shot.pixel(int(page.center().x()), int(page.bottom() - 5)), qRgb(255, 255, 255));
    // The shadow lies below and right of the page.
    const QRgb shadow = shot.pixel(int(page.center().x()), int(page.bottom() + 3));
    EXPECT_LT(qGray(shadow), 200);
}

TEST_F(PageViewTest, ZoomShowsThePartTheOriginChooses) {
    view->SetZoomFactor(2, 4);
    view->ZoomIn();
    EXPECT_TRUE(view->zoomed());
    // Twice as wide as the view, proportions kept.
    EXPECT_DOUBLE_EQ(view->PageRect().width(), 800);
    view->SetOrg(0, 0);
    QImage shot = Shot();
    EXPECT_LT(qGray(shot.pixel(10, 10)), 60);     // the box at the top left
    EXPECT_GT(qGray(shot.pixel(390, 490)), 200);  // white further down
    view->SetFile(files[1]);
    view->SetOrg(10, 10);
    shot = Shot();
    EXPECT_LT(qGray(shot.pixel(390, 490)), 60);  // the other box, at the bottom right
    EXPECT_GT(qGray(shot.pixel(10, 10)), 200);
    view->ZoomOut();
    EXPECT_FALSE(view->zoomed());
    EXPECT_EQ(view->orgX(), 0);
    EXPECT_EQ(view->orgY(), 0);
    EXPECT_EQ(view->zoomX(), 1);
    EXPECT_EQ(view->zoomY(), 2);
}

TEST_F(PageViewTest, NoFileOrAMissingFileShowsNothing) {
    view->SetFile("");
    EXPECT_TRUE(view->File().empty());
    EXPECT_FALSE(view->Picture());
    QImage shot = Shot();
    const QRgb corner = shot.pixel(200, 250);
    for (QPoint p : {QPoint(10, 10), QPoint(390, 490)}) EXPECT_EQ(shot.pixel(p), corner);
    view->SetFile(temp + "/missing.emf");
    EXPECT_FALSE(view->Picture());
}

// A page file that is empty, cut short or not a page at all shows as blank paper saying what
// is wrong with it, never a crash, whether the page is shown whole or zoomed.
TEST_F(PageViewTest, DamagedPageFilesShowWhyTheyCannotBeShown) {
    const std::string whole = ReadFile(files[0]).value_or("");
    ASSERT_GT(whole.size(), 40u);
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "is empty"},
        {"cut short", whole.substr(0, whole.size() - 5), "is cut short"},
        {"random", "\x17\xf3 random bytes \x01\x02\x89\xff page 7", "is not a page recording"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = temp + "/damaged-" + std::to_string(&c - cases) + ".emf";
        ASSERT_TRUE(WriteFileAtomic(path, c.bytes));
        view->SetFile(path);
        EXPECT_FALSE(view->Picture());
        EXPECT_NE(view->Error().find(path), std::string::npos) << view->Error();
        EXPECT_NE(view->Error().find(c.reason), std::string::npos) << view->Error();
        for (bool zoomed : {false, true}) {
            if (zoomed) view->ZoomIn();
            const QImage shot = Shot();
            const QRectF page = view->PageRect().intersected(QRectF(0, 0, 400, 500));
            // White paper with the message's dark letters on it.
            int dark = 0;
            for (int y = int(page.top()) + 2; y < int(page.bottom()) - 2; ++y)
                for (int x = int(page.left()) + 2; x < int(page.right()) - 2; ++x)
                    dark += qGray(shot.pixel(x, y)) < 128;
            EXPECT_GT(dark, 20);
            EXPECT_EQ(shot.pixel(int(page.left()) + 4, int(page.top()) + 4), qRgb(255, 255, 255));
            view->ZoomOut();
        }
    }
    view->SetFile(files[0]);  // a good page again shows as before
    EXPECT_TRUE(view->Picture());
    EXPECT_TRUE(view->Error().empty());
}

// Paging back and forth replays each page once; repaints and a second view reuse it.
TEST_F(PageViewTest, RenderedPagesAreReused) {
    (void)Shot();
    const std::size_t first = cache->renderCount();
    EXPECT_EQ(first, 1u);
    (void)Shot();
    PageView other(nullptr, files[0], pageSize, cache);
    other.resize(400, 500);
    (void)other.grab();
    EXPECT_EQ(cache->renderCount(), first);
    view->SetFile(files[1]);
    (void)Shot();
    view->SetFile(files[0]);
    (void)Shot();
    EXPECT_EQ(cache->renderCount(), first + 1);
    // Prefetching renders ahead; showing the page afterwards costs nothing.
    view->Prefetch(files[2]);
    const std::size_t ahead = cache->renderCount();
    view->SetFile(files[2]);
    (void)Shot();
    EXPECT_EQ(cache->renderCount(), ahead);
}

TEST_F(PageViewTest, EventsReachTheCallbacks) {
    int doubleClicks = 0;
    std::vector<int> keys;
    view->onDoubleClick = [&] { ++doubleClicks; };
    view->onKeyDown = [&](int key, int) { keys.push_back(key); };
    QTest::mouseDClick(view.get(), Qt::LeftButton);
    EXPECT_EQ(doubleClicks, 1);
    for (Qt::Key k : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_Left,
                      Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_A}) {
        QTest::keyClick(view.get(), k);
    }
    EXPECT_EQ(keys, (std::vector<int>{33, 34, 35, 36, 37, 38, 39, 40}));
}

}  // namespace
}  // namespace tp::test
