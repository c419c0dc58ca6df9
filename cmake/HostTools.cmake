# Programs that the build runs (code generators) must run on the build
# machine. A native build defines them as ordinary executables; a cross build
# builds them from this same source tree for the host, in host-tools/ of the
# build directory, so no emulator runs inside the build.
#
#   lanterwick_host_tool(NAME SOURCES file... [LIBRARIES target...])
#
# Custom commands then use NAME as usual (COMMAND NAME, DEPENDS NAME).
#
# LANTERWICK_HOST_BUILD names a native build of this same tree to take them
# from instead (the test command's release build), which saves building
# them again, one at a time.
include_guard(GLOBAL)

set(LANTERWICK_HOST_BUILD "" CACHE PATH
  "A cross build: a native build of this tree whose code generators it uses")
if(CMAKE_CROSSCOMPILING AND LANTERWICK_HOST_BUILD)
  if(NOT EXISTS ${LANTERWICK_HOST_BUILD}/CMakeCache.txt)
    message(FATAL_ERROR "LANTERWICK_HOST_BUILD: no build in "
                        "${LANTERWICK_HOST_BUILD}")
  endif()
  set(LANTERWICK_HOST_TOOLS_DIR ${LANTERWICK_HOST_BUILD})
elseif(CMAKE_CROSSCOMPILING)
  set(LANTERWICK_HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
  message(STATUS "Configuring the host tools in ${LANTERWICK_HOST_TOOLS_DIR}")
  # Without the cross toolchain: CMake hands its compilers to child
  # processes in CC and CXX.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=CMAKE_TOOLCHAIN_FILE
            --unset=CC --unset=CXX
            ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR}
            -B ${LANTERWICK_HOST_TOOLS_DIR} -G ${CMAKE_GENERATOR}
            -DCMAKE_BUILD_TYPE=Release -DLANTERWICK_BUILD_APP=OFF
            -DLANTERWICK_BUILD_TESTS=OFF
    OUTPUT_VARIABLE host_log ERROR_VARIABLE host_log
    RESULT_VARIABLE host_result)
  if(NOT host_result EQUAL 0)
    message(FATAL_ERROR "Configuring the host tools failed:\n${host_log}")
  endif()
endif()

function(lanterwick_host_tool name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  if(NOT CMAKE_CROSSCOMPILING)
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
    return()
  endif()
  # Not LANTERWICK_HOST_TOOLS_DIR: a tool may be defined in any folder, and
  # the variable lives only in the one that included this file first.
  set(host_dir ${CMAKE_BINARY_DIR}/host-tools)
  if(LANTERWICK_HOST_BUILD)
    set(host_dir ${LANTERWICK_HOST_BUILD})
  endif()
  file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  set(location ${host_dir}/${rel}/${name})
  # Always run: the host build itself knows what is out of date.
  add_custom_target(${name}_for_host
    COMMAND ${CMAKE_COMMAND} --build ${host_dir} --target ${name}
    BYPRODUCTS ${location}
    COMMENT "Building ${name} for the build machine"
    VERBATIM)
  # One host build at a time: two at once in the same folder would race
  # on the libraries they share.
  get_property(previous GLOBAL PROPERTY LANTERWICK_LAST_HOST_TOOL)
  if(previous)
    add_dependencies(${name}_for_host ${previous}_for_host)
  endif()
  set_property(GLOBAL PROPERTY LANTERWICK_LAST_HOST_TOOL ${name})
  add_executable(${name} IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${location})
  add_dependencies(${name} ${name}_for_host)
endfunction()
