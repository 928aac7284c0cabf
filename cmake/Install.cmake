# What `make install` puts in place, and the pictures it ships, made at build time.
include(GNUInstallDirs)

set(QUOREVAN_APP_ID io.github.quorevan.quorevan)
# The day the version above was released; the metadata and the Debian changelog name it.
set(QUOREVAN_RELEASE_DATE 2026-12-24)
set(QUOREVAN_ICON_SIZES 16 32 48 64 128 256)

# The ship icon at each size, by the game's own image code: the same drawing as the window icon.
add_executable(quorevan-icons tools/icons/icons.cpp)
target_link_libraries(quorevan-icons PRIVATE quorevan_png quorevan_warnings)

set(share ${PROJECT_BINARY_DIR}/share)
set(pictures)
foreach(size IN LISTS QUOREVAN_ICON_SIZES)
  set(icon ${share}/icons/hicolor/${size}x${size}/apps/${QUOREVAN_APP_ID}.png)
  add_custom_command(OUTPUT ${icon}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${share}/icons/hicolor/${size}x${size}/apps
                     COMMAND quorevan-icons icon ${size} ${icon}
                     DEPENDS quorevan-icons
                     COMMENT "Drawing the ${size} px icon" VERBATIM)
  list(APPEND pictures ${icon})
endforeach()

# The store's screenshot: a short scripted game, snapped by the runner.
set(screenshot ${share}/screenshot.png)
add_custom_command(OUTPUT ${screenshot}
                   COMMAND quorevan-replay --frames 1000 --snap 1000:${share}/screenshot.pgm
                           ${PROJECT_SOURCE_DIR}/dist/screenshot.script
                   COMMAND quorevan-icons screen ${share}/screenshot.pgm ${screenshot}
                   DEPENDS quorevan-replay quorevan-icons ${PROJECT_SOURCE_DIR}/dist/screenshot.script
                   COMMENT "Snapping the screenshot" VERBATIM)
list(APPEND pictures ${screenshot})
add_custom_target(quorevan-pictures ALL DEPENDS ${pictures})

configure_file(dist/${QUOREVAN_APP_ID}.metainfo.xml.in ${share}/${QUOREVAN_APP_ID}.metainfo.xml @ONLY)
# The menu starts the program by its full path (/usr/games, where Debian puts games, is not on
# every user's PATH), so the entry is written at install time, for the prefix installed to.
install(CODE "
  set(quorevanBinDir \"${CMAKE_INSTALL_BINDIR}\")
  set(quorevanEntryIn \"${PROJECT_SOURCE_DIR}/dist/${QUOREVAN_APP_ID}.desktop.in\")
  set(quorevanEntry \"${share}/${QUOREVAN_APP_ID}.desktop\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/MenuEntry.cmake\")
")

# `make uninstall` takes away what the last install put in: its files, then the folders it
# had to make, when they are empty again. The folders are noted before anything is copied.
set(QUOREVAN_INSTALL_FOLDERS ${PROJECT_BINARY_DIR}/install_folders.txt)
set(installFolders ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man6 ${CMAKE_INSTALL_DATADIR}/applications
                   ${CMAKE_INSTALL_DATADIR}/metainfo ${CMAKE_INSTALL_DOCDIR})
foreach(size IN LISTS QUOREVAN_ICON_SIZES)
  list(APPEND installFolders ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(CODE "
  set(quorevanFolders \"${installFolders}\")
  set(quorevanList \"${QUOREVAN_INSTALL_FOLDERS}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/NoteFolders.cmake\")
")
foreach(size IN LISTS QUOREVAN_ICON_SIZES)
  install(FILES ${share}/icons/hicolor/${size}x${size}/apps/${QUOREVAN_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(TARGETS quorevan-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES dist/quorevan-replay.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
if(QUOREVAN_DESKTOP)
  install(TARGETS quorevan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES dist/quorevan.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${share}/${QUOREVAN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${share}/${QUOREVAN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
install(FILES README.md LICENSE ${screenshot} DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_custom_target(uninstall
                  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
                          -DFOLDERS=${QUOREVAN_INSTALL_FOLDERS} -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
                  COMMENT "Removing what the last install put in" VERBATIM)
