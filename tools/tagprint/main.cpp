// tagprint: the toolkit from the command line — list printers, show a printer's capabilities,
// print test pages, tagged texts and reports.
#include <cstdio>
#include <exception>
#include <iostream>
#include <unistd.h>

#include <QString>
#include <QtGlobal>

#include "command.h"
#include "errors/error_record.h"
#include "platform/kit.h"

namespace tp::cli {

std::map<std::string, Command>& Commands() {
    static std::map<std::string, Command> commands;
    return commands;
}

Options::Options(const Args& args, const std::vector<std::string>& valued,
                 const std::vector<std::string>& flags) {
    auto contains = [](const std::vector<std::string>& v, const std::string& s) {
        for (const auto& x : v)
            if (x == s) return true;
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0 || a == "--") {
            positional_.push_back(a);
            continue;
        }
        std::string name = a.substr(2);
        std::string inlineValue;
        bool hasInline = false;
        if (auto eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasInline = true;
        }
        if (contains(valued, name)) {
            if (hasInline) {
                values_.emplace(name, inlineValue);
            } else if (i + 1 < args.size()) {
                values_.emplace(name, args[++i]);
            } else {
                throw Failure{"option --" + name + " needs a value", 2};
            }
        } else if (contains(flags, name) && !hasInline) {
            flags_.push_back(name);
        } else {
            throw Failure{"unknown option --" + name, 2};
        }
    }
}

bool Options::has(const std::string& name) const {
    for (const auto& f : flags_)
        if (f == name) return true;
    return values_.count(name) > 0;
}

std::string Options::value(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

std::vector<std::string> Options::values(const std::string& name) const {
    std::vector<std::string> out;
    auto [b, e] = values_.equal_range(name);
    for (auto it = b; it != e; ++it) out.push_back(it->second);
    return out;
}

void Progress(const std::string& text) {
    if (!isatty(STDERR_FILENO)) return;
    std::fprintf(stderr, "\rtagprint: %s\033[K", text.c_str());
    std::fflush(stderr);
}

void ProgressDone() {
    if (!isatty(STDERR_FILENO)) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}

}  // namespace tp::cli

namespace {

// Qt's own diagnostics (no runtime directory, font fallbacks ...) are not the tool's messages:
// they are shown only with TAGPRINT_DEBUG=1, so that a failure stays one line on stderr.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    static const bool debug = qEnvironmentVariableIntValue("TAGPRINT_DEBUG") == 1;
    if (debug || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

void PrintHelp() {
    std::cout << "usage: tagprint COMMAND [OPTIONS]\n\ncommands:\n";
    for (const auto& [name, command] : tp::cli::Commands())
        std::cout << "  " << name << std::string(name.size() < 12 ? 12 - name.size() : 1, ' ')
                  << command.summary << "\n";
    std::cout << "\n\"tagprint COMMAND --help\" shows a command's options.\n";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tp::cli;
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        PrintHelp();
        return argc < 2 ? 2 : 0;
    }
    const std::string name = argv[1];
    auto it = Commands().find(name);
    if (it == Commands().end()) {
        std::cerr << "tagprint: unknown command \"" << name << "\" (see tagprint --help)\n";
        return 2;
    }
    Args args(argv + 2, argv + argc);
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << it->second.usage;
            if (!it->second.usage.empty() && it->second.usage.back() != '\n') std::cout << "\n";
            return 0;
        }
    }
    // The tool never waits for a person: messages go to stderr, questions take their defaults.
    qInstallMessageHandler(QtMessages);
    tp::SetInteractive(false);
    tp::EnsureApplication();
    try {
        return it->second.run(args);
    } catch (const Failure& f) {
        std::cerr << "tagprint " << name << ": " << f.reason << "\n";
        return f.exitCode;
    } catch (const tp::ErrorRecord& e) {
        std::cerr << "tagprint " << name << ": " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "tagprint " << name << ": " << e.what() << "\n";
        return 1;
    }
}
