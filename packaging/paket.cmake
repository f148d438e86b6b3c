# The Debian package (scripts/paket): the same install as cmake --install, below /usr. Its
# dependencies come from the shared libraries (dpkg-shlibdeps), plus the fonts the pages name
# and Qt's German texts, which no library pulls in.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME melvorad)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Installed with DESTDIR, so the install script writes /usr, not the staging directory, into
# the menu entry, the autostart entry and the service.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/paket)
# The maintainer field needs an address; without the author's mail (MELVORAD_MAIL) it is one of
# the reserved top-level domain .invalid, which goes nowhere.
if(MELVORAD_MAIL)
    set(betreuer "Melvorad <${MELVORAD_MAIL}>")
else()
    set(betreuer "Melvorad <melvorad@wache.invalid>")
endif()
set(MELVORAD_BETREUER "${betreuer}" CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${MELVORAD_BETREUER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups")
# The synopsis, then the long description (CPack indents it and turns the empty line into " .").
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "alarm receiver for the PC of a volunteer fire station")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Melvorad runs unattended on the PC of a volunteer fire station. It receives
every dispatch telegram of the control centre on a serial line, sends the
keyword's code to an output device on a second serial line, looks up the
station's notes for keyword and street, fetches a map, prints an A4 alarm
page on every configured printer and shows it on screen. The user interface
and the handbook are German.

The package holds the program, the check tool melvorad-pruefen, the
control-centre simulator melvorad-leitstelle, a menu entry, an autostart
entry, a systemd user service with a watchdog and sample tables.")

# What Debian asks of every package in /usr/share/doc: the copyright and a compressed
# changelog (without a time stamp in the gzip header).
configure_file(debian/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    COMMAND gzip -9nkf ${CMAKE_CURRENT_BINARY_DIR}/changelog
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog)
add_custom_target(paketchangelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
