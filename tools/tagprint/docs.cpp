// Help, man page and bash completion, all made from the command tables.
#include "docs.h"

#include <sstream>

namespace tp::cli {

namespace {

// Builds the tool's help, the help of each command, the man page and the bash completion as
// strings, without printing them. All of them walk the table of registered commands, so a new
// command or option appears in each without a change here. Plain text goes through a word wrapper
// into fixed columns, the man page through a roff escaper, and the completion is a fixed script
// with generated case branches set in. Exit statuses, environment variables and files stand in
// small tables of their own.
constexpr std::size_t kWidth = 79;
// Where option texts begin, which leaves them 79 - 26 = 53 characters a line.
constexpr std::size_t kHelpColumn = 26;

// Holds pointers only, so the texts must live as long as the program, as string literals do.
struct Entry {
    const char* term;
    const char* text;
};

const Entry kExitStatuses[] = {
    {"0", "success: everything asked for was printed, written or shown"},
    {"1", "failure: nothing, or not everything, was done; one line on stderr says why"},
    {"2", "the command line is wrong: an unknown command or option, a missing or bad value"},
    {"3",
     "printed, but incomplete: something the text asks for (a bitmap) was missing or "
     "unreadable and was left out, or pieces of a tagged text that are no tags were removed; a "
     "warning on stderr names it"},
};

// Appears only in the man page, as does the table of files below. The texts are written plainly;
// Roff escapes them on the way out.
const Entry kEnvironment[] = {
    {"TAGPRINT_SYSDIR",
     "the system directory: tagprint's own profile win.ini (its default printer), printers.ini "
     "and the settings files; default $XDG_CONFIG_HOME/tagprint, else ~/.config/tagprint"},
    {"TAGPRINT_PRINTERS",
     "the virtual printers file; default printers.ini in the system directory"},
    {"TAGPRINT_RESOURCES", "where the resource bundles are looked for first"},
    {"TAGPRINT_OEM_CP", "the code page of tagged texts without a byte-order mark; default CP437"},
    {"TEMP, TMP, TMPDIR", "the directory of a preview's page files"},
    {"CUPS_SERVER", "the spooler whose queues are listed and printed on"},
    {"TAGPRINT_DEBUG", "1 shows the toolkit's own diagnostics on stderr"},
};

const Entry kFiles[] = {
    {"$TAGPRINT_SYSDIR/win.ini",
     "tagprint's own profile; its [windows] device= entry is the default printer of tagprint's "
     "programs, changed only by \"tagprint default\""},
    {"$TAGPRINT_SYSDIR/printers.ini", "virtual printers: exact geometry, output to PDF files"},
    {"$TAGPRINT_SYSDIR/NAME.ini",
     "the calibration of the settings name NAME (default MyApp); --name with a path keeps it "
     "elsewhere"},
};

// Words of `text` wrapped to `width`, every line after the first indented by `indent` blanks.
// Paragraphs (blank lines) are kept; lines beginning with a blank are kept as they are.
std::string Wrap(const std::string& text, std::size_t width, std::size_t indent,
                 std::size_t firstColumn = 0) {
    std::string out;
    // The column the next character falls in. A caller that has already written a term on the line
    // passes firstColumn, so that the first line wraps as early as the others.
    std::size_t column = firstColumn;
    const std::string pad(indent, ' ');
    std::istringstream lines(text);
    std::string line;
    // True while no word stands on the current line yet: the next word then needs neither a blank
    // nor a break before it.
    bool first = true;
    bool lastVerbatim = false;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            // Ends the line and leaves one empty; the next paragraph starts at the indent.
            out += "\n\n" + pad;
            column = indent;
            first = true;
            lastVerbatim = false;
            continue;
        }
        if (line.front() == ' ') {
            // The first line of a paragraph already stands at the indent; any other needs a break,
            // so that verbatim lines do not run together.
            if (!first || lastVerbatim) out += "\n" + pad;
            out += line;
            column = indent + line.size();
            first = false;
            lastVerbatim = true;
            continue;
        }
        // Running text after a verbatim line must start on a new line, or it would be joined to
        // the end of that one.
        if (lastVerbatim) {
            out += "\n" + pad;
            column = indent;
            first = true;
            lastVerbatim = false;
        }
        std::istringstream words(line);
        std::string word;
        // Reading by words drops the source's own spacing and single line ends, so adjoining lines
        // of a paragraph flow together.
        while (words >> word) {
            // The 1 is the blank before the word. With a width of 79 and the column at 70, a word
            // of 8 just fits and one of 9 goes to the next line. A word longer than the line is
            // not split. Sizes count bytes.
            if (!first && column + 1 + word.size() > width) {
                out += "\n" + pad;
                column = indent;
            } else if (!first) {
                out += ' ';
                ++column;
            }
            out += word;
            column += word.size();
            first = false;
        }
    }
    return out;
}

std::string NamesText(const OptionSpec& spec) {
    std::string text;
    for (const auto& n : spec.names) text += (text.empty() ? "" : ", ") + n;
    if (spec.optionalValue) return text + "[=" + spec.value + "]";
    if (!spec.value.empty()) text += " " + spec.value;
    return text;
}

// An operand that may be left out stands in brackets and a repeatable one has dots: "[FILE...]".
// Both the usage line and the man page's headings use this.
std::string Synopsis(const Command& command) {
    std::string text = "tagprint " + command.name;
    if (!command.options.empty()) text += " [OPTIONS]";
    if (command.operands) {
        std::string operand = command.operands->name + (command.operands->many ? "..." : "");
        text += " " + (command.operands->required ? operand : "[" + operand + "]");
    }
    return text;
}

// "  term  text", the text wrapped in its column; a term too wide for its column has the text on
// the next line.
std::string TermLine(const std::string& term, const std::string& text, std::size_t column) {
    std::string out = "  " + term;
    // At least two blanks must part term and text. With column 26 a term of 22 characters still
    // fits (2 + 22 + 2 = 26); one of 23 moves the text down a line.
    if (out.size() + 2 > column) {
        out += "\n" + std::string(column, ' ');
    } else {
        out += std::string(column - out.size(), ' ');
    }
    // The column is passed twice: as the indent of later lines and as the place where the first
    // one already is.
    return out + Wrap(text, kWidth, column, column) + "\n";
}

// The end pointer is one past the last entry, as std::end gives it.
std::string EntryList(const Entry* begin, const Entry* end, std::size_t column) {
    std::string out;
    for (const Entry* e = begin; e != end; ++e) out += TermLine(e->term, e->text, column);
    return out;
}

// --- roff ---

// Text as roff shows it literally: backslashes and minus signs escaped, and a line that would
// begin with a control character guarded.
std::string Roff(const std::string& text) {
    std::string out;
    // The start of the text counts as a line start, since callers often put it right after a
    // newline.
    bool lineStart = true;
    for (char c : text) {
        // roff takes a line that begins with a dot or an apostrophe as a request and would drop it
        // from the page; \& prints nothing but keeps the character from coming first.
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\') {
            // A bare backslash would start an escape sequence, so it is written as \e.
            out += "\\e";
        } else if (c == '-') {
            // A plain "-" may be set as a hyphen, which does not work when an option is copied
            // from the page.
            out += "\\-";
        } else {
            out += c;
        }
        // Looks at the source character, not at what was written for it.
        lineStart = c == '\n';
    }
    return out;
}

// A paragraph of the tables' text in roff: paragraphs become .PP, verbatim lines .nf/.fi.
std::string RoffText(const std::string& text) {
    std::string out;
    std::istringstream lines(text);
    std::string line;
    bool verbatim = false;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            // Filling must be switched on again before the new paragraph, or the text after it
            // would keep its line breaks.
            if (verbatim) out += ".fi\n";
            verbatim = false;
            out += ".PP\n";
            continue;
        }
        const bool literal = line.front() == ' ';
        // .nf and .fi are written only where the kind of line changes, so a run of indented lines
        // shares one pair.
        if (literal && !verbatim) out += ".nf\n";
        if (!literal && verbatim) out += ".fi\n";
        verbatim = literal;
        out += Roff(line) + "\n";
    }
    // Closes a block that reaches the end of the text; otherwise the rest of the page would stay
    // unfilled.
    if (verbatim) out += ".fi\n";
    return out;
}

// After .TP the first line is the hanging term and the next its indented text, so each entry needs
// exactly these lines in this order.
std::string RoffEntries(const Entry* begin, const Entry* end) {
    std::string out;
    for (const Entry* e = begin; e != end; ++e)
        out += ".TP\n.B " + Roff(e->term) + "\n" + Roff(e->text) + "\n";
    return out;
}

// --- bash ---

std::string Words(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// Gives the shell call that fills the candidates for one kind of value. The names must match the
// functions written out in BashCompletion.
std::string CompletionCall(Completion completion, const std::vector<std::string>& choices) {
    switch (completion) {
        case Completion::File:
            return "_tagprint_files";
        case Completion::Directory:
            return "_tagprint_dirs";
        case Completion::Printer:
            return "_tagprint_printers";
        case Completion::Choices:
            // The choices stand in single quotes and the shell splits them at blanks, so a choice
            // may hold neither.
            return "_tagprint_words '" + Words(choices) + "'";
        case Completion::None:
            break;
    }
    // The shell's command that does nothing. A case branch gets a valid body this way while no
    // candidates are offered.
    return ":";
}

}  // namespace

std::string ToolHelp() {
    std::string out =
        "usage: tagprint COMMAND [OPTIONS] [ARGUMENTS]\n"
        "       tagprint --help | --version | --man-page | --bash-completion\n\n"
        "Prints tagged texts, plain texts and banded reports on printers, PDF files and the "
        "preview.\n\n"
        "commands:\n";
    for (const auto& [name, command] : Commands()) out += TermLine(name, command.summary, 14);
    out +=
        "\n\"tagprint COMMAND --help\" shows a command's options; --man-page writes the manual "
        "page,\n--bash-completion the shell completion.\n\nexit status:\n";
    out += EntryList(std::begin(kExitStatuses), std::end(kExitStatuses), 6);
    return out;
}

// Puts usage, description, options and notes one below the other and leaves out a part that is
// empty, so a command with a summary only still gets a proper usage line.
std::string CommandHelp(const Command& command) {
    std::string out = "usage: " + Synopsis(command) + "\n";
    if (!command.description.empty()) out += Wrap(command.description, kWidth, 0) + "\n";
    if (!command.options.empty()) {
        out += "\noptions:\n";
        for (const OptionSpec& spec : command.options)
            out += TermLine(NamesText(spec), spec.help, kHelpColumn);
        // Written here by hand rather than taken from the command's table.
        out += TermLine("-h, --help", "show this help", kHelpColumn);
    }
    if (!command.notes.empty()) out += "\n" + Wrap(command.notes, kWidth, 0) + "\n";
    return out;
}

std::string ManPage(const std::string& version) {
    std::string out;
    out += ".TH TAGPRINT 1 \"\" \"tagprint " + Roff(version) + "\" \"User Commands\"\n";
    out += ".SH NAME\ntagprint \\- print tagged texts, plain texts and banded reports\n";
    out +=
        ".SH SYNOPSIS\n.B tagprint\n.I COMMAND\n.RI [ OPTIONS ]\n.RI [ ARGUMENTS ]\n.br\n"
        ".B tagprint\n.BR \\-\\-help \" | \" \\-\\-version \" | \" \\-\\-man\\-page \" | \" "
        "\\-\\-bash\\-completion\n";
    out +=
        ".SH DESCRIPTION\n"
        "tagprint prints tagged texts (laid-out text with tags for fonts, positions, boxes, "
        "shading, lines and bitmaps), plain texts as they are, and banded reports of CSV files and "
        "SQLite queries on the "
        "spooler's queues, on virtual printers that write PDF files, on the built-in printer "
        "\"PDF\", or in the preview window. It never waits for a person: messages go to "
        "stderr and questions take their default answers. Every command takes \\-\\-help.\n"
        ".PP\nOptions may come before or after the operands; \\-\\- ends the options, and a "
        "value may begin with a minus sign (\\-\\-title \\-h is the title \"\\-h\").\n";
    out += ".SH COMMANDS\n";
    for (const auto& [name, command] : Commands()) {
        out += ".SS \"" + Roff(Synopsis(command)) + "\"\n";
        out += Roff(command.summary) + ".\n.PP\n";
        if (!command.description.empty()) out += RoffText(command.description);
        for (const OptionSpec& spec : command.options) {
            out += ".TP\n";
            std::string names;
            for (const auto& n : spec.names) names += (names.empty() ? "" : ", ") + n;
            out += "\\fB" + Roff(names) + "\\fR";
            if (spec.optionalValue) {
                out += "[=\\fI" + Roff(spec.value) + "\\fR]";
            } else if (!spec.value.empty()) {
                out += " \\fI" + Roff(spec.value) + "\\fR";
            }
            out += "\n" + Roff(spec.help) + "\n";
        }
        if (!command.notes.empty()) out += ".PP\n" + RoffText(command.notes);
    }
    out +=
        ".SH \"EXIT STATUS\"\n" + RoffEntries(std::begin(kExitStatuses), std::end(kExitStatuses));
    out += ".SH ENVIRONMENT\n" + RoffEntries(std::begin(kEnvironment), std::end(kEnvironment));
    out += ".SH FILES\n" + RoffEntries(std::begin(kFiles), std::end(kFiles));
    return out;
}

// Writes a script in which one function looks at the word before the cursor and at the command's
// name. The first word is completed from the command names, later ones by a case branch for each
// command, and words after "--" by a second function.
std::string BashCompletion() {
    std::string commands;
    for (const auto& entry : Commands()) commands += (commands.empty() ? "" : " ") + entry.first;

    // The raw string ends at )sh" because the script itself contains a parenthesis followed by a
    // quote. It is interrupted only where generated text goes in.
    std::string out =
        R"sh(# bash completion for tagprint: commands, options, printer names and files.
# Made by "tagprint --bash-completion" from the tool's own option tables.

_tagprint_words() {
    local IFS=$' \t\n'
    COMPREPLY=($(compgen -W "$1" -- "$cur"))
}

_tagprint_files() {
    compopt -o filenames 2> /dev/null || true
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$cur"))
}

_tagprint_dirs() {
    compopt -o filenames 2> /dev/null || true
    local IFS=$'\n'
    COMPREPLY=($(compgen -d -- "$cur"))
}

# Printer names as the tool lists them; a name may hold blanks.
_tagprint_printers() {
    local name
    COMPREPLY=()
    while IFS=$'\t' read -r name _; do
        [[ $name == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
    done < <("$tool" printers 2> /dev/null)
}

_tagprint() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local tool=${COMP_WORDS[0]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        if [[ $cur == -* ]]; then
            _tagprint_words "--help --version --man-page --bash-completion"
        else
            _tagprint_words ")sh" +
        commands + R"sh("
        fi
        return 0
    fi
    local i
    for ((i = 2; i < COMP_CWORD; i++)); do
        [ "${COMP_WORDS[i]}" = "--" ] && { _tagprint_operand; return 0; }
    done
    case "${COMP_WORDS[1]}" in
)sh";
    for (const auto& [name, command] : Commands()) {
        out += "    " + name + ")\n";
        std::string valued;
        std::string all = "--help";
        for (const OptionSpec& spec : command.options) {
            all += " " + Words(spec.names);
            // An optional value is written with "=": the word after the option is no value.
            if (spec.value.empty() || spec.optionalValue) continue;
            out += "        case $prev in " +
                   [&] {
                       std::string pattern;
                       for (const auto& n : spec.names) pattern += (pattern.empty() ? "" : "|") + n;
                       return pattern;
                   }() +
                   ") " + CompletionCall(spec.completion, spec.choices) + "; return 0 ;; esac\n";
        }
        out += "        if [[ $cur == -* ]]; then _tagprint_words '" + all + "'; return 0; fi\n";
        const Completion operand =
            command.operands ? command.operands->completion : Completion::None;
        out += "        " + CompletionCall(operand, {}) + "\n        ;;\n";
    }
    out += R"sh(    esac
    return 0
}

# After "--" every word is an operand.
_tagprint_operand() {
    case "${COMP_WORDS[1]}" in
)sh";
    for (const auto& [name, command] : Commands()) {
        if (!command.operands) continue;
        out += "    " + name + ") " + CompletionCall(command.operands->completion, {}) + " ;;\n";
    }
    out += R"sh(    esac
}

complete -F _tagprint tagprint
)sh";
    return out;
}

}  // namespace tp::cli
