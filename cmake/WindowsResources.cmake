# Version information and a manifest for lanterwick-annotate.exe: runs as the
# invoking user, names the Windows versions it knows, and may open files
# past 260 characters where the system allows it.
include_guard(GLOBAL)
enable_language(RC)

# 1.01 -> 1,1,0,0 (numeric parts, four of them)
string(REPLACE "." ";" parts "${PROJECT_VERSION}")
set(numbers)
foreach(i RANGE 3)
  list(LENGTH parts count)
  set(number 0)
  if(i LESS count)
    list(GET parts ${i} part)
    math(EXPR number "${part}")
  endif()
  list(APPEND numbers ${number})
endforeach()
string(REPLACE ";" "," LANTERWICK_VERSION_COMMAS "${numbers}")
string(REPLACE ";" "." LANTERWICK_VERSION_QUAD "${numbers}")

set(windows_dir ${PROJECT_SOURCE_DIR}/packaging/windows)
set(LANTERWICK_MANIFEST
    ${CMAKE_BINARY_DIR}/packaging/lanterwick-annotate.manifest)
configure_file(${windows_dir}/lanterwick-annotate.manifest
               ${LANTERWICK_MANIFEST} @ONLY)
configure_file(${windows_dir}/lanterwick-annotate.rc.in
               ${CMAKE_BINARY_DIR}/packaging/lanterwick-annotate.rc @ONLY)
target_sources(lanterwick-annotate
  PRIVATE ${CMAKE_BINARY_DIR}/packaging/lanterwick-annotate.rc)
