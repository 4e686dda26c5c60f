# Writes the header that gives the flat layer this build's identity.
#   cmake -DSOURCE_DIR=<tree> -DOUTPUT=<header> -DBUILD_TYPE=<config> [-DGIT=<git>] -P WriteBuildId.cmake
# The hash is the first nine hexadecimal digits of the commit checked out in SOURCE_DIR, or
# "000000000" when the tree is not a git checkout (or git is missing). Run at every build; the
# header is rewritten only when its content changes.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../../../cmake/WriteIfChanged.cmake)
set(hash "000000000")
if(GIT AND EXISTS "${GIT}")
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --verify HEAD
        OUTPUT_VARIABLE head RESULT_VARIABLE result ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(result EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
        string(LENGTH "${head}" length)
        if(length GREATER_EQUAL 9)
            string(SUBSTRING "${head}" 0 9 hash)
        endif()
    endif()
endif()

if(BUILD_TYPE STREQUAL "")
    set(BUILD_TYPE "Default")
endif()
if(NOT BUILD_TYPE MATCHES "^[A-Za-z0-9_.+-]+$")
    message(FATAL_ERROR "WriteBuildId: unexpected build type '${BUILD_TYPE}'")
endif()

set(text "// Generated at build time: the build's identity.\n#pragma once\n#define KESTRUNE_BUILD_HASH \"${hash}\"\n#define KESTRUNE_BUILD_TYPE \"${BUILD_TYPE}\"\n")
veltrix_write_if_changed("${OUTPUT}" "${text}")
