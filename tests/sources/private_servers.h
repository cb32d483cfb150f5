#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

// The private database servers of the tests (tests/support/private_postgres.sh and
// private_mariadb.sh), each started on first use and stopped when the test program ends: a
// PostgreSQL cluster and a MariaDB server on sockets in temp directories, never the machine's.
namespace tp::testing {

class PrivateServer {
  public:
    // `script`: the file name in tests/support; `prefix` of the variables it exports.
    explicit PrivateServer(const std::string& script) : script_(Support() + script) {
        std::string out;
        if (std::FILE* p = ::popen(("bash '" + script_ + "' start 2>&1").c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
                out.append(buffer, n);
            status_ = ::pclose(p);
        }
        std::size_t at = 0;
        while ((at = out.find("export ", at)) != std::string::npos) {
            const std::size_t eq = out.find('=', at);
            const std::size_t end = out.find('\n', eq);
            values_[out.substr(at + 7, eq - at - 7)] = out.substr(eq + 1, end - eq - 1);
            at = end;
        }
        if (values_.empty()) why_ = out;
    }
    ~PrivateServer() {
        const std::string dir = Dir();
        if (!dir.empty()) std::system(("bash '" + script_ + "' stop '" + dir + "'").c_str());
    }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool Up() const { return !values_.empty(); }
    // Why the server did not start: the script's words.
    const std::string& Why() const { return why_; }
    std::string Get(const std::string& name) const {
        auto it = values_.find(name);
        return it == values_.end() ? std::string() : it->second;
    }

  private:
    std::string Dir() const {
        for (const auto& [k, v] : values_)
            if (k.ends_with("_DIR")) return v;
        return {};
    }
    static std::string Support() { return std::string(TAGPRINT_SOURCE_DIR) + "/tests/support/"; }

    std::string script_;
    int status_ = 0;
    std::map<std::string, std::string> values_;
    std::string why_;
};

inline PrivateServer& Postgres() {
    static PrivateServer server("private_postgres.sh");
    return server;
}

inline PrivateServer& MariaDb() {
    static PrivateServer server("private_mariadb.sh");
    return server;
}

// Runs `sql` on the server as its superuser (PostgreSQL) or the test user (MariaDB); true when
// every statement ran.
inline bool RunSql(PrivateServer& server, const std::string& sql, bool postgres) {
    const std::string file = std::string(std::getenv("TEMP") ? std::getenv("TEMP") : "/tmp") +
                             "/tp-test-" + std::to_string(::getpid()) + ".sql";
    {
        std::ofstream out(file, std::ios::binary);
        out << sql;
    }
    std::string command;
    if (postgres) {
        command = "'" + server.Get("PRIVATE_PG_BIN") + "/psql' -q -v ON_ERROR_STOP=1 -h '" +
                  server.Get("PRIVATE_PG_SOCKET") + "' -U tagprint -d tagprint -f '" + file +
                  "' >/dev/null 2>&1";
    } else {
        command = "mariadb --no-defaults -S '" + server.Get("PRIVATE_MARIADB_SOCKET") +
                  "' -utagprint -p'" + server.Get("PRIVATE_MARIADB_PASSWORD") + "' tagprint < '" +
                  file + "' >/dev/null 2>&1";
    }
    const bool ok = std::system(command.c_str()) == 0;
    std::remove(file.c_str());
    return ok;
}

}  // namespace tp::testing
