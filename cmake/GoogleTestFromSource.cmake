# GoogleTest built from Debian's googletest sources, for targets without a
# prebuilt one (the mingw-w64 cross build). Gives the same GTest:: targets as
# find_package(GTest).
include_guard(GLOBAL)

set(LANTERWICK_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest sources (Debian package googletest)")
if(NOT EXISTS ${LANTERWICK_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${LANTERWICK_GOOGLETEST_SOURCE}"
                      " (install the Debian package googletest)")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${LANTERWICK_GOOGLETEST_SOURCE}
                 ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Third-party code: not held to this project's warnings.
foreach(target gtest gtest_main gmock gmock_main)
  set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS -w)
endforeach()
