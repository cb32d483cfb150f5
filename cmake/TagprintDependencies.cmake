# The libraries tagprint's areas use privately. Shared with the installed package, which needs
# them again when the areas are static archives.
include_guard(GLOBAL)
# The spooler's headers only (Debian's libcups2-dev ships no pkg-config file): its library is
# opened when the spooler is first asked for something (printers/cups_library.cpp), so a program
# that never prints to a queue never loads it and the 19 libraries it brings.
if(NOT TARGET Cups::Headers)
  find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
  add_library(Cups::Headers INTERFACE IMPORTED)
  set_target_properties(Cups::Headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${CUPS_INCLUDE_DIR})
endif()
# SQLite's headers only: its library is opened when a report first reads a database
# (sources/sqlite_library.cpp), so no other run binds its symbols as the program starts.
find_package(SQLite3 REQUIRED)
if(NOT TARGET SQLite::Headers)
  add_library(SQLite::Headers INTERFACE IMPORTED)
  set_target_properties(SQLite::Headers PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${SQLite3_INCLUDE_DIRS}")
endif()
# The PDF writer's fonts (matching, metrics, shaping, subsetting), the bidirectional order of
# mixed-direction text (ICU) and its Flate compression.
if(NOT TARGET PkgConfig::TagprintPdfDeps)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TagprintPdfDeps REQUIRED IMPORTED_TARGET
    fontconfig freetype2 harfbuzz harfbuzz-subset libdeflate icu-uc)
endif()
# SQL servers: MariaDB and MySQL through their client library (Qt SQL serves the others), its
# headers only: the library is opened when a report first reads from such a server
# (sources/mariadb_library.cpp), so no other run loads it and the TLS libraries it brings. JSON
# and JSON Lines files.
if(NOT TARGET MariaDb::Headers)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TagprintMariaDb REQUIRED libmariadb)
  add_library(MariaDb::Headers INTERFACE IMPORTED)
  set_target_properties(MariaDb::Headers PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${TagprintMariaDb_INCLUDE_DIRS}")
endif()
find_package(simdjson REQUIRED)
# Barcodes and QR codes (Debian's libzint-dev ships no CMake or pkg-config file).
if(NOT TARGET Zint::Zint)
  find_library(ZINT_LIBRARY zint REQUIRED)
  find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
  add_library(Zint::Zint UNKNOWN IMPORTED)
  set_target_properties(Zint::Zint PROPERTIES IMPORTED_LOCATION ${ZINT_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${ZINT_INCLUDE_DIR})
endif()
# Report definitions: TOML read with toml++ (its compiled library), expressions in Lua 5.4.
if(NOT TARGET PkgConfig::TagprintDefinitionDeps)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TagprintDefinitionDeps REQUIRED IMPORTED_TARGET tomlplusplus lua5.4)
endif()
# Source code highlighting of plain texts: GNU Source-highlight and its language definitions.
if(NOT TARGET PkgConfig::TagprintHighlightDeps)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TagprintHighlightDeps REQUIRED IMPORTED_TARGET source-highlight)
endif()
