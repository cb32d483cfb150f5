#include "core/failure.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/text.h"

namespace tp {

namespace {

const char* Verb(Failure::Step step) {
    switch (step) {
        case Failure::Step::Read:
            return "read";
        case Failure::Step::Write:
            return "write";
        case Failure::Step::Open:
            return "open";
        case Failure::Step::Create:
            return "create";
        case Failure::Step::Replace:
            return "replace";
        case Failure::Step::Parse:
            break;
    }
    return "read";
}

}  // namespace

Failure Failure::Parse(std::string path, long line, long column, std::string problem) {
    Failure f;
    f.path = std::move(path);
    f.step = Step::Parse;
    f.problem = std::move(problem);
    f.line = line;
    f.column = column;
    return f;
}

std::string Failure::Reason() const {
    if (error == 0) return problem;
    std::string system = std::strerror(error);
    // What the user has to do something about, in the words a user knows it by.
    if (error == ENOSPC) system += " (the disk is full)";
    if (error == EDQUOT) system += " (the disk quota is used up)";
    return problem.empty() ? system : problem + ": " + system;
}

bool Failure::Missing() const {
    return error == ENOENT || error == ENOTDIR;
}

std::string Failure::Where() const {
    if (path.empty()) {
        std::string where = line > 0 ? "line " + std::to_string(line) : "";
        if (column > 0) where += (where.empty() ? "column " : ", column ") + std::to_string(column);
        return where;
    }
    if (line <= 0) return path;
    std::string where = path + ":" + std::to_string(line);
    if (column > 0) where += ":" + std::to_string(column);
    return where;
}

std::string Failure::Text() const {
    const std::string reason = Reason();
    std::string text;
    if (path.empty() && line <= 0) {
        text = reason;
    } else {
        text = step == Step::Parse ? Where() : std::string("cannot ") + Verb(step) + " " + Where();
        if (!reason.empty()) text += ": " + reason;
    }
    if (!hint.empty()) text += (text.empty() ? "" : "; ") + hint;
    return text;
}

TextPosition PositionIn(std::string_view text, std::size_t at, long firstLine) {
    const std::string_view before = text.substr(0, std::min(at, text.size()));
    const std::size_t lastEnd = before.rfind('\n');
    const std::size_t lineStart = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
    return {firstLine + static_cast<long>(std::count(before.begin(), before.end(), '\n')),
            static_cast<long>(CharCount(before.substr(lineStart))) + 1};
}

}  // namespace tp
