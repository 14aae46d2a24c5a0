# The Debian package, made by `cpack -G DEB` in a build folder; packaging/build_deb.sh makes the one
# that ships (hardened, stripped, the same byte for byte from one commit). docs/packaging.md says
# what is in it and how it is checked.
#
#   /usr/games/topkule                                    the program
#   /usr/share/topkule/fonts/DejaVuSans{,-Bold}.ttf       links to fonts-dejavu-core's fonts
#   /usr/share/applications/topkule.desktop               the menu entry
#   /usr/share/icons/hicolor/{48,64,128,256,512}/apps/    icons, and the scalable SVG
#   /usr/share/metainfo/dev.topkule.topkule.metainfo.xml  AppStream
#   /usr/share/man/man6/topkule.6.gz, /usr/share/doc/topkule/{copyright,changelog.gz}

set(TOPKULE_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS topkule RUNTIME DESTINATION games)
# Stripped as dh_strip does it: CPack's plain strip leaves the compiler's .comment and .note.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/topkule\" COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# The fonts are fonts-dejavu-core's (a dependency): links from where the program looks for them
# (PREFIX/share/topkule beside PREFIX/games) to where that package puts them, relative ones.
install(CODE "
  set(fonts \"\${CMAKE_INSTALL_PREFIX}/share/topkule/fonts\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${fonts}\")
  foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
    file(RELATIVE_PATH target \"\${fonts}\" /usr/share/fonts/truetype/dejavu/\${font})
    file(CREATE_LINK \"\${target}\" \"\$ENV{DESTDIR}\${fonts}/\${font}\" SYMBOLIC)
  endforeach()")

install(FILES ${TOPKULE_PACKAGING}/topkule.desktop DESTINATION share/applications)
install(FILES ${TOPKULE_PACKAGING}/dev.topkule.topkule.metainfo.xml DESTINATION share/metainfo)
install(FILES web/icon.svg DESTINATION share/icons/hicolor/scalable/apps RENAME topkule.svg)
foreach(size 48 64 128 256)
  install(FILES ${TOPKULE_PACKAGING}/icons/topkule-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME topkule.png)
endforeach()
install(FILES web/icon-512.png DESTINATION share/icons/hicolor/512x512/apps RENAME topkule.png)
install(FILES ${TOPKULE_PACKAGING}/copyright DESTINATION share/doc/topkule)

# The man page and the changelog compressed as Debian's tools do it: gzip -9, no name or time.
function(topkule_install_gzipped source destination)
  get_filename_component(name ${source} NAME)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}\")
    execute_process(COMMAND gzip -9 -n -c \"${source}\"
                    OUTPUT_FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}.gz\"
                    COMMAND_ERROR_IS_FATAL ANY)")
endfunction()
topkule_install_gzipped(${TOPKULE_PACKAGING}/topkule.6 share/man/man6)
topkule_install_gzipped(${TOPKULE_PACKAGING}/changelog share/doc/topkule)

# The changelog's latest entry is the package's version.
file(STRINGS ${TOPKULE_PACKAGING}/changelog TOPKULE_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT TOPKULE_CHANGELOG_TOP MATCHES "^topkule \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins '${TOPKULE_CHANGELOG_TOP}', not version ${PROJECT_VERSION}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME topkule)
set(CPACK_PACKAGE_CONTACT "Topkule Game Studio <debian@topkule.dev>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://topkule.dev/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade climb: steer a ball up a tower of blocks")
# The long description, under the summary: lines of at most 80 columns in the control file.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Hold left or right to roll the ball and tap jump to hop onto the next block of
a tower some 480 units high. Spikes and bombs cost a life and knock the ball
aside; coins, gold chests, extra lives and placeable blocks wait on the way.
Coins buy six ball skins in the store. The game needs an internet connection
and checks it on every screen.")
# Installed with DESTDIR, so that the install steps above see the prefix the files will have.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is opened at run time, so dpkg-shlibdeps cannot see it: named here, with the fonts and
# the certificates of the probe's HTTPS.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates, fonts-dejavu-core, libcurl4 | libcurl4t64")
include(CPack)
