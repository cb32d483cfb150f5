#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "app/tag_demo_p.h"
#include "calibration/host.h"
#include "calibration/print_adj.h"
#include "calibration_ui/prn_len.h"
#include "kit/kit.h"
#include "kit/launch_p.h"
#include "system/samples_p.h"
#include "tagtext/font_table.h"
#include "tagtext/tag_print.h"

// What the window's indicators show as they change, for those who watch a window they cannot
// read: off unless QT_LOGGING_RULES="tagprint.demo.info=true".
Q_LOGGING_CATEGORY(lcDemo, "tagprint.demo", QtWarningMsg)

namespace tp {

namespace {

constexpr const char* kTitle = "Testing TTagPrint() Sample Reports";
constexpr const char* kDefaultMessage = "TagDemo message bar";
// The window's place in text cells of 8 × 16 pixels: rows 1 to 32, columns 1 to 85.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kFirstRow = 1, kFirstColumn = 1, kLastRow = 32, kLastColumn = 85;
constexpr int kButtonSize = 33;

// Key states of an X11 key event: Caps Lock and Num Lock.
constexpr quint32 kCapsLockMask = 0x02;
constexpr quint32 kNumLockMask = 0x10;

DemoWindow* g_window = nullptr;

struct MenuItem {
    const char* text;  // "" for a separator
    const char* message;
    std::function<void()> action;
};

// The bitmap of a file in the current directory (else the installed sample), or nothing when
// it is missing: the button then shows its text.
QIcon FileIcon(const char* file) {
    QPixmap pixmap(QString::fromStdString(SampleFile(file)));
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

}  // namespace

DemoWindow* oWnd() {
    return g_window;
}

void AppSys() {}

void SampleJob(const std::string& file) {
    auto job = TTagPrint::New(SampleFile(file), "", DemoFontTable(), {}, true);
    job->Activate();
}

void ViewTextFile(const std::string& file) {
    WinExec("EDIT.COM " + SampleFile(file), ShowState::Maximized);
}

void PrintPositionAdjustments() {
    PrnLen(DemoLineAdjustment(), oWnd(), "Q");
}

QMenuBar* BuildMenu(QMainWindow* window) {
    auto* bar = new QMenuBar(window);
    auto addMenu = [bar, window](const char* title, const std::vector<MenuItem>& items) {
        QMenu* menu = bar->addMenu(ToScreen(title));
        for (const auto& item : items) {
            if (!*item.text) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(ToScreen(item.text));
            // Shown in the message bar while the item is highlighted.
            action->setStatusTip(ToScreen(item.message));
            QObject::connect(action, &QAction::triggered, window, item.action);
        }
    };
    const char* fontsMessage = "See report textfile with special codes for multi-fonts.";
    addMenu("&Reports",
            {
                {"&View Readme.txt file", fontsMessage, [] { ViewTextFile("Readme.txt"); }},
                {"", "", {}},
                {"&Mixed fonts report - See textfile", fontsMessage,
                 [] { ViewTextFile("SamplPA1.txt"); }},
                {"M&ixed fonts report - Print", "Mixed fonts report - no graphics.",
                 [] { SampleJob("SamplPA1.txt"); }},
                {"", "", {}},
                {"&Report With Graphics - See textfile",
                 "See report textfile with special codes for graphics.",
                 [] { ViewTextFile("SamplPA2.txt"); }},
                {"R&eport With Graphics - Print",
                 "Mixed fonts report - with graphic boxes, shading and lines.",
                 [] { SampleJob("SamplPA2.txt"); }},
                {"", "", {}},
                {"E&xit", "Exit application.", [window] { window->close(); }},
            });
    addMenu("&Utilities", {{"&Print Position Adjustments", "Adjust printing alignment.",
                            [] { PrintPositionAdjustments(); }}});
    return bar;
}

DemoWindow::DemoWindow() {
    setWindowTitle(ToScreen(kTitle));
    setGeometry(kFirstColumn * kCellWidth, kFirstRow * kCellHeight,
                (kLastColumn - kFirstColumn) * kCellWidth, (kLastRow - kFirstRow) * kCellHeight);
    setWindowIcon(FileIcon("zozadev.ico"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(10);
    setFont(font);
    setPalette(QPalette(Qt::black, Qt::white));
    setMenuBar(BuildMenu(this));
    BuildButtonBar();
    BuildMessageBar();
    qApp->installEventFilter(this);
}

void DemoWindow::BuildButtonBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Buttons"));
    bar->setMovable(false);
    bar->setIconSize(QSize(kButtonSize - 6, kButtonSize - 6));
    auto addButton = [this, bar](const char* bitmap, const char* text, const char* message,
                                 const char* tip, std::function<void()> action) {
        QAction* button = bar->addAction(FileIcon(bitmap), ToScreen(text));
        button->setStatusTip(ToScreen(message));
        button->setToolTip(ToScreen(tip));
        connect(button, &QAction::triggered, this, std::move(action));
        if (auto* widget = bar->widgetForAction(button))
            widget->setFixedSize(kButtonSize, kButtonSize);
    };
    addButton("edit.bmp", "Readme", "View Readme.txt with explanations of TTagPrint and ToText.",
              "View Readme.txt", [] { ViewTextFile("Readme.txt"); });
    addButton("exit.bmp", "Exit", "Bug out.", "Exit Program", [this] { close(); });
}

void DemoWindow::BuildMessageBar() {
    QStatusBar* bar = statusBar();
    message_ = new QLabel(ToScreen(kDefaultMessage), bar);
    message_->setAlignment(Qt::AlignCenter);
    bar->addWidget(message_, 1);
    auto indicator = [bar](const QString& text) {
        auto* label = new QLabel(text, bar);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        bar->addPermanentWidget(label);
        return label;
    };
    indicator(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    caps_ = indicator(QStringLiteral("CAPS"));
    num_ = indicator(QStringLiteral("NUM"));
    insert_ = indicator(QStringLiteral("INS"));
    ShowKeyboardState(0);
}

void DemoWindow::ShowKeyboardState(quint32 nativeModifiers) {
    // An indicator whose key is off is greyed.
    caps_->setEnabled(nativeModifiers & kCapsLockMask);
    num_->setEnabled(nativeModifiers & kNumLockMask);
    const QString insert = overwrite_ ? QStringLiteral("OVR") : QStringLiteral("INS");
    if (insert_->text() != insert) qCInfo(lcDemo, "indicator: %s", qPrintable(insert));
    insert_->setText(insert);
}

bool DemoWindow::eventFilter(QObject* watched, QEvent* event) {
    // Each key reaches the program's window first and is then handed to the control with the
    // focus and, unless taken, to the controls around it: the filter sees one press several
    // times. It counts the press where the window system delivers it, at a window, once.
    const bool atWindow = watched && watched->isWindowType();
    if (atWindow && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Insert &&
            !key->isAutoRepeat())
            overwrite_ = !overwrite_;
        // The lock keys' states come with every key event of the X11 platform.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            ShowKeyboardState(key->nativeModifiers());
        else
            ShowKeyboardState(0);
    }
    return QMainWindow::eventFilter(watched, event);
}

void DemoWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (calibrated_) return;
    calibrated_ = true;
    // Once the window is up: the first start of the program calibrates the printer.
    QMetaObject::invokeMethod(
        this, [] { PrintAdj(kDemoIniName); }, Qt::QueuedConnection);
}

int Main() {
    RegisterHost(DemoHost());
    DemoWindow window;
    g_window = &window;
    SetWndMain(&window);
    window.show();
    AppSys();
    SetLWRunning(true);
    const int code = QApplication::exec();
    SetLWRunning(false);
    SetWndMain(nullptr);
    g_window = nullptr;
    return code;
}

}  // namespace tp
