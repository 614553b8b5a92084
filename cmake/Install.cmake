# What `cmake --install` puts where, in the layout of GNUInstallDirs, and the
# files that are generated for it: manual pages, the desktop files, the
# Debian changelog.
include(GNUInstallDirs)

set(dorventa_data ${PROJECT_SOURCE_DIR}/data)
set(dorventa_generated ${PROJECT_BINARY_DIR}/data)
set(dorventa_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/dorventa)
set(dorventa_app_id org.example.dorventa)

# Directories that installing creates get the usual rwxr-xr-x, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

find_program(DORVENTA_GZIP gzip REQUIRED)

# Compresses `input` to `output` (.gz) reproducibly: best compression, no name
# and no time stamp in the header.
function(dorventa_gzip input output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${DORVENTA_GZIP} -9 -n -c ${input} > ${output}
    DEPENDS ${input}
    COMMENT "Compressing ${output}"
    VERBATIM)
endfunction()

set(dorventa_man_pages dorventa-cli dorventa-tui)
if(DORVENTA_BUILD_GUI)
  list(APPEND dorventa_man_pages dorventa)
endif()
set(dorventa_compressed)
foreach(page IN LISTS dorventa_man_pages)
  configure_file(${dorventa_data}/man/${page}.1.in ${dorventa_generated}/man/${page}.1 @ONLY)
  dorventa_gzip(${dorventa_generated}/man/${page}.1 ${dorventa_generated}/man/${page}.1.gz)
  list(APPEND dorventa_compressed ${dorventa_generated}/man/${page}.1.gz)
  install(FILES ${dorventa_generated}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

configure_file(${dorventa_data}/debian/changelog.in ${dorventa_generated}/changelog @ONLY)
dorventa_gzip(${dorventa_generated}/changelog ${dorventa_generated}/changelog.gz)
list(APPEND dorventa_compressed ${dorventa_generated}/changelog.gz)
add_custom_target(dorventa_install_data ALL DEPENDS ${dorventa_compressed})

install(FILES ${dorventa_data}/completion/dorventa-cli ${dorventa_data}/completion/dorventa-tui
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${dorventa_generated}/changelog.gz
        DESTINATION ${dorventa_doc_dir})
install(FILES ${dorventa_data}/debian/copyright DESTINATION ${dorventa_doc_dir})

if(DORVENTA_BUILD_GUI)
  configure_file(${dorventa_data}/${dorventa_app_id}.metainfo.xml.in
                 ${dorventa_generated}/${dorventa_app_id}.metainfo.xml @ONLY)
  install(FILES ${dorventa_data}/${dorventa_app_id}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${dorventa_generated}/${dorventa_app_id}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${dorventa_data}/icons/dorventa.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${dorventa_data}/icons/dorventa-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME dorventa.png)
  endforeach()
endif()
