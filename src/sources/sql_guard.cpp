#include <algorithm>
#include <array>
#include <vector>

#include "core/text.h"
#include "sources/sql_guard_p.h"

namespace tp {

namespace {

// A piece of a statement as the server's lexer sees it.
struct Token {
    enum class Kind { Word, QuotedName, Symbol } kind;
    std::string text;  // a word in lower case (A-Z only); a quoted name's content
};

struct Lexed {
    std::vector<Token> tokens;
    std::string problem;  // an unclosed quote or comment, an executable comment
};

bool WordStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool WordChar(char c) {
    return WordStart(c) || (c >= '0' && c <= '9') || c == '$';
}

// Skips a quoted run that starts at `at` (the opening quote), with the quote doubled inside and,
// where `backslash`, escaped by a backslash. Returns the index after the closing quote, or npos.
std::size_t SkipQuoted(std::string_view s, std::size_t at, char quote, bool backslash,
                       std::string* content = nullptr) {
    for (std::size_t k = at + 1; k < s.size(); ++k) {
        if (backslash && s[k] == '\\') {
            ++k;
            continue;
        }
        if (s[k] == quote) {
            if (k + 1 < s.size() && s[k + 1] == quote) {
                if (content) *content += quote;
                ++k;
                continue;
            }
            return k + 1;
        }
        if (content) *content += s[k];
    }
    return std::string_view::npos;
}

Lexed Lex(std::string_view s, SqlDialect dialect) {
    Lexed out;
    const bool pg = dialect == SqlDialect::Postgres;
    const bool my = dialect == SqlDialect::MariaDb;
    std::size_t k = 0;
    auto fail = [&](std::string problem) {
        out.problem = std::move(problem);
        return out;
    };
    while (k < s.size()) {
        const char c = s[k];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
            ++k;
            continue;
        }
        // -- comments (MariaDB: only when a blank follows), # comments.
        if (c == '-' && k + 1 < s.size() && s[k + 1] == '-' &&
            (!my || k + 2 >= s.size() || s[k + 2] == ' ' || s[k + 2] == '\t' || s[k + 2] == '\n' ||
             s[k + 2] == '\r')) {
            while (k < s.size() && s[k] != '\n') ++k;
            continue;
        }
        if (my && c == '#') {
            while (k < s.size() && s[k] != '\n') ++k;
            continue;
        }
        if (c == '/' && k + 1 < s.size() && s[k + 1] == '*') {
            if (my && k + 2 < s.size() && (s[k + 2] == '!' || s[k + 2] == 'M'))
                return fail("a comment that the server runs as code (/*! ... */) is refused");
            int depth = 1;
            k += 2;
            while (k < s.size() && depth > 0) {
                if (pg && s[k] == '/' && k + 1 < s.size() && s[k + 1] == '*') {
                    ++depth;
                    k += 2;
                } else if (s[k] == '*' && k + 1 < s.size() && s[k + 1] == '/') {
                    --depth;
                    k += 2;
                } else {
                    ++k;
                }
            }
            if (depth > 0) return fail("a comment opened with /* is not closed");
            continue;
        }
        if (c == '\'') {
            // PostgreSQL: E'...' escapes with backslashes; plain '...' does not.
            const bool escapes = my || (pg && k > 0 && (s[k - 1] == 'e' || s[k - 1] == 'E') &&
                                        (k < 2 || !WordChar(s[k - 2])));
            const std::size_t end = SkipQuoted(s, k, '\'', escapes);
            if (end == std::string_view::npos) return fail("a quote (') is not closed");
            out.tokens.push_back({Token::Kind::Symbol, "'"});
            k = end;
            continue;
        }
        if (c == '"' || (my && c == '`')) {
            std::string content;
            // MariaDB reads "..." as a text unless ANSI_QUOTES is set: either way it is skipped.
            const std::size_t end = SkipQuoted(s, k, c, my && c == '"', &content);
            if (end == std::string_view::npos)
                return fail(std::string("a quote (") + c + ") is not closed");
            out.tokens.push_back({my && c == '"' ? Token::Kind::Symbol : Token::Kind::QuotedName,
                                  my && c == '"' ? "'" : content});
            k = end;
            continue;
        }
        if (pg && c == '$' && (k == 0 || !WordChar(s[k - 1]))) {
            // $tag$ ... $tag$ quoting; a $1 parameter is a symbol.
            std::size_t t = k + 1;
            while (t < s.size() && WordChar(s[t]) && s[t] != '$') ++t;
            if (t < s.size() && s[t] == '$' &&
                (t == k + 1 || !(s[k + 1] >= '0' && s[k + 1] <= '9'))) {
                const std::string_view tag = s.substr(k, t - k + 1);
                const std::size_t end = s.find(tag, t + 1);
                if (end == std::string_view::npos)
                    return fail("a dollar quote (" + std::string(tag) + ") is not closed");
                out.tokens.push_back({Token::Kind::Symbol, "'"});
                k = end + tag.size();
                continue;
            }
        }
        if (WordStart(c)) {
            std::size_t e = k;
            while (e < s.size() && WordChar(s[e])) ++e;
            out.tokens.push_back({Token::Kind::Word, Lower(std::string(s.substr(k, e - k)))});
            k = e;
            continue;
        }
        out.tokens.push_back({Token::Kind::Symbol, std::string(1, c)});
        ++k;
    }
    return out;
}

// Functions that act outside the query, which a read-only transaction does not stop. Names are
// compared in lower case; an entry ending in "*" stands for every name it begins.
constexpr std::array kPostgresFunctions = {"pg_terminate_backend",
                                           "pg_cancel_backend",
                                           "pg_reload_conf",
                                           "pg_rotate_logfile",
                                           "pg_promote",
                                           "pg_switch_wal",
                                           "pg_create_restore_point",
                                           "pg_backup_*",
                                           "pg_start_backup",
                                           "pg_stop_backup",
                                           "pg_wal_replay_*",
                                           "pg_log_backend_memory_contexts",
                                           "set_config",
                                           "pg_advisory_*",
                                           "pg_try_advisory_*",
                                           "lo_*",
                                           "pg_file_*",
                                           "dblink*",
                                           "pg_create_*",
                                           "pg_drop_replication_slot",
                                           "pg_replication_*",
                                           "pg_copy_*_replication_slot",
                                           "pg_stat_reset*",
                                           "pg_notify",
                                           "pg_import_system_collations",
                                           "pg_logical_emit_message"};
constexpr std::array kMariaDbFunctions = {"get_lock", "release_lock", "release_all_locks",
                                          "sys_exec", "sys_eval"};
constexpr std::array kWritingWords = {"insert", "update", "delete", "merge", "into"};

template <std::size_t N>
bool Listed(const std::array<const char*, N>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view entry) {
        if (entry.ends_with('*'))
            return std::string_view(name).starts_with(entry.substr(0, entry.size() - 1));
        return name == entry;
    });
}

}  // namespace

std::string RefusedStatement(std::string_view sql, SqlDialect dialect) {
    const Lexed lexed = Lex(sql, dialect);
    if (!lexed.problem.empty()) return lexed.problem;
    const std::vector<Token>& t = lexed.tokens;
    std::size_t first = 0;
    while (first < t.size() && t[first].kind == Token::Kind::Symbol && t[first].text == "(")
        ++first;
    if (first == t.size()) return "the query holds no SQL statement";
    const std::string& lead = t[first].text;
    if (t[first].kind != Token::Kind::Word ||
        (lead != "select" && lead != "with" && lead != "values" && lead != "table")) {
        return "the query may only read: it must begin with SELECT, WITH, VALUES or TABLE, not \"" +
               (t[first].kind == Token::Kind::Word ? Upper(lead) : t[first].text) + "\"";
    }
    for (std::size_t k = 0; k < t.size(); ++k) {
        const Token& token = t[k];
        if (token.kind == Token::Kind::Symbol && token.text == ";") {
            for (std::size_t n = k + 1; n < t.size(); ++n)
                if (!(t[n].kind == Token::Kind::Symbol && t[n].text == ";"))
                    return "the query holds more than one SQL statement";
            break;
        }
        if (token.kind == Token::Kind::Word && std::find(kWritingWords.begin(), kWritingWords.end(),
                                                         token.text) != kWritingWords.end()) {
            return "the query may only read: " + Upper(token.text) + " is refused";
        }
        const bool call = k + 1 < t.size() && t[k + 1].kind == Token::Kind::Symbol &&
                          t[k + 1].text == "(" && token.kind != Token::Kind::Symbol;
        if (!call) continue;
        const std::string name = Lower(token.text);
        const bool listed = dialect == SqlDialect::Postgres  ? Listed(kPostgresFunctions, name)
                            : dialect == SqlDialect::MariaDb ? Listed(kMariaDbFunctions, name)
                                                             : Listed(kPostgresFunctions, name) ||
                                                                   Listed(kMariaDbFunctions, name);
        if (listed)
            return "the query may only read: " + name +
                   "() acts outside the query on the server and is refused";
    }
    return {};
}

bool HasOuterOrderBy(std::string_view sql, SqlDialect dialect) {
    const Lexed lexed = Lex(sql, dialect);
    int depth = 0;
    const std::vector<Token>& t = lexed.tokens;
    for (std::size_t k = 0; k + 1 < t.size(); ++k) {
        if (t[k].kind == Token::Kind::Symbol) {
            if (t[k].text == "(") ++depth;
            if (t[k].text == ")") --depth;
            continue;
        }
        if (depth <= 0 && t[k].kind == Token::Kind::Word && t[k].text == "order" &&
            t[k + 1].kind == Token::Kind::Word && t[k + 1].text == "by")
            return true;
    }
    return false;
}

}  // namespace tp
