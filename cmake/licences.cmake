# The licences of the libraries Sonvera links and ships, gathered into
# licences/ of the build tree: each library's Debian copyright file (the
# builds use Debian's source packages), the licence texts they name, and
# LIBRARIES.txt saying where each library's source is. The About box shows
# them (compiled in); the Debian package installs them in
# /usr/share/doc/sonvera/, the Windows zip and installer in licences\.
set(SONVERA_LICENCE_DIR ${CMAKE_BINARY_DIR}/licences)
set(copyrights
  qt6-base libqt6core6 qt6-svg libqt6svg6 ffmpeg libavcodec59 lame libmp3lame0
  taglib libtag1v5 libebur128 libebur128-1)
if(WIN32)
  # Only the Windows program carries these DLLs: zlib, and MinGW's C++ and thread runtimes.
  list(APPEND copyrights zlib libz-mingw-w64 gcc-runtime gcc-mingw-w64-base mingw-w64-runtime mingw-w64-common)
endif()
set(licence_files "")
while(copyrights)
  list(POP_FRONT copyrights name package)
  set(from /usr/share/doc/${package}/copyright)
  if(NOT EXISTS ${from})
    message(FATAL_ERROR "${from} is missing: install ${package} (scripts/deps.sh)")
  endif()
  configure_file(${from} ${SONVERA_LICENCE_DIR}/${name}.copyright.txt COPYONLY)
  list(APPEND licence_files ${name}.copyright.txt)
endwhile()
foreach(text GPL-2 GPL-3 LGPL-2 LGPL-2.1 LGPL-3 MPL-1.1)
  configure_file(/usr/share/common-licenses/${text} ${SONVERA_LICENCE_DIR}/${text}.txt COPYONLY)
  list(APPEND licence_files ${text}.txt)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/LIBRARIES.txt ${SONVERA_LICENCE_DIR}/LIBRARIES.txt COPYONLY)
list(PREPEND licence_files LIBRARIES.txt)

set(qrc "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/licences\">\n")
foreach(file IN LISTS licence_files)
  string(APPEND qrc "    <file>${file}</file>\n")
endforeach()
string(APPEND qrc "  </qresource>\n</RCC>\n")
file(CONFIGURE OUTPUT ${SONVERA_LICENCE_DIR}/licences.qrc CONTENT "${qrc}")
