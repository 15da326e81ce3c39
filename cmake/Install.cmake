# What an install puts where, and the Debian package CPack makes from the
# same install.
#
#   bin/brexovant                                 the program
#   lib/brexovant/modules/libbrexovant_*.so       its modules (publishing, speech, sound
#                                                 playback), found beside its bin/
#   share/brexovant/                              its shipped files (Resources/); the
#                                                 program finds them beside its bin/
#   share/applications/brexovant.desktop          the menu entry
#   share/icons/hicolor/scalable/apps/brexovant.svg
#   share/icons/hicolor/<size>/apps/brexovant.png the program's icon, drawn once
#                                                 and made at each size by the build
#   share/metainfo/<id>.metainfo.xml              what software centres show
#   share/man/man1/brexovant.1.gz                 the manual page
#   share/doc/brexovant/copyright                 who holds what, what is granted
#   share/doc/brexovant/changelog.Debian.gz       the version history
#   share/lintian/overrides/brexovant             what lintian passes over, and why
#
# Files and folders are readable by every user whatever the umask of the
# one who installs or packages.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS brexovant RUNTIME DESTINATION bin)
if(BREXOVANT_MODULES)
  install(TARGETS ${BREXOVANT_MODULES} LIBRARY DESTINATION lib/brexovant/modules)
endif()
# The sounds are made by the build into Resources/: an install from a build
# that has not made them stops rather than leave the announcer silent.
install(CODE "
  set(sounds \"${SOUND_FILES}\")
  foreach(sound IN LISTS sounds)
    if(NOT EXISTS \"\${sound}\")
      message(FATAL_ERROR \"\${sound} is missing: build everything (the sounds are made by the build) before installing\")
    endif()
  endforeach()")
install(DIRECTORY Resources/ DESTINATION share/brexovant)

# The desktop: the entry's StartupWMClass is the window class main() gives
# the program's windows (its application name, "brexovant").
set(BREXOVANT_APPSTREAM_ID example.brexovant.brexovant)
install(FILES dist/brexovant.desktop DESTINATION share/applications)
# The program's icon is drawn once (dist/brexovant.svg, the motif of the
# window's own Icons/128.png); the build makes it at the sizes menus, panels
# and software centres ask for (rsvg-convert, package librsvg2-bin), and an
# icon theme takes each only in the folder of its real size.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(BREXOVANT_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icons)
foreach(size IN LISTS BREXOVANT_ICON_SIZES)
  set(icon ${CMAKE_BINARY_DIR}/dist/icons/${size}x${size}/brexovant.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${icon} ${CMAKE_SOURCE_DIR}/dist/brexovant.svg
    DEPENDS ${CMAKE_SOURCE_DIR}/dist/brexovant.svg
    VERBATIM)
  list(APPEND icons ${icon})
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(brexovant_icons ALL DEPENDS ${icons})
install(FILES dist/brexovant.svg DESTINATION share/icons/hicolor/scalable/apps)
configure_file(dist/${BREXOVANT_APPSTREAM_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/dist/${BREXOVANT_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dist/${BREXOVANT_APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo)
# The manual page, compressed as Debian keeps them (no name or time in the
# gzip header, so the same page gives the same bytes).
configure_file(dist/brexovant.1.in ${CMAKE_BINARY_DIR}/dist/brexovant.1 @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/dist/brexovant.1.gz
  COMMAND gzip -9 -n -k -f brexovant.1
  DEPENDS ${CMAKE_BINARY_DIR}/dist/brexovant.1
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/dist
  VERBATIM)
add_custom_target(brexovant_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/dist/brexovant.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/dist/brexovant.1.gz DESTINATION share/man/man1)
# The copyright file and the version history, as Debian keeps them (the
# history compressed as the manual page is).
install(FILES dist/copyright DESTINATION share/doc/brexovant)
configure_file(dist/changelog ${CMAKE_BINARY_DIR}/dist/changelog.Debian COPYONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/dist/changelog.Debian.gz
  COMMAND gzip -9 -n -k -f changelog.Debian
  DEPENDS ${CMAKE_BINARY_DIR}/dist/changelog.Debian
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/dist
  VERBATIM)
add_custom_target(brexovant_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/dist/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/dist/changelog.Debian.gz DESTINATION share/doc/brexovant)
# What lintian is told to pass over, each with its reason.
install(FILES dist/brexovant.lintian-overrides DESTINATION share/lintian/overrides RENAME brexovant)

# ---------------------------------------------------------------- package
# cpack -G DEB in the build folder: brexovant_<version>-<revision>_amd64.deb
# (the revision from the version history's newest entry), installed under
# /usr, its run-time dependencies read from the binary by dpkg-shlibdeps
# (package dpkg-dev), beside what the program starts or asks for by name.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brexovant)
set(CPACK_PACKAGE_VENDOR Brexovant)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Race management and lap timing for slot-car clubs")
set(CPACK_PACKAGE_DESCRIPTION [=[
A race director runs club races, practice and championships from one desktop
program beside a track of up to eight lanes. A lap timer on a serial port
reports every car passing a lane sensor; Brexovant turns that into laps, lap
times, positions and results, switches lane power, runs the race clock, keeps
the entry list, records and history, and shows it all live. Without a lap
timer it runs on its built-in simulator.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${BREXOVANT_PACKAGE_REVISION})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${BREXOVANT_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Brexovant support <${BREXOVANT_SUPPORT_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Liberation Sans stands in for the windows' Arial; xdg-open opens the help
# pages, result pages and files the program hands to the desktop.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, xdg-utils")
include(CPack)
