/*
 * Keeps one program-wide registration, created on first use; registering again replaces it whole,
 * and readers get a reference.
 */
#include "errors/open_tables.h"

#include <utility>

namespace tp {

namespace {

OpenTables& Registered() {
    static OpenTables tables;
    return tables;
}

}  // namespace

void RegisterOpenTables(OpenTables tables) { Registered() = std::move(tables); }

const OpenTables& RegisteredOpenTables() { return Registered(); }

}  // namespace tp
