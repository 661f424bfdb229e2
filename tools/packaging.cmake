# The Debian package: `cpack -G DEB` in a configured and built tree makes
# kaldrex_<version>_<arch>.deb with the program, its manual page and its bash
# completion. Included at the end of the top-level CMakeLists.txt.

install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/kaldrex.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kaldrex)

# A Release build installs the program stripped (cmake --install and the package alike).
install(CODE "
  if(CMAKE_INSTALL_CONFIG_NAME STREQUAL \"Release\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:kaldrex>\"
                    RESULT_VARIABLE kaldrex_strip_result)
    if(NOT kaldrex_strip_result EQUAL 0)
      message(FATAL_ERROR \"strip failed on the installed kaldrex\")
    endif()
  endif()")

set(CPACK_PACKAGE_NAME kaldrex)
set(CPACK_PACKAGE_VENDOR "The Kaldrex Team")
set(CPACK_PACKAGE_CONTACT "The Kaldrex Team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue of the worksheet files (*.WK1) of a directory")
set(CPACK_PACKAGE_DESCRIPTION
    "KALDREX keeps a catalogue of the worksheet files of one directory in its file\n"
    "List123.Txt: name, date, size and a description taken from the first label\n"
    "of each worksheet. It shows the catalogue on an 80x25 text screen, updates\n"
    "it incrementally or completely, prints it, and does the same from scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(KALDREX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KALDREX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libncursesw6, libtinfo6, libstdc++6, libgcc-s1")
endif()
include(CPack)
