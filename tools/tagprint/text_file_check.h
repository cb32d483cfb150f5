#pragma once

#include <memory>
#include <string>

#include "builder/table_report_p.h"
#include "command.h"
#include "report_devices/rfile.h"

// The characters of a report's text file. A text file in the OEM code page writes what the code
// page lacks as "?", which no one reading the file can tell from a question mark: before the
// report prints, every text it will print is looked at, and a file the code page cannot hold is
// written in UTF-8 instead (said once on stderr), or, when the OEM code page was asked for by
// name, refused naming the first character it lacks.
namespace tp::cli {

class TextFileCheck {
  public:
    // For `--text` without `--text-encoding utf-8`: hooks the table's texts (and looks at the
    // title, header and footer the options give); otherwise it looks at nothing.
    TextFileCheck(const Options& options, TableReportOptions& table);

    // Once the table is declared and before it prints: the device's encoding as the texts
    // allow. Throws Failure when the OEM code page was asked for and cannot hold them.
    void Decide(TRFile& file) const;

  private:
    // Shared with the table's hook, which may outlive the check.
    struct State {
        const SingleByteCodePage* page = nullptr;  // null: nothing to look at
        std::string pageName;
        std::string lost;  // "\"Р\" (U+0420) in field \"Native\" of record 1"

        // The first character of `text` the code page lacks; 0 when it has them all.
        char32_t Lacking(const std::string& text) const;
        void See(const std::string& text, const std::string& where);
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
    bool asked_ = false;  // --text-encoding oem given
    std::string file_;
};

}  // namespace tp::cli
