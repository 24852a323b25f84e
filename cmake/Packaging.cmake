# Installation as a desktop program (the programs, the menu entry, the icon, the manual pages)
# and the Debian package made from it by CPack (scripts/package.sh).
include(GNUInstallDirs)

install(TARGETS tarsel tarsel-admin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(TARSEL_DIST_DIR ${CMAKE_SOURCE_DIR}/dist)
install(FILES ${TARSEL_DIST_DIR}/tarsel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TARSEL_DIST_DIR}/icons/tarsel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${TARSEL_DIST_DIR}/icons/tarsel-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tarsel.png)
endforeach()

# The manual pages carry the version, and Debian keeps them compressed.
find_program(TARSEL_GZIP gzip REQUIRED)
set(man_outputs)
foreach(page tarsel tarsel-admin)
  set(source ${TARSEL_DIST_DIR}/man/${page}.1)
  set(page_file ${CMAKE_BINARY_DIR}/man/${page}.1)
  configure_file(${source} ${page_file} @ONLY)
  add_custom_command(OUTPUT ${page_file}.gz
    COMMAND ${TARSEL_GZIP} -9 -n -c ${page_file} > ${page_file}.gz
    DEPENDS ${page_file}
    COMMENT "Compressing the manual page ${page}(1)")
  list(APPEND man_outputs ${page_file}.gz)
endforeach()
add_custom_target(tarsel_manpages ALL DEPENDS ${man_outputs})
install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# ---- the Debian package ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarsel)
set(CPACK_PACKAGE_VENDOR Orvanta)
set(CPACK_PACKAGE_CONTACT "Tarsel developers <tarsel@orvanta.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "organise automated functional tests into cycles and schedules")
set(CPACK_PACKAGE_DESCRIPTION
  "Tarsel is the test-organisation module of the Quillon suite for automated functional\n"
  "testing of business applications. It organises recorded test processes into cycles\n"
  "and schedules and keeps the requirements of an application version, on a repository\n"
  "that is an SQLite file or, when shared, a PostgreSQL database reached through ODBC.\n"
  "The package holds the desktop program tarsel and the companion command tarsel-admin.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps. What the toolkit loads at run time
# it cannot see: the window system plugins (without them no window opens) and the two SQL
# drivers of the repository cases.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite, libqt6sql6-odbc")
# The shared PostgreSQL repository is reached through psqlODBC.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "odbc-postgresql")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "unixodbc")
include(CPack)
