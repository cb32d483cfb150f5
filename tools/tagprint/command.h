#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Subcommands of the tagprint tool. Each cmd_*.cpp registers its own with TP_COMMAND, with its
// option table, so adding a command touches no other file. The tables are the one description
// of the command line: the parser, "--help", the man page and the shell completion all read them.
namespace tp::cli {

using Args = std::vector<std::string>;  // the words after the subcommand's name

// The exit status of every command.
enum ExitStatus : int {
    kExitOk = 0,
    kExitFailure = 1,     // nothing (or not everything) was done; the reason is on stderr
    kExitUsage = 2,       // the command line itself is wrong
    kExitIncomplete = 3,  // printed, but something the text asks for is missing (a bitmap)
};

// What the shell offers when completing a value.
enum class Completion { None, File, Directory, Printer, Choices };

struct OptionSpec {
    std::vector<std::string> names;  // "-P", "-d", "--printer": short names first, long name last
    std::string value;               // the value's name in the help ("NAME"); empty: a flag
    std::string help;
    Completion completion = Completion::None;
    std::vector<std::string> choices;  // Completion::Choices: the values the shell offers
    bool repeatable = false;           // every value counts; otherwise the last one given wins
    // The value may be left out, and is then given only as "--name=VALUE"; "--name" alone gives
    // the value "" (as --highlight, or --highlight=c).
    bool optionalValue = false;

    const std::string& longName() const { return names.back(); }  // "--printer"
};

struct OperandSpec {
    std::string name;  // "FILE"
    bool required = false;
    bool many = false;  // FILE...
    Completion completion = Completion::File;
};

class Options;

struct Command {
    std::string name;         // set when the command registers
    std::string summary;      // one line for "tagprint --help"
    std::string description;  // shown after the usage line; paragraphs separated by blank lines
    std::optional<OperandSpec> operands;
    std::vector<OptionSpec> options;
    std::string notes;  // shown after the options
    std::function<int(const Options&)> run;
    // With --each (batch.h): the options whose values are inputs as the operands are, each
    // input a document of its own ("csv": --csv a.csv b.csv). Without any, the operands are.
    std::vector<std::string> inputOptions;
};

std::map<std::string, Command>& Commands();

struct Registrar {
    Registrar(const std::string& name, Command command) {
        command.name = name;
        Commands().emplace(name, std::move(command));
    }
};

// A failure the command reports as one line on stderr, exiting non-zero.
struct Failure {
    std::string reason;
    int exitCode = kExitFailure;
};

// "--help" (or "-h") was asked for on a command's line.
struct HelpRequested {};

// A command line read against a command's option table. Options are asked for by their long
// name without the dashes ("printer"). Unknown options, missing values and operands a command
// takes none of are failures with exit status 2 naming them. "--" ends the options; a value may
// begin with "-" ("--title -h" is the title "-h"); "-" alone is an operand.
class Options {
  public:
    Options(const Command& command, const Args& args);

    bool has(const std::string& name) const;
    // The last value given, or `fallback`.
    std::string value(const std::string& name, const std::string& fallback = {}) const;
    std::vector<std::string> values(const std::string& name) const;  // in the order given
    const std::vector<std::string>& positional() const { return positional_; }
    // The line again, without the operands and the options named in `leaving`: each option as
    // its long name and its values in the order given.
    Args Rebuilt(const Command& command, const std::vector<std::string>& leaving) const;

  private:
    std::map<std::string, std::vector<std::string>> given_;
    std::vector<std::string> positional_;
};

// A text as the tool shows it on a terminal or in a log: control characters escaped ("\x1b": an
// ESC in a file or settings name would drive the terminal, a BEL ring it) and line breaks shown
// as " / ", so a quoted name can neither command the terminal nor break the line. Every name,
// value and reason the tool prints goes through it.
std::string Shown(std::string_view text);

// Prints "tagprint: <text>" on stderr (one progress line, rewritten in place) when stderr is a
// terminal; nothing otherwise.
void Progress(const std::string& text);
void ProgressDone();

}  // namespace tp::cli

#define TP_CONCAT_(a, b) a##b
#define TP_CONCAT(a, b) TP_CONCAT_(a, b)
#define TP_COMMAND(name, ...) \
    static ::tp::cli::Registrar TP_CONCAT(tp_command_, __LINE__)(name, __VA_ARGS__)
