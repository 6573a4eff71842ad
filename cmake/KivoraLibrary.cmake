# One library per folder: include/<name>/ and src/ in subject folders, tests/*_test.cpp.
# Sources and tests are found by glob so that adding a module needs no edit here.

function(kvr_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
  # GCC 12 at -O3 reports overlapping copies inside std::string's own code for "x" + text,
  # a known fault of its -Wrestrict, not of ours. Optimised, it also follows an inlined
  # destructor into the inactive member of a union (SmallList's heap pointer, read only when
  # the list is on the heap) and calls it maybe uninitialised; later releases do not.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-maybe-uninitialized)
  endif()
  if(KVR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kvr_library(<target> [DEPS <targets>...] [TEST_DEPS <targets>...] [EXCLUDE <sources>...])
# EXCLUDE leaves out sources (relative to src/) that a smaller library of the folder builds.
function(kvr_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/src/${excluded})
  endforeach()
  add_library(${target} STATIC ${sources})
  # A program's library has no include/: its headers sit beside their sources, and what builds
  # on it (its main, tests and benchmarks) includes them by their path under src/.
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                         PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  else()
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  endif()
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  kvr_warnings(${target})
  set_property(GLOBAL APPEND PROPERTY KVR_LIBRARIES ${target})

  if(KVR_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
    if(tests)
      add_executable(${target}_tests ${tests})
      target_include_directories(${target}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                                         ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_TEST_DEPS}
                            kvr_testsupport GTest::gmock GTest::gtest_main)
      kvr_warnings(${target}_tests)
      gtest_discover_tests(${target}_tests DISCOVERY_TIMEOUT 60
                           PROPERTIES ENVIRONMENT "KVR_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    endif()
  endif()
endfunction()
