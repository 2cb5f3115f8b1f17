# Where Debian's XScreenSaver looks: its display programs in /usr/libexec/xscreensaver, their
# descriptions for the settings program in /usr/share/xscreensaver/config. `cmake --install`
# and the Debian package built with CPack put the native program there.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix" FORCE)
endif()

install(TARGETS vedadazeraz RUNTIME DESTINATION libexec/xscreensaver)
install(FILES ${PROJECT_SOURCE_DIR}/x11/vedadazeraz.xml DESTINATION share/xscreensaver/config)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vedadazeraz)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vedadazeraz developers <vedadazeraz@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "flight scene screen saver for XScreenSaver")
set(CPACK_PACKAGE_DESCRIPTION "Small propeller planes, clouds and one big plane fly over a \
scrolling landscape of trees, with an optional MIDI tune. A display program for XScreenSaver.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# The libraries the program links, from dpkg-shlibdeps; the SoundFont it plays with besides.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xscreensaver")
include(CPack)
