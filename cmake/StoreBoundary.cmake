# Checks that the store keeps its SQLite layer to itself; CTest runs both checks:
#
#   cmake -DSOURCE_DIR=<project> -DCHECK=headers -P cmake/StoreBoundary.cmake
#     fails when a public header of store/include names sqlite3, the connection (`sqlite::`,
#     `Connection`) or a `db()` accessor;
#   cmake -DSOURCE_DIR=<project> -DCHECK=includes -P cmake/StoreBoundary.cmake
#     fails when a file of app/ or migrate/ includes a header private to the store: one under
#     store/src (by that path or by its name there, such as "db/sqlite.hpp"), or a kvr_store/
#     name that store/include does not hold; or when a file outside their tests/ includes the
#     tests' door to the connection (kvr_store_testing/).

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT CHECK)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<project> -DCHECK=headers|includes -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

set(found "")

if(CHECK STREQUAL "headers")
  file(GLOB_RECURSE headers RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/store/include/*")
  foreach(header IN LISTS headers)
    file(STRINGS "${SOURCE_DIR}/${header}" lines REGEX "sqlite3|sqlite::|Connection|[^A-Za-z0-9_]db\\(\\)")
    if(lines)
      list(GET lines 0 first)
      string(STRIP "${first}" first)
      list(APPEND found "${header}: names the connection (${first})")
    endif()
  endforeach()
elseif(CHECK STREQUAL "includes")
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/app/*.cpp" "${SOURCE_DIR}/app/*.hpp"
       "${SOURCE_DIR}/migrate/*.cpp" "${SOURCE_DIR}/migrate/*.hpp")
  list(FILTER sources EXCLUDE REGEX "node_modules/")
  foreach(source IN LISTS sources)
    string(REGEX MATCH "^[a-z]+" library "${source}")
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "include[ \t]*[<\"]([^>\"]+)[>\"]")
        continue()
      endif()
      set(included "${CMAKE_MATCH_1}")
      if(included MATCHES "(^|/)store/src/")
        list(APPEND found "${source}: includes ${included}")
      elseif(included MATCHES "^kvr_store_testing/")
        if(NOT source MATCHES "^${library}/tests/")
          list(APPEND found "${source}: includes ${included}, which only tests may")
        endif()
      elseif(included MATCHES "^kvr_store/")
        if(NOT EXISTS "${SOURCE_DIR}/store/include/${included}")
          list(APPEND found "${source}: includes ${included}, which is not a public header")
        endif()
      elseif(EXISTS "${SOURCE_DIR}/store/src/${included}"
             AND NOT EXISTS "${SOURCE_DIR}/${library}/src/${included}")
        list(APPEND found "${source}: includes ${included}, which is private to the store")
      endif()
    endforeach()
  endforeach()
else()
  message(FATAL_ERROR "unknown check ${CHECK}")
endif()

if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "The store's SQLite layer reaches outside the store:\n  ${text}")
endif()
