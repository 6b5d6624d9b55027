# Project helpers: every target of ours goes through these so that warnings,
# sanitizers and include paths are the same everywhere.

# GCC 12 reports false -Wrestrict on std::string at -O3 (a known compiler fault).
set(SORTIE_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND SORTIE_WARNINGS -Wno-restrict)
endif()

# Fuzzing instruments every library for coverage; clang's warnings are not gcc's, and the gcc
# build is the one that holds them at zero.
if(SORTIE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
  list(APPEND SORTIE_WARNINGS -Wno-error)
endif()

if(SORTIE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(sortie_target_defaults target)
  target_compile_options(${target} PRIVATE ${SORTIE_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# sortie_library(NAME SOURCES ... DEPS ...)
function(sortie_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  sortie_target_defaults(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# One precompiled header of GoogleTest and the standard library that every test target reuses:
# the tests are most of what `make test` compiles.
function(sortie_test_pch)
  if(TARGET sortie_test_pch)
    return()
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/sortie_test_pch.cpp "// precompiled header carrier\n")
  add_library(sortie_test_pch OBJECT ${CMAKE_BINARY_DIR}/sortie_test_pch.cpp)
  sortie_target_defaults(sortie_test_pch)
  target_link_libraries(sortie_test_pch PRIVATE sortie_glm GTest::gtest GTest::gmock)
  target_compile_definitions(sortie_test_pch PRIVATE SORTIE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                     SORTIE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_precompile_headers(sortie_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector>
                            <memory> <functional> <filesystem> <map> <sstream>)
endfunction()

# sortie_test(NAME SOURCES ... DEPS ...): a GoogleTest executable whose cases CTest discovers.
function(sortie_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  sortie_test_pch()
  add_executable(${name} ${ARG_SOURCES})
  sortie_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE SORTIE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             SORTIE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_precompile_headers(${name} REUSE_FROM sortie_test_pch)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# sortie_bench(NAME SOURCES ... DEPS ...): a Google Benchmark executable (run by `make bench`).
function(sortie_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  sortie_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE SORTIE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_property(GLOBAL APPEND PROPERTY SORTIE_BENCHMARKS ${name})
endfunction()

# Adds a subdirectory only when it has a CMakeLists.txt (modules arrive one by one).
# SORTIE_ONLY (a list of directory names) limits this to those: handy while other modules are
# half-written in the same tree.
function(sortie_subdirs)
  foreach(dir ${ARGN})
    if(SORTIE_ONLY AND NOT dir IN_LIST SORTIE_ONLY)
      continue()
    endif()
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# sortie_our_static_deps(OUT target): our own static libraries that `target` links, directly or
# through others (third-party and interface libraries left out).
function(sortie_our_static_deps out target)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${t} LINK_LIBRARIES)
    endif()
    get_target_property(ilinks ${t} INTERFACE_LINK_LIBRARIES)
    foreach(l IN LISTS links ilinks)
      if(l AND NOT l MATCHES "NOTFOUND$" AND NOT l MATCHES "^\\$<")
        list(APPEND todo ${l})
      endif()
    endforeach()
  endwhile()
  set(result "")
  foreach(t IN LISTS seen)
    get_target_property(type ${t} TYPE)
    get_target_property(imported ${t} IMPORTED)
    if(type STREQUAL "STATIC_LIBRARY" AND NOT imported AND NOT t STREQUAL target)
      list(APPEND result ${t})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
