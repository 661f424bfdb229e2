# The Debian package: `cpack -G DEB` in a configured and built tree makes
# kaldrex_<version>_<arch>.deb with the program, its manual page, its bash
# completion, and the copyright and changelog files Debian asks for.
# Included at the end of the top-level CMakeLists.txt. Its data files are in
# packaging/: the Debian changelog and the template of the copyright file,
# whose license text and copyright line come from LICENSE.

set(CPACK_PACKAGE_CONTACT "KALDREX developers <kaldrex-devel@lists.kaldrex.org>")
set(KALDREX_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(KALDREX_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)

install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/kaldrex.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kaldrex)

# The changelog's latest entry is the release being built.
file(READ ${KALDREX_PACKAGING_DIR}/changelog kaldrex_changelog LIMIT 256)
string(REGEX MATCH "^[^\n]*" kaldrex_changelog_top "${kaldrex_changelog}")
if(NOT kaldrex_changelog_top MATCHES "^kaldrex \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${kaldrex_changelog_top}'; "
                      "its latest entry must be for version ${PROJECT_VERSION}")
endif()

# copyright: the machine-readable form, with the text of LICENSE after its
# copyright line, each line indented and blank lines written as " .".
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE kaldrex_license_lines)
set(KALDREX_COPYRIGHT "")
set(KALDREX_LICENSE_TEXT "")
foreach(line IN LISTS kaldrex_license_lines)
  if(line MATCHES "^Copyright (.+)$")
    set(KALDREX_COPYRIGHT "${CMAKE_MATCH_1}")
  elseif(NOT KALDREX_COPYRIGHT STREQUAL "")
    if(line STREQUAL "")
      string(APPEND KALDREX_LICENSE_TEXT " .\n")
    else()
      string(APPEND KALDREX_LICENSE_TEXT " ${line}\n")
    endif()
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" KALDREX_LICENSE_TEXT "${KALDREX_LICENSE_TEXT}")
string(REGEX REPLACE "\n$" "" KALDREX_LICENSE_TEXT "${KALDREX_LICENSE_TEXT}")
configure_file(${KALDREX_PACKAGING_DIR}/copyright.in ${KALDREX_PACKAGING_OUT}/copyright @ONLY)

# The manual page and the changelog go in compressed as Debian wants them:
# gzip -9, and -n so that the same input gives the same bytes.
find_program(KALDREX_GZIP gzip REQUIRED)
set(kaldrex_gzipped "")
foreach(pair "${PROJECT_SOURCE_DIR}/kaldrex.1=kaldrex.1.gz"
             "${KALDREX_PACKAGING_DIR}/changelog=changelog.gz")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 name)
  add_custom_command(OUTPUT ${KALDREX_PACKAGING_OUT}/${name}
                     COMMAND ${KALDREX_GZIP} -9n -c ${source} > ${KALDREX_PACKAGING_OUT}/${name}
                     DEPENDS ${source} VERBATIM)
  list(APPEND kaldrex_gzipped ${KALDREX_PACKAGING_OUT}/${name})
endforeach()
add_custom_target(kaldrex_packaging_files ALL DEPENDS ${kaldrex_gzipped})
install(FILES ${KALDREX_PACKAGING_OUT}/kaldrex.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# A native package (the version has no Debian revision: it is the program's
# own), so its Debian changelog is changelog.gz, not changelog.Debian.gz.
install(FILES ${KALDREX_PACKAGING_OUT}/copyright ${KALDREX_PACKAGING_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A Release build installs the program stripped (cmake --install and the
# package alike), without the compiler's .comment and .note sections.
install(CODE "
  if(CMAKE_INSTALL_CONFIG_NAME STREQUAL \"Release\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:kaldrex>\"
                    RESULT_VARIABLE kaldrex_strip_result)
    if(NOT kaldrex_strip_result EQUAL 0)
      message(FATAL_ERROR \"strip failed on the installed kaldrex\")
    endif()
  endif()")

set(CPACK_PACKAGE_NAME kaldrex)
set(CPACK_PACKAGE_VENDOR "KALDREX developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue of the worksheet files (*.WK1) of a directory")
# One string: set() with several would make a list, its lines joined by ';'.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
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
  if(KALDREX_LIBURING_FOUND)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", liburing2")
  endif()
endif()
include(CPack)
