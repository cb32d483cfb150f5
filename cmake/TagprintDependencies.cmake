# The libraries tagprint's areas use privately. Shared with the installed package, which needs
# them again when the areas are static archives.
include_guard(GLOBAL)
# Debian's libcups2-dev ships no pkg-config file: find the library and header directly.
if(NOT TARGET Cups::Cups)
  find_library(CUPS_LIBRARY cups REQUIRED)
  find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
  add_library(Cups::Cups UNKNOWN IMPORTED)
  set_target_properties(Cups::Cups PROPERTIES IMPORTED_LOCATION ${CUPS_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${CUPS_INCLUDE_DIR})
endif()
find_package(SQLite3 REQUIRED)
# The PDF writer's fonts (matching, metrics, shaping, subsetting), the bidirectional order of
# mixed-direction text (ICU) and its Flate compression.
if(NOT TARGET PkgConfig::TagprintPdfDeps)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TagprintPdfDeps REQUIRED IMPORTED_TARGET
    fontconfig freetype2 harfbuzz harfbuzz-subset libdeflate icu-uc)
endif()
# Source code highlighting of plain texts: GNU Source-highlight and its language definitions.
if(NOT TARGET PkgConfig::TagprintHighlightDeps)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TagprintHighlightDeps REQUIRED IMPORTED_TARGET source-highlight)
endif()
