# What the Debian package carries beyond the programs (metainfo, man page,
# documents) and the CPack settings:
#   cmake --build build && cpack --config build/CPackConfig.cmake
# gives build/lanterwick_<version>_amd64.deb.
include_guard(GLOBAL)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsResources.cmake)
  return()
endif()

set(LANTERWICK_LICENSE "MIT"
    CACHE STRING "Lanterwick's licence (SPDX), for the package and its metadata")
set(LANTERWICK_RELEASE_DATE "2026-12-16")
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/lanterwick)

if(LANTERWICK_BUILD_APP)
  configure_file(${packaging_dir}/lanterwick.metainfo.xml.in
                 ${CMAKE_BINARY_DIR}/packaging/example.ombrelin.Lanterwick.metainfo.xml
                 @ONLY)
  install(FILES
          ${CMAKE_BINARY_DIR}/packaging/example.ombrelin.Lanterwick.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # Debian wants man pages compressed.
  set(window_man ${CMAKE_BINARY_DIR}/packaging/lanterwick.1.gz)
  add_custom_command(
    OUTPUT ${window_man}
    COMMAND gzip -9nc ${packaging_dir}/lanterwick.1 > ${window_man}
    DEPENDS ${packaging_dir}/lanterwick.1
    COMMENT "Compressing the man page of lanterwick")
  add_custom_target(lanterwick_window_man ALL DEPENDS ${window_man})
  install(FILES ${window_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The man page is made from --help and --version, so it always lists the
# options the program has.
find_program(LANTERWICK_HELP2MAN help2man)
if(LANTERWICK_HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
  set(man ${CMAKE_BINARY_DIR}/packaging/lanterwick-annotate.1)
  add_custom_command(
    OUTPUT ${man}.gz
    COMMAND ${CMAKE_COMMAND} -E env
            "PATH=$<TARGET_FILE_DIR:lanterwick-annotate>:$ENV{PATH}"
            ASAN_OPTIONS=detect_leaks=0
            # UTF-8, or help2man writes the help's Chinese as question marks.
            ${LANTERWICK_HELP2MAN} --locale=C.UTF-8 --no-info --section=1
            "--name=annotate Chinese text with pinyin"
            --include=${packaging_dir}/lanterwick-annotate.h2m
            --output=${man} lanterwick-annotate
    COMMAND gzip -9nf ${man}
    DEPENDS lanterwick-annotate ${packaging_dir}/lanterwick-annotate.h2m
    COMMENT "Writing the man page of lanterwick-annotate"
    VERBATIM)
  add_custom_target(lanterwick_man ALL DEPENDS ${man}.gz)
  install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
elseif(NOT CMAKE_CROSSCOMPILING)
  message(STATUS "help2man not found: no man page (Debian package help2man)")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${doc_dir})
# The carried data's sources, their notices and licence texts.
if(EXISTS ${PROJECT_SOURCE_DIR}/THIRD_PARTY.md)
  install(FILES ${PROJECT_SOURCE_DIR}/THIRD_PARTY.md DESTINATION ${doc_dir})
endif()
if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/licenses)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/licenses DESTINATION ${doc_dir})
endif()
configure_file(${packaging_dir}/copyright.in
               ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lanterwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ombrelin")
set(CPACK_PACKAGE_CONTACT "Ombrelin <lanterwick@ombrelin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "annotate Chinese text with pinyin")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop tool and a command-line annotator that write the pinyin\n"
    "readings of Chinese text: for every line, one line of readings with tone\n"
    "marks, a group per character, then the line itself. Characters with\n"
    "several readings show all of them, to be settled by hand with the\n"
    "window's touch-up tools.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://ombrelin.example/")
# Libraries from what the programs link; the rest by name: the Qt platform
# plugins, and a font with the CJK characters the window shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(LANTERWICK_BUILD_APP)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "qt6-qpa-plugins, fonts-noto-cjk | fonts-wqy-microhei")
endif()

include(CPack)
