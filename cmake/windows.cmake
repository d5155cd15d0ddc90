# The Windows program folder and its installer (included from install.cmake).
# A cross build has no windeployqt: the DLLs the programs load (Qt, FFmpeg,
# LAME, TagLib, the MinGW runtime) are found by reading the programs' imports,
# and Qt's plugins are laid out beside them by name.
if(SONVERA_DLL_DIRS)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${CMAKE_OBJDUMP})
  # The resolver looks for an import by its lower-case name (Windows' file
  # names ignore case; this file system does not), and installs it so: it
  # finds a lower-case copy of Qt6Core.dll, which gets its own name back once
  # installed.
  set(lowercase ${CMAKE_BINARY_DIR}/dlls-by-lowercase-name)
  set(renamed "")
  foreach(dir IN LISTS SONVERA_DLL_DIRS)
    file(GLOB dlls ${dir}/*.dll)
    foreach(dll IN LISTS dlls)
      get_filename_component(name ${dll} NAME)
      string(TOLOWER ${name} lower)
      if(NOT name STREQUAL lower AND NOT name IN_LIST renamed)
        configure_file(${dll} ${lowercase}/${lower} COPYONLY)
        list(APPEND renamed ${name})
      endif()
    endforeach()
  endforeach()
  # Only our libraries travel; Windows' own DLLs are on every machine.
  install(RUNTIME_DEPENDENCY_SET sonvera_dlls DESTINATION .
    DIRECTORIES ${SONVERA_DLL_DIRS} ${lowercase}
    PRE_INCLUDE_REGEXES "^[Qq][Tt]6" "^lib" "^av" "^sw" "^zlib"
    PRE_EXCLUDE_REGEXES ".*")
  foreach(plugin platforms/qwindows.dll styles/qwindowsvistastyle.dll
                 imageformats/qsvg.dll iconengines/qsvgicon.dll)
    get_filename_component(dir ${plugin} DIRECTORY)
    install(FILES ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/${plugin} DESTINATION ${dir})
  endforeach()
  install(CODE "
    foreach(name ${renamed})
      string(TOLOWER \${name} lower)
      set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
      if(EXISTS \"\${dir}/\${lower}\")
        file(RENAME \"\${dir}/\${lower}\" \"\${dir}/\${name}\")
      endif()
    endforeach()")
  # CPack strips the programs; the DLLs it only copies.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      file(GLOB_RECURSE dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
      foreach(dll IN LISTS dlls)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\" RESULT_VARIABLE failed)
        if(failed)
          message(FATAL_ERROR \"cannot strip \${dll}\")
        endif()
      endforeach()
    endif()")
endif()

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_FILE_NAME Sonvera-${PROJECT_VERSION}-win64)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-windows.cmake)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Sonvera)
set(CPACK_PACKAGE_EXECUTABLES sonvera Sonvera)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME Sonvera)
set(CPACK_NSIS_DISPLAY_NAME Sonvera)
set(CPACK_NSIS_INSTALLED_ICON_NAME sonvera.exe)
if(SONVERA_HOME_PAGE)
  set(CPACK_NSIS_URL_INFO_ABOUT "${SONVERA_HOME_PAGE}")
endif()
set(CPACK_NSIS_CONTACT "${SONVERA_SUPPORT_MAIL}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer for the 64-bit program (it also runs under wine64 alone).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
if(SONVERA_WINDOWS_ICON)
  set(CPACK_NSIS_MUI_ICON ${SONVERA_WINDOWS_ICON})
  set(CPACK_NSIS_MUI_UNIICON ${SONVERA_WINDOWS_ICON})
endif()
# Nothing to accept: no licence page.
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
include(CPack)
