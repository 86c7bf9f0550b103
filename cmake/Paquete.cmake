# The Debian package (CPack's DEB generator): what `cmake --install` puts
# under /usr and how CPack wraps it. scripts/paquete builds it; the test
# "paquete" builds, validates and tries it.
include(GNUInstallDirs)

set(VIRKO_PAQUETE ${CMAKE_SOURCE_DIR}/resources/paquete)
set(VIRKO_ID example.saludgro.virko)
set(VIRKO_GENERADOS ${CMAKE_BINARY_DIR}/paquete)
set(VIRKO_TAMANIOS_ICONO 16 22 24 32 48 64 128 256)

# The PNG sizes of the icon come from the SVG, and the manual pages and the
# changelog are compressed as Debian wants them (gzip -9n: no name or time).
add_executable(virko-iconopng resources/paquete/iconopng.cpp)
target_link_libraries(virko-iconopng PRIVATE virko_comun Qt6::Gui Qt6::Svg)
set(iconos_png)
foreach(lado ${VIRKO_TAMANIOS_ICONO})
  list(APPEND iconos_png ${VIRKO_GENERADOS}/iconos/${lado}x${lado}/apps/virko.png)
endforeach()
add_custom_command(OUTPUT ${iconos_png}
  COMMAND virko-iconopng ${CMAKE_SOURCE_DIR}/resources/iconos/logo.svg
          ${VIRKO_GENERADOS}/iconos ${VIRKO_TAMANIOS_ICONO}
  DEPENDS virko-iconopng ${CMAKE_SOURCE_DIR}/resources/iconos/logo.svg
  COMMENT "Iconos PNG del paquete")
set(comprimidos)
foreach(archivo virko.1 virko-cli.1 virko-creabd.1 changelog)
  add_custom_command(OUTPUT ${VIRKO_GENERADOS}/${archivo}.gz
    COMMAND gzip -9nc ${VIRKO_PAQUETE}/${archivo} > ${VIRKO_GENERADOS}/${archivo}.gz
    DEPENDS ${VIRKO_PAQUETE}/${archivo}
    VERBATIM)
  list(APPEND comprimidos ${VIRKO_GENERADOS}/${archivo}.gz)
endforeach()
add_custom_target(paquete_recursos ALL DEPENDS ${iconos_png} ${comprimidos})

# The programs find their package folder as ../share/virko beside their
# own, and only then keep the user's data in ~/.local/share/virko.
install(TARGETS virko virko-cli virko-creabd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES resources/virko.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/virko)
install(FILES db/catjur.csv db/catmeses.csv db/catclues.csv
        DESTINATION ${CMAKE_INSTALL_DATADIR}/virko/catalogos)
install(FILES ${VIRKO_PAQUETE}/${VIRKO_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VIRKO_PAQUETE}/${VIRKO_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/iconos/logo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME virko.svg)
foreach(lado ${VIRKO_TAMANIOS_ICONO})
  install(FILES ${VIRKO_GENERADOS}/iconos/${lado}x${lado}/apps/virko.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${lado}x${lado}/apps)
endforeach()
install(FILES ${VIRKO_GENERADOS}/virko.1.gz ${VIRKO_GENERADOS}/virko-cli.1.gz
              ${VIRKO_GENERADOS}/virko-creabd.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VIRKO_PAQUETE}/copyright ${VIRKO_GENERADOS}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/virko)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME virko)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT
    "Departamento de Sistemas de Información en Salud <sistemas@saludgro.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "captura de vacunación y archivos de carga de SINBA")
set(CPACK_PACKAGE_DESCRIPTION
    "Aplicación de escritorio del programa de vacunación de los servicios estatales
de salud: captura por establecimiento (CLUES) y mes las dosis aplicadas de
biológicos e influenza, genera el archivo de carga de SINBA, exporta libros
de Excel, importa archivos CSV de SINBA y respalda la base de datos Firebird
(modo embebido, o un servidor Firebird 3 de la oficina).
.
Cada usuario guarda sus datos en ~/.local/share/virko, que la primera
ejecución crea con la base de ejemplo; quitar el paquete no los borra.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://virko.saludgro.example/)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Libraries the programs link come from the binaries (dpkg-shlibdeps); the
# plugins they load at run time and never link are named here: the QIBASE
# driver, Firebird's embedded engine, the SVG icon engine of the ribbon and
# Qt's Spanish texts. The platform plugins (xcb, offscreen) are in
# libqt6gui6, which dpkg-shlibdeps finds.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-ibase, firebird3.0-server-core, libqt6svg6, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
