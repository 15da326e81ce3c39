# What an install puts where, and the Debian package CPack makes from the
# same install.
#
#   bin/brexovant                                 the program
#   lib/brexovant/libbrexovant_*.so               its modules (publishing, speech, sound
#                                                 playback), found beside its bin/
#   share/brexovant/                              its shipped files (Resources/); the
#                                                 program finds them beside its bin/
#   share/applications/brexovant.desktop          the menu entry
#   share/icons/hicolor/64x64/apps/brexovant.png  the program's icon, at its own size
#   share/metainfo/<id>.metainfo.xml              what software centres show
#   share/man/man1/brexovant.1.gz                 the manual page
#
# Files and folders are readable by every user whatever the umask of the
# one who installs or packages.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS brexovant RUNTIME DESTINATION bin)
if(BREXOVANT_MODULES)
  install(TARGETS ${BREXOVANT_MODULES} LIBRARY DESTINATION lib/brexovant)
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
# The program's icon (Icons/128.png) is 64x64; an icon theme takes an icon
# only in the folder of its real size, and no other size is shipped.
install(FILES Resources/Icons/128.png DESTINATION share/icons/hicolor/64x64/apps RENAME brexovant.png)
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

# ---------------------------------------------------------------- package
# cpack -G DEB in the build folder: brexovant_<version>_amd64.deb, installed
# under /usr, its run-time dependencies read from the binary by
# dpkg-shlibdeps (package dpkg-dev), beside what the program starts or
# asks for by name.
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
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Brexovant support <${BREXOVANT_SUPPORT_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Liberation Sans stands in for the windows' Arial; xdg-open opens the help
# pages, result pages and files the program hands to the desktop.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, xdg-utils")
include(CPack)
