#include "errors/open_tables.h"

#include <utility>

#include "session/session_p.h"

namespace tp {

void RegisterOpenTables(OpenTables tables) {
    FirstUse(TheSession().openTables) = std::move(tables);
}

const OpenTables& RegisteredOpenTables() {
    return FirstUse(TheSession().openTables);
}

}  // namespace tp
