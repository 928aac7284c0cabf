# What a Windows build adds to the programs: the icon (drawn by the native quorevan-icons, named
# by QUOREVAN_ICON_TOOL), the version and the manifest as resources, the game without a console
# window; and the zip a player downloads (the `windows-zip` target).
enable_language(RC)
set(QUOREVAN_ICON_TOOL "" CACHE FILEPATH "The native quorevan-icons, which draws the Windows icon")

function(quorevan_windows_resources target description icon)
  set(QUOREVAN_RC_NAME ${target})
  set(QUOREVAN_RC_DESCRIPTION ${description})
  set(QUOREVAN_RC_MANIFEST ${PROJECT_SOURCE_DIR}/dist/windows/program.manifest)
  if(icon)
    set(QUOREVAN_RC_ICON "1 ICON \"${icon}\"")
  else()
    set(QUOREVAN_RC_ICON "")
  endif()
  set(rc ${PROJECT_BINARY_DIR}/windows/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/dist/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  if(icon)
    set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${icon})
  endif()
endfunction()

quorevan_windows_resources(quorevan-replay "QUOREVAN headless runner" "")

if(QUOREVAN_DESKTOP)
  if(NOT QUOREVAN_ICON_TOOL)
    message(FATAL_ERROR "the Windows game's icon is drawn by the native quorevan-icons: -DQUOREVAN_ICON_TOOL=PATH")
  endif()
  set(icon ${PROJECT_BINARY_DIR}/windows/quorevan.ico)
  add_custom_command(OUTPUT ${icon} COMMAND ${QUOREVAN_ICON_TOOL} ico ${icon} DEPENDS ${QUOREVAN_ICON_TOOL}
                     COMMENT "Drawing the Windows icon" VERBATIM)
  add_custom_target(quorevan-icon DEPENDS ${icon})
  add_dependencies(quorevan quorevan-icon)
  quorevan_windows_resources(quorevan "QUOREVAN" ${icon})
  # The game is a window: no console opens with it.
  set_target_properties(quorevan PROPERTIES WIN32_EXECUTABLE ON)

  # The zip: the two programs, the players' README and the licence, in a folder of its own.
  set(zip_folder ${PROJECT_BINARY_DIR}/windows/QUOREVAN)
  set(zip ${PROJECT_BINARY_DIR}/quorevan-windows-x64.zip)
  add_custom_command(OUTPUT ${zip}
                     COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_folder} ${zip}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_folder}
                     COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quorevan> $<TARGET_FILE:quorevan-replay> ${zip_folder}
                     COMMAND ${CMAKE_COMMAND} -DFROM=${PROJECT_SOURCE_DIR}/dist/windows/README.txt
                             -DTO=${zip_folder}/README.txt -P ${PROJECT_SOURCE_DIR}/cmake/CrLf.cmake
                     COMMAND ${CMAKE_COMMAND} -DFROM=${PROJECT_SOURCE_DIR}/LICENSE -DTO=${zip_folder}/LICENSE.txt
                             -P ${PROJECT_SOURCE_DIR}/cmake/CrLf.cmake
                     COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/windows zip -q -r -X ${zip} QUOREVAN
                     DEPENDS quorevan quorevan-replay ${PROJECT_SOURCE_DIR}/dist/windows/README.txt
                             ${PROJECT_SOURCE_DIR}/LICENSE
                     COMMENT "Packing quorevan-windows-x64.zip" VERBATIM)
  add_custom_target(windows-zip DEPENDS ${zip})
endif()

# The files room, the places and the calendar as Windows has them, checked under Wine by
# tests/windows (files_test.cpp): Windows' own calls, which the native tests never reach.
add_executable(quorevan-windows-test EXCLUDE_FROM_ALL tests/windows/files_test.cpp)
target_link_libraries(quorevan-windows-test PRIVATE quorevan_fame quorevan_settings quorevan_files quorevan_process
                                                    quorevan_warnings)
