#include "system/ini_file_p.h"
#include "system/ini_text_p.h"

namespace tp::ini {

namespace {

constexpr std::string_view kBlanks = " \t\v\f\r";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

// Lower case of an ANSI (CP1252) byte: ASCII, the accented capitals and the four capitals
// CP1252 keeps in its 0x80 row.
unsigned char FoldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    switch (c) {
        case 0x8A:
            return 0x9A;  // S caron
        case 0x8C:
            return 0x9C;  // OE
        case 0x8E:
            return 0x9E;  // Z caron
        case 0x9F:
            return 0xFF;  // Y diaeresis
        default:
            return c;
    }
}

std::string Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

std::string CutValue(std::string value) {
    if (value.size() > kProfileValueMax) value.resize(kProfileValueMax);
    return value;
}

// Index of the first section named `section`, or -1.
long FindSection(const std::vector<Line>& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == LineKind::Section && NamesEqual(lines[i].name, section)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// One past the last line of the section whose header is at `header`.
std::size_t SectionEnd(const std::vector<Line>& lines, std::size_t header) {
    std::size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != LineKind::Section) ++i;
    return i;
}

}  // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(static_cast<unsigned char>(a[i])) !=
            FoldCase(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::vector<Line> Parse(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        const auto newline = text.find('\n', pos);
        line.next = newline == std::string_view::npos ? text.size() : newline + 1;
        line.end = newline == std::string_view::npos ? text.size() : newline;
        if (line.end > line.begin && text[line.end - 1] == '\r') --line.end;
        pos = line.next;

        const std::string_view content = text.substr(line.begin, line.end - line.begin);
        const auto first = content.find_first_not_of(kBlanks);
        if (first == std::string_view::npos) {
            lines.push_back(std::move(line));
            continue;
        }
        line.nameBegin = line.begin + first;
        const std::string_view body = content.substr(first);
        if (body.front() == ';') {
            line.kind = LineKind::Comment;
        } else if (body.front() == '[') {
            line.kind = LineKind::Section;
            const auto close = body.find(']');
            line.name =
                Trim(body.substr(1, close == std::string_view::npos ? body.npos : close - 1));
        } else {
            line.kind = LineKind::Entry;
            const auto equals = body.find('=');
            line.name = Trim(body.substr(0, equals));
            if (equals != std::string_view::npos)
                line.value = Unquote(Trim(body.substr(equals + 1)));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string GetString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view defaultValue) {
    const std::string fallback = CutValue(std::string(defaultValue));
    section = Trim(section);
    key = Trim(key);
    if (section.empty()) return fallback;
    const std::vector<Line> lines = Parse(text);
    const long header = FindSection(lines, section);
    if (header < 0) return fallback;
    const std::size_t end = SectionEnd(lines, static_cast<std::size_t>(header));

    if (key.empty()) {
        std::string names;
        for (std::size_t i = header + 1; i < end; ++i) {
            if (lines[i].kind != LineKind::Entry || lines[i].name.empty()) continue;
            names += lines[i].name;
            names += '\0';
        }
        return names.empty() ? fallback : names;
    }
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines[i].kind == LineKind::Entry && NamesEqual(lines[i].name, key)) {
            return lines[i].value ? CutValue(*lines[i].value) : fallback;
        }
    }
    return fallback;
}

std::string_view LineEnd(std::string_view text) {
    const auto newline = text.find('\n');
    if (newline == std::string_view::npos) return "\r\n";
    return newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
}

std::string_view WritableValue(std::string_view value) {
    return value.substr(0, value.find_first_of("\r\n"));
}

bool WritableSection(std::string_view section) {
    return !Trim(section).empty() && section.find_first_of("]\r\n") == std::string_view::npos;
}

bool WritableKey(std::string_view key) {
    const std::string_view name = Trim(key);
    return !name.empty() && name.front() != ';' && name.front() != '[' &&
           key.find_first_of("=\r\n") == std::string_view::npos;
}

std::string SetString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    const std::string_view eol = LineEnd(text);
    const std::string_view cleanValue = WritableValue(value);
    const std::vector<Line> lines = Parse(text);
    std::string out;
    out.reserve(text.size() + key.size() + cleanValue.size() + section.size() + 8);

    const long header = FindSection(lines, section);
    if (header < 0) {
        out.append(text);
        if (!out.empty() && out.back() != '\n') out.append(eol);
        // A blank line sets the new section apart from the one before it.
        if (!lines.empty() && lines.back().kind != LineKind::Blank) out.append(eol);
        out.append("[").append(section).append("]").append(eol);
        out.append(key).append("=").append(cleanValue).append(eol);
        return out;
    }

    const std::size_t end = SectionEnd(lines, static_cast<std::size_t>(header));
    for (std::size_t i = header + 1; i < end; ++i) {
        const Line& line = lines[i];
        if (line.kind != LineKind::Entry || !NamesEqual(line.name, key)) continue;
        // The key keeps its place, its indentation and its spelling; only the value changes.
        out.append(text.substr(0, line.nameBegin));
        out.append(line.name).append("=").append(cleanValue);
        out.append(text.substr(line.end));
        return out;
    }

    // After the section's last key (or its header): comments and blank lines that follow it
    // usually introduce the next section and stay with it.
    std::size_t last = static_cast<std::size_t>(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines[i].kind == LineKind::Entry) last = i;
    }
    const Line& anchor = lines[last];
    out.append(text.substr(0, anchor.next));
    if (anchor.next == text.size() && text.back() != '\n') out.append(eol);  // unterminated
    out.append(key).append("=").append(cleanValue).append(eol);
    out.append(text.substr(anchor.next));
    return out;
}

}  // namespace tp::ini
