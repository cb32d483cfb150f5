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
find_package(SQLite3 REQUIRED)
# The PDF writer's fonts (matching, metrics, shaping, subsetting), the bidirectional order of
# mixed-direction text (ICU) and its Flate compression.
if(NOT TARGET PkgConfig::TagprintPdfDeps)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TagprintPdfDeps REQUIRED IMPORTED_TARGET
    fontconfig freetype2 harfbuzz harfbuzz-subset libdeflate icu-uc)
endif()
