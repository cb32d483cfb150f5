// A command's line read by CLI11 against the command's option table.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>

#include "command.h"
#include "core/text.h"

namespace tp::cli {

namespace {

// Builds the name list CLI11 expects: "-o" and "--output" become "-o,--output".
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) text += (text.empty() ? "" : ",") + n;
    return text;
}

// Strips the leading dashes, "--output" to "output", which gives the keys that has, value and
// values look up. A name made only of dashes would make substr throw.
std::string Bare(const std::string& longName) {
    return longName.substr(longName.find_first_not_of('-'));
}

// CLI11 says what went wrong in its own words; the tool says it in one line naming the word.
Failure ParseFailure(const CLI::ParseError& error, const CLI::App& app) {
    const std::string what = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        const std::vector<std::string> extras = app.remaining();
        const std::string first = extras.empty() ? std::string() : extras.front();
        // A lone "-" is reported as an argument, not as an option.
        if (first.size() > 1 && first.front() == '-')
            return {"unknown option " + first, kExitUsage};
        return {"unexpected argument " + first, kExitUsage};
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        // The option's name is taken from the text before the first colon of CLI11's message, and
        // the flag case below is recognised by its wording. Both depend on the library's phrasing,
        // so check them when CLI11 changes.
        const std::string option = what.substr(0, what.find(':'));
        if (what.find("flag override") != std::string::npos)
            return {"option --" + option.substr(0, option.find(' ')) + " takes no value",
                    kExitUsage};
        return {"option " + option + " needs a value", kExitUsage};
    }
    return {what, kExitUsage};
}

}  // namespace

Options::Options(const Command& command, const Args& args) {
    CLI::App app;
    app.set_help_flag("-h,--help");
    std::vector<std::pair<std::string, CLI::Option*>> options;
    for (const OptionSpec& spec : command.options) {
        CLI::Option* option = nullptr;
        if (spec.value.empty()) {
            option = app.add_flag(Joined(spec.names))->disable_flag_override();
        } else if (spec.optionalValue) {
            // A flag that may carry "=VALUE": the next word stays an operand.
            option = app.add_flag(Joined(spec.names));
        } else {
            // Exactly one word per occurrence, whatever it looks like.
            option = app.add_option(Joined(spec.names))->expected(1)->type_size(1);
            option->multi_option_policy(spec.repeatable ? CLI::MultiOptionPolicy::TakeAll
                                                        : CLI::MultiOptionPolicy::TakeLast);
        }
        options.emplace_back(Bare(spec.longName()), option);
    }
    CLI::Option* operands = nullptr;
    if (command.operands) {
        operands = app.add_option(command.operands->name)
                       ->expected(0, CLI::detail::expected_max_vector_size)
                       ->allow_extra_args();
    }

    // CLI11 takes the words last to first.
    std::vector<std::string> words(args.rbegin(), args.rend());
    try {
        app.parse(words);
    } catch (const CLI::CallForHelp&) {
        throw HelpRequested{};
    } catch (const CLI::ParseError& error) {
        throw ParseFailure(error, app);
    }
    for (std::size_t i = 0; i < options.size(); ++i) {
        const auto& [name, option] = options[i];
        if (option->count() == 0) continue;
        std::vector<std::string>& given = given_[name];
        // A flag given without its value reads as "true".
        const bool optional = command.options[i].optionalValue;
        for (const auto& result : option->results())
            given.push_back(optional && result == "true" ? std::string() : result);
    }
    if (operands) positional_ = operands->results();
    if (command.operands && command.operands->required && positional_.empty())
        throw Failure{
            "no " + command.operands->name + " given (see tagprint " + command.name + " --help)",
            kExitUsage};
    if (command.operands && !command.operands->many && positional_.size() > 1)
        throw Failure{"unexpected argument " + positional_[1], kExitUsage};
}

bool Options::has(const std::string& name) const {
    return given_.count(name) > 0;
}

std::string Options::value(const std::string& name, const std::string& fallback) const {
    auto it = given_.find(name);
    // Takes the last value given; the fallback covers both an absent option and one without
    // results. An empty string that was typed is returned as it is.
    return it == given_.end() || it->second.empty() ? fallback : it->second.back();
}

std::vector<std::string> Options::values(const std::string& name) const {
    auto it = given_.find(name);
    return it == given_.end() ? std::vector<std::string>{} : it->second;
}

std::string Shown(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            line += " / ";
        } else {
            line += text[i];
        }
    }
    return EscapeControls(line);
}

Args Options::Rebuilt(const Command& command, const std::vector<std::string>& leaving) const {
    Args args;
    for (const OptionSpec& spec : command.options) {
        const std::string name = Bare(spec.longName());
        auto it = given_.find(name);
        if (it == given_.end() || std::find(leaving.begin(), leaving.end(), name) != leaving.end())
            continue;
        if (spec.value.empty()) {
            args.push_back(spec.longName());
            continue;
        }
        for (const std::string& value : it->second) {
            args.push_back(spec.longName());
            args.push_back(value);
        }
    }
    return args;
}

void Progress(const std::string& text) {
    if (!isatty(STDERR_FILENO)) return;
    std::fprintf(stderr, "\rtagprint: %s\033[K", Shown(text).c_str());
    std::fflush(stderr);
}

void ProgressDone() {
    // The same terminal test as in Progress keeps escape sequences out of redirected output.
    if (!isatty(STDERR_FILENO)) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}

}  // namespace tp::cli
