# Where Debian's XScreenSaver looks: its display programs in /usr/libexec/xscreensaver, their
# descriptions for the settings program in /usr/share/xscreensaver/config, their manual pages in
# section 6. `cmake --install` and the Debian package built with CPack put the native program
# there, with the documents every Debian package carries.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix" FORCE)
endif()

install(TARGETS vedadazeraz RUNTIME DESTINATION libexec/xscreensaver)
install(FILES ${PROJECT_SOURCE_DIR}/x11/vedadazeraz.xml DESTINATION share/xscreensaver/config)

# The package is made here, not by a Debian source package: its own revision 1 of the version.
set(VZ_DEBIAN_VERSION ${PROJECT_VERSION}-1)
set(package_docs ${PROJECT_BINARY_DIR}/package-docs)
configure_file(${PROJECT_SOURCE_DIR}/x11/vedadazeraz.6.in ${package_docs}/vedadazeraz.6 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${package_docs}/changelog.Debian
               @ONLY)
# Compressed as Debian's policy asks: at most, without the name and time of the file.
foreach(file vedadazeraz.6 changelog.Debian)
  execute_process(COMMAND gzip -9nf ${file} WORKING_DIRECTORY ${package_docs}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${package_docs}/vedadazeraz.6.gz DESTINATION share/man/man6)
install(FILES ${package_docs}/changelog.Debian.gz ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
        DESTINATION share/doc/vedadazeraz)
# GNOME's autostart entry for the own idle start, an example only: nobody gets it unasked.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/examples/vedadazeraz.desktop
        DESTINATION share/doc/vedadazeraz/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vedadazeraz)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vedadazeraz developers <vedadazeraz@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "flight scene screen saver for XScreenSaver")
set(CPACK_PACKAGE_DESCRIPTION "Small propeller planes, clouds and one big plane fly over a
scrolling landscape of trees, with an optional MIDI tune. A display program
for XScreenSaver; on Wayland compositors with the wlr layer shell (sway,
Hyprland, KDE Plasma) it covers every output when an idle daemon such as
swayidle runs it with --wayland.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# The libraries the program links (X11's and libwayland-client0 among them), from
# dpkg-shlibdeps; the SoundFont it plays with besides.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xscreensaver")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "swayidle")
include(CPack)
