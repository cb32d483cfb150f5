// report-app: how an application starts with tagprint. It prints a banded report of an SQLite
// query and a tagged text, each previewed first, lets the user adjust the printer's positions,
// and runs under the error trap.
//
//   report-app                 the window
//   report-app --batch DIR     no window: the report to DIR/sales.txt, the notice to
//                              DIR/notice.pdf, and ends; needs no display
//   report-app --preview DIR   the sales report in the preview window alone; ends when the
//                              preview is closed (at once where nothing can be seen)
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <cstdio>
#include <string>

#include "builder/report_builder.h"
#include "calibration/host.h"
#include "calibration/print_adj.h"
#include "calibration/settings_file.h"
#include "calibration_ui/prn_len.h"
#include "errortrap/error_trap.h"
#include "errortrap/trap_application.h"
#include "preview/preview.h"
#include "printer/printer_selection.h"
#include "printers/printer_list.h"
#include "sources/source_sqlite.h"
#include "system/files.h"
#include "tagtext/tag_print.h"

namespace {

const char* const kSettingsName = "ReportApp";  // ReportApp.ini in tagprint's system folder

// The application's data: a small sales table.
std::string MakeDatabase(const std::string& dir) {
    const std::string path = dir + "/sales.db";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "drop table if exists sales;"
                 "create table sales(region text, item text, units integer, amount real);"
                 "insert into sales values ('North', 'Seeds', 12, 30.5), ('North', 'Tools', 2, 81),"
                 " ('South', 'Seeds', 40, 101.25), ('South', 'Potting soil', 7, 21.7);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// A banded report over a query: one column per field, amounts totalled, grouped by region.
void PrintSales(const std::string& database, bool preview, const std::string& file = {}) {
    tp::SqliteSource sales(database, "select * from sales where units > ? order by region", {1});
    auto field = [&sales](const char* name) {
        return [&sales, name] { return sales.Field(name); };
    };
    tp::RptBegin({[] { return std::string("Sales by region"); }}, {}, {}, {}, {}, false, {}, {},
                 false, preview, file);
    tp::RptAddColumn(tp::TextLines{[] { return std::string("Region"); }}, 0, {{field("region")}});
    tp::RptAddColumn(tp::TextLines{[] { return std::string("Item"); }}, 0, {{field("item")}});
    tp::RptAddColumn(tp::TextLines{[] { return std::string("Units"); }}, 0, {{field("units")}});
    tp::RptAddColumn(tp::TextLines{[] { return std::string("Amount"); }}, 0, {{field("amount")}}, 0,
                     std::vector<std::string>{"999,999.99"}, {}, /*lTotal=*/true);
    tp::RptAddGroup([field] { return field("region")(); },
                    [field] { return "Region " + field("region")().AsText(); });
    auto report = tp::RptEnd();
    report->lMeasureAll = true;  // columns as wide as their widest values, not the first record's
    if (report->lCreated) report->Activate();
}

// A tagged text: fonts switched by tags, a box drawn with the page.
void PrintNotice(bool preview) {
    const std::string text =
        "<t><b 0.1,0.8,0.8,7.5,,,>\r\n"
        "\r\n"
        "<f5>Notice to all regions<f1>\r\n"
        "\r\n"
        "Seeds sold out in the North; the South has soil to spare.\r\n";
    auto job = tp::TTagPrint::New({}, text, std::nullopt, {}, preview);
    job->Activate();
}

class MainWindow : public QMainWindow {
  public:
    explicit MainWindow(std::string database) : database_(std::move(database)) {
        setWindowTitle("Report App");
        QMenu* reports = menuBar()->addMenu("&Reports");
        reports->addAction("&Sales report...",
                           [this] { tp::RunTrapped([this] { PrintSales(database_, true); }); });
        reports->addAction("&Notice...", [] { tp::RunTrapped([] { PrintNotice(true); }); });
        reports->addSeparator();
        reports->addAction("E&xit", this, &QWidget::close);
        QMenu* utilities = menuBar()->addMenu("&Utilities");
        utilities->addAction("Print &position adjustments...", [this] { tp::PrnLen(0, this); });
        statusBar()->showMessage("Choose a report from the Reports menu");
        resize(640, 400);
    }

  private:
    std::string database_;
};

}  // namespace

int main(int argc, char** argv) {
    tp::ErrorSys();                       // the error trap first: anything later may fail
    tp::TrapApplication app(argc, argv);  // errors in event handlers reach the trap too
    const std::string mode = argc == 3 ? argv[1] : "";
    if (argc != 1 && mode != "--batch" && mode != "--preview") {
        std::fputs("usage: report-app [--batch DIR | --preview DIR]\n", stderr);
        return 2;
    }

    tp::HostFunctions host;  // the settings name the toolkit files calibration under
    host.getIniNam = [] { return std::string(kSettingsName); };
    tp::RegisterHost(host);
    tp::SetSettingsDirectory(tp::GetWinDir());  // wherever the program is started from
    tp::PrintAdj(kSettingsName);                // measures the printer on the first start only

    const std::string dir = !mode.empty() ? argv[2] : QDir::tempPath().toStdString();
    const std::string database = MakeDatabase(dir);
    if (mode == "--batch") {
        int code = 1;
        tp::RunTrapped([&] {
            PrintSales(database, false, dir + "/sales.txt");  // the text-file device
            // The notice to exactly this file, on the built-in PDF printer.
            tp::ProgramPrinter pdf(tp::kBuiltInPrinter);
            tp::SetSelectionDefaults({.outputFile = dir + "/notice.pdf"});
            PrintNotice(false);
            code = 0;
        });
        return code;
    }
    if (mode == "--preview") {
        if (!tp::RunTrapped([&] { PrintSales(database, true); })) return 1;
        tp::WaitForPreview();
        return 0;
    }
    MainWindow window(database);
    window.show();
    return app.exec();
}
