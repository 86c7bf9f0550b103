# cmake -DORIGEN=a -DDESTINO=b -P CopiaSiFalta.cmake
# Copies a file only when the destination does not exist yet, so the
# settings a user changed survive every rebuild.
if(NOT EXISTS "${DESTINO}")
  configure_file("${ORIGEN}" "${DESTINO}" COPYONLY)
  file(CHMOD "${DESTINO}" PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
