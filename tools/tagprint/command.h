#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// Subcommands of the tagprint tool. Each cmd_*.cpp registers its own with TP_COMMAND, so adding a
// command touches no other file.
namespace tp::cli {

using Args = std::vector<std::string>;  // the words after the subcommand's name

struct Command {
    std::string summary;  // one line for "tagprint --help"
    std::string usage;    // shown by "tagprint NAME --help"
    std::function<int(const Args&)> run;
};

std::map<std::string, Command>& Commands();

struct Registrar {
    Registrar(const std::string& name, Command command) {
        Commands().emplace(name, std::move(command));
    }
};

// A failure the command reports as one line on stderr, exiting non-zero.
struct Failure {
    std::string reason;
    int exitCode = 1;
};

// Small option reader: "--name value" and "--flag". Unknown options are failures naming them.
class Options {
public:
    Options(const Args& args, const std::vector<std::string>& valued,
            const std::vector<std::string>& flags);
    bool has(const std::string& name) const;
    std::string value(const std::string& name, const std::string& fallback = {}) const;
    std::vector<std::string> values(const std::string& name) const;  // repeated options
    const std::vector<std::string>& positional() const { return positional_; }

private:
    std::multimap<std::string, std::string> values_;
    std::vector<std::string> flags_;
    std::vector<std::string> positional_;
};

// Prints "tagprint: <text>" on stderr (one progress line, rewritten in place) when stderr is a
// terminal; nothing otherwise.
void Progress(const std::string& text);
void ProgressDone();

}  // namespace tp::cli

#define TP_CONCAT_(a, b) a##b
#define TP_CONCAT(a, b) TP_CONCAT_(a, b)
#define TP_COMMAND(name, summary, usage, fn) \
    static ::tp::cli::Registrar TP_CONCAT(tp_command_, __LINE__)(name, {summary, usage, fn})
