# Checks that the store keeps its SQLite layer to itself; CTest runs both checks:
#
#   cmake -DSOURCE_DIR=<project> -DCHECK=headers -P cmake/StoreBoundary.cmake
#     fails when a public header of store/include names sqlite3;
#   cmake -DSOURCE_DIR=<project> -DCHECK=includes -P cmake/StoreBoundary.cmake
#     fails when a file of app/ or migrate/ includes a header private to the store: one under
#     store/src, a kvr_store/ name that store/include does not hold, or the connection layer
#     (kvr_store/db/sqlite.hpp, kvr_store/db/savepoint.hpp).
#
# The files named in PENDING_* still reach the connection and are reported, not failed; each
# leaves its list when its statements move into the store.

cmake_minimum_required(VERSION 3.25)

set(PENDING_HEADERS store/include/kvr_store/db/sqlite.hpp)
set(PENDING_INCLUDES "")
set(CONNECTION_HEADERS kvr_store/db/sqlite.hpp kvr_store/db/savepoint.hpp)

if(NOT SOURCE_DIR OR NOT CHECK)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<project> -DCHECK=headers|includes -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

set(found "")
set(pending "")

# Adds `file` with its reason to `found`, or to `pending` when it is listed in `allowed`.
macro(report file reason allowed)
  if("${file}" IN_LIST ${allowed})
    list(APPEND pending "${file}: ${reason}")
  else()
    list(APPEND found "${file}: ${reason}")
  endif()
endmacro()

if(CHECK STREQUAL "headers")
  file(GLOB_RECURSE headers RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/store/include/*")
  foreach(header IN LISTS headers)
    file(STRINGS "${SOURCE_DIR}/${header}" lines REGEX "sqlite3")
    if(lines)
      list(GET lines 0 first)
      string(STRIP "${first}" first)
      report("${header}" "names sqlite3 (${first})" PENDING_HEADERS)
    endif()
  endforeach()
elseif(CHECK STREQUAL "includes")
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/app/*.cpp" "${SOURCE_DIR}/app/*.hpp"
       "${SOURCE_DIR}/migrate/*.cpp" "${SOURCE_DIR}/migrate/*.hpp")
  list(FILTER sources EXCLUDE REGEX "node_modules/")
  foreach(source IN LISTS sources)
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "include[ \t]*[<\"]([^>\"]+)[>\"]")
        continue()
      endif()
      set(included "${CMAKE_MATCH_1}")
      if(included MATCHES "(^|/)store/src/")
        report("${source}" "includes ${included}" PENDING_INCLUDES)
      elseif(included IN_LIST CONNECTION_HEADERS)
        report("${source}" "includes ${included}" PENDING_INCLUDES)
      elseif(included MATCHES "^kvr_store/" AND NOT EXISTS "${SOURCE_DIR}/store/include/${included}")
        report("${source}" "includes ${included}, which is not a public header" PENDING_INCLUDES)
      endif()
    endforeach()
  endforeach()
else()
  message(FATAL_ERROR "unknown check ${CHECK}")
endif()

foreach(entry IN LISTS pending)
  message(STATUS "pending: ${entry}")
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "The store's SQLite layer reaches outside the store:\n  ${text}")
endif()
