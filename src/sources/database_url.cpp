#include "sources/database_url.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/text.h"

namespace tp {

namespace {

constexpr std::array kPostgresSettings = {"host",
                                          "port",
                                          "sslmode",
                                          "sslrootcert",
                                          "sslcert",
                                          "sslkey",
                                          "connect_timeout",
                                          "application_name",
                                          "service",
                                          "target_session_attrs"};
constexpr std::array kMariaDbSettings = {"socket", "connect_timeout", "ssl_ca", "ssl_cert",
                                         "ssl_key"};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%2F" and the like become their bytes; a "%" without two hex digits is an error.
std::optional<std::string> Decoded(std::string_view text) {
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '%') {
            out += text[k];
            continue;
        }
        const int hi = k + 1 < text.size() ? HexDigit(text[k + 1]) : -1;
        const int lo = k + 2 < text.size() ? HexDigit(text[k + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        k += 2;
    }
    return out;
}

// The bytes a part may hold as they are when the URL is written again; others are encoded.
std::string Encoded(const std::string& text, bool keepSlash) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                           (u >= '0' && u <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           (keepSlash && c == '/') || u >= 0x80;
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

template <std::size_t N>
bool Known(const std::array<const char*, N>& keys, const std::string& key) {
    return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; });
}

// A setting's value goes to the client library as it is: nothing that could end it early.
bool PlainValue(const std::string& value) {
    return value.find_first_of(" \t\r\n'\"\\;") == std::string::npos;
}

std::string PasswordRefusal(DatabaseKind kind, const std::string& shown) {
    return "a password does not belong in the URL " + shown +
           " (a command line shows in the process list and the shell's history): " +
           PasswordPlaces(kind);
}

std::optional<int> PortOf(const std::string& text) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int port = std::stoi(text);
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

// postgresql:// and mysql:// URLs: [user@][host][:port][/database][?key=value&...].
std::optional<DatabaseUrl> ParseServerUrl(DatabaseKind kind, std::string_view rest,
                                          const std::string& whole, std::string& problem) {
    DatabaseUrl url;
    url.kind = kind;
    std::string_view query;
    if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    std::string_view authority = rest;
    std::string_view database;
    if (const std::size_t slash = rest.find('/'); slash != std::string_view::npos) {
        authority = rest.substr(0, slash);
        database = rest.substr(slash + 1);
    }
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        if (userInfo.find(':') != std::string_view::npos) {
            problem = PasswordRefusal(kind, UrlWithoutPassword(whole));
            return std::nullopt;
        }
        const auto user = Decoded(userInfo);
        if (!user) {
            problem = "the user name in " + whole + " has a \"%\" not followed by two hex digits";
            return std::nullopt;
        }
        url.user = *user;
    }
    std::string_view hostPart = authority;
    std::string_view portPart;
    if (!authority.empty() && authority.front() == '[') {  // [::1]:5432
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            problem = "the host in " + whole + " opens \"[\" without closing it";
            return std::nullopt;
        }
        hostPart = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') {
            problem = "unexpected \"" + std::string(after) + "\" after the host in " + whole;
            return std::nullopt;
        }
        if (!after.empty()) portPart = after.substr(1);
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        hostPart = authority.substr(0, colon);
        portPart = authority.substr(colon + 1);
    }
    const auto host = Decoded(hostPart);
    const auto db = Decoded(database);
    if (!host || !db) {
        problem = whole + " has a \"%\" not followed by two hex digits";
        return std::nullopt;
    }
    url.host = *host;
    url.database = *db;
    if (!portPart.empty()) {
        url.port = PortOf(std::string(portPart));
        if (!url.port) {
            problem = "the port \"" + std::string(portPart) + "\" in " + whole +
                      " is not a number from 1 to 65535";
            return std::nullopt;
        }
    }
    while (!query.empty()) {
        std::string_view item = query;
        if (const std::size_t amp = query.find('&'); amp != std::string_view::npos) {
            item = query.substr(0, amp);
            query = query.substr(amp + 1);
        } else {
            query = {};
        }
        if (item.empty()) continue;
        const std::size_t eq = item.find('=');
        const auto key = Decoded(item.substr(0, eq));
        const auto value =
            Decoded(eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1));
        if (!key || !value) {
            problem = whole + " has a \"%\" not followed by two hex digits";
            return std::nullopt;
        }
        if (*key == "password" || *key == "passfile" || *key == "pwd") {
            problem = PasswordRefusal(kind, ShownUrl(url));
            return std::nullopt;
        }
        const bool known = kind == DatabaseKind::Postgres ? Known(kPostgresSettings, *key)
                                                          : Known(kMariaDbSettings, *key);
        if (!known) {
            problem = "unknown setting \"" + *key + "\" in " + UrlWithoutPassword(whole) +
                      " (known: " +
                      (kind == DatabaseKind::Postgres
                           ? "host, port, sslmode, sslrootcert, sslcert, sslkey, connect_timeout, "
                             "application_name, service, target_session_attrs"
                           : "socket, connect_timeout, ssl_ca, ssl_cert, ssl_key") +
                      ")";
            return std::nullopt;
        }
        if (!PlainValue(*value)) {
            problem = "the setting " + *key + " in " + UrlWithoutPassword(whole) +
                      " holds a blank, a quote, a backslash or a semicolon";
            return std::nullopt;
        }
        if (*key == "port") {
            url.port = PortOf(*value);
            if (!url.port) {
                problem =
                    "the port \"" + *value + "\" in " + whole + " is not a number from 1 to 65535";
                return std::nullopt;
            }
            continue;
        }
        if (*key == "host") {
            url.host = *value;
            continue;
        }
        url.settings[*key] = *value;
    }
    if (!PlainValue(url.host) || !PlainValue(url.user) ||
        url.database.find_first_of("'\\\r\n") != std::string::npos) {
        problem = "the host, user or database of " + UrlWithoutPassword(whole) +
                  " holds a blank, a quote or a backslash";
        return std::nullopt;
    }
    return url;
}

// The keys of an ODBC connection string that carry a password.
bool NamesPassword(const std::string& connection) {
    std::string_view rest = connection;
    while (!rest.empty()) {
        const std::size_t semi = rest.find(';');
        std::string_view item = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        const std::string key = Lower(Trim(std::string(item.substr(0, item.find('='))), " \t"));
        if (key == "pwd" || key == "password") return true;
    }
    return false;
}

}  // namespace

std::optional<DatabaseUrl> ParseDatabaseUrl(const std::string& url, std::string& problem) {
    problem.clear();
    const std::string_view text = url;
    auto starts = [&](std::string_view scheme) {
        return text.size() >= scheme.size() &&
               Lower(std::string(text.substr(0, scheme.size()))) == std::string(scheme);
    };
    if (starts("postgresql://"))
        return ParseServerUrl(DatabaseKind::Postgres, text.substr(13), url, problem);
    if (starts("postgres://"))
        return ParseServerUrl(DatabaseKind::Postgres, text.substr(11), url, problem);
    if (starts("mysql://"))
        return ParseServerUrl(DatabaseKind::MariaDb, text.substr(8), url, problem);
    if (starts("mariadb://"))
        return ParseServerUrl(DatabaseKind::MariaDb, text.substr(10), url, problem);
    if (starts("odbc:")) {
        DatabaseUrl odbc;
        odbc.kind = DatabaseKind::Odbc;
        odbc.database = url.substr(5);
        if (odbc.database.empty()) {
            problem = "odbc: needs a data source name (odbc:Shop) or a connection string";
            return std::nullopt;
        }
        if (NamesPassword(odbc.database)) {
            problem =
                "a password does not belong in the connection string (a command line shows "
                "in the process list and the shell's history): " +
                PasswordPlaces(DatabaseKind::Odbc);
            return std::nullopt;
        }
        return odbc;
    }
    if (starts("sqlite:")) {
        DatabaseUrl sqlite;
        sqlite.kind = DatabaseKind::Sqlite;
        std::string path = url.substr(7);
        if (path.starts_with("//")) path.erase(0, 2);  // sqlite:///srv/shop.db
        sqlite.path = path;
        if (sqlite.path.empty()) {
            problem = "sqlite: needs the database file (sqlite:shop.db)";
            return std::nullopt;
        }
        return sqlite;
    }
    problem = "\"" + UrlWithoutPassword(url) +
              "\" is no database URL known here: give postgresql://user@host/database, "
              "mysql://user@host/database (or mariadb://), odbc:DSN or sqlite:FILE";
    return std::nullopt;
}

std::string ShownUrl(const DatabaseUrl& url) {
    switch (url.kind) {
        case DatabaseKind::Odbc:
            return "odbc:" + url.database;
        case DatabaseKind::Sqlite:
            return "sqlite:" + url.path;
        case DatabaseKind::Postgres:
        case DatabaseKind::MariaDb:
            break;
    }
    std::string shown = url.kind == DatabaseKind::Postgres ? "postgresql://" : "mysql://";
    if (!url.user.empty()) shown += Encoded(url.user, false) + "@";
    const bool socket = url.host.starts_with('/');
    if (!socket) {
        shown += url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
        if (url.port) shown += ":" + std::to_string(*url.port);
    }
    shown += "/" + Encoded(url.database, false);
    std::string query;
    if (socket) query += "host=" + url.host;
    if (socket && url.port) query += "&port=" + std::to_string(*url.port);
    for (const auto& [key, value] : url.settings)
        query += (query.empty() ? "" : "&") + key + "=" + value;
    if (!query.empty()) shown += "?" + query;
    return shown;
}

std::string UrlWithoutPassword(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const std::size_t start = scheme + 3;
    const std::size_t end = url.find_first_of("/?", start);
    const std::size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < start) return url;
    const std::size_t colon = url.find(':', start);
    if (colon == std::string::npos || colon > at) return url;
    return url.substr(0, colon) + url.substr(at);
}

std::string PasswordPlaces(DatabaseKind kind) {
    switch (kind) {
        case DatabaseKind::Postgres:
            return "keep it in ~/.pgpass (host:port:database:user:password, mode 0600), in a "
                   "service file (PGSERVICEFILE, ?service=NAME), in PGPASSWORD, or in a file "
                   "named by --password-file";
        case DatabaseKind::MariaDb:
            return "keep it in the client's option file ~/.my.cnf ([client] password=..., mode "
                   "0600) or in a file named by --password-file";
        case DatabaseKind::Odbc:
            return "keep it in the data source (odbc.ini, mode 0600) or in a file named by "
                   "--password-file";
        case DatabaseKind::Sqlite:
            break;
    }
    return "an SQLite database has no password";
}

std::string DriverName(DatabaseKind kind) {
    switch (kind) {
        case DatabaseKind::Postgres:
            return "QPSQL";
        case DatabaseKind::MariaDb:
            return "MARIADB";
        case DatabaseKind::Odbc:
            return "QODBC";
        case DatabaseKind::Sqlite:
            break;
    }
    return "SQLITE";
}

}  // namespace tp
