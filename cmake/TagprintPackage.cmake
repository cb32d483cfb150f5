# What `cmake --install` puts under the prefix: the programs, the libraries and their public
# headers, the resource bundles and samples, a CMake package (find_package(tagprint CONFIG)
# gives tagprint::tagprint, the one library) and a pkg-config file. The programs carry the
# toolkit's objects in themselves and do not need the library.
include(CMakePackageConfigHelpers)

install(TARGETS tagprint tagdemo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${TAGPRINT_DATA_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tagprint)
install(FILES
  ${PROJECT_SOURCE_DIR}/resources/samples/Readme.txt
  ${PROJECT_SOURCE_DIR}/resources/samples/SamplPA1.txt
  ${PROJECT_SOURCE_DIR}/resources/samples/SamplPA2.txt
  ${PROJECT_SOURCE_DIR}/resources/samples/PRINTEST.TXT
  ${PROJECT_SOURCE_DIR}/resources/samples/edit.bmp
  ${PROJECT_SOURCE_DIR}/resources/samples/exit.bmp
  ${PROJECT_SOURCE_DIR}/resources/samples/zozadev.ico
  DESTINATION ${CMAKE_INSTALL_DATADIR}/tagprint/samples)
# The report definitions' examples with their data, and what describes definitions.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/definitions/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/tagprint/examples)
install(FILES
  ${PROJECT_SOURCE_DIR}/docs/report-definitions.md
  ${PROJECT_SOURCE_DIR}/docs/report-definition.schema.json
  DESTINATION ${CMAKE_INSTALL_DATADIR}/tagprint/examples)

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tagprint)
install(EXPORT tagprintTargets NAMESPACE tagprint:: DESTINATION ${config_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tagprintConfig.cmake.in
  ${CMAKE_BINARY_DIR}/tagprintConfig.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/tagprintConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${CMAKE_BINARY_DIR}/tagprintConfig.cmake
  ${CMAKE_BINARY_DIR}/tagprintConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/TagprintDependencies.cmake
  DESTINATION ${config_dir})

# pkg-config: the prefix is found from the .pc file's own place, so a copy installed under any
# prefix (cmake --install --prefix) describes itself.
file(RELATIVE_PATH pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
# A shared library brings its own dependencies; a static archive leaves them to the
# application's link, which `pkg-config --static` gives.
if(BUILD_SHARED_LIBS)
  set(TAGPRINT_PC_REQUIRES_PRIVATE "")
  set(TAGPRINT_PC_LIBS_PRIVATE "")
else()
  set(TAGPRINT_PC_REQUIRES_PRIVATE "Qt6UiTools Qt6Svg Qt6Sql simdjson fontconfig freetype2 harfbuzz harfbuzz-subset libdeflate icu-uc tomlplusplus lua5.4 source-highlight")
  set(TAGPRINT_PC_LIBS_PRIVATE "-lzint -lboost_stacktrace_backtrace -ldl")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/tagprint.pc.in ${CMAKE_BINARY_DIR}/tagprint.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tagprint.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
