# Writes the linker version script of Kestrune from the list of flat entry points.
#   cmake "-DENTRIES=<entries.txt>|<entries-more.txt>..." -DOUTPUT=<Kestrune.map> -P WriteVersionScript.cmake
# The list may be kept in several files (one name per line, '#' comments), read in the given
# order. Every listed name becomes a global symbol; everything else in the library is local. A
# name that is not a C identifier, or one listed twice, stops the build. The file is rewritten
# only when its content changes, so an unchanged list does not relink the library.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../../../cmake/WriteIfChanged.cmake)
if(NOT ENTRIES OR NOT OUTPUT)
    message(FATAL_ERROR "WriteVersionScript: ENTRIES and OUTPUT are required")
endif()

string(REPLACE "|" ";" entry_files "${ENTRIES}")
set(names)
set(text "{\n    global:\n")
foreach(file IN LISTS entry_files)
    file(READ ${file} content)
    # Comments go first: they may hold any character, a name never holds more than [A-Za-z0-9_].
    string(REGEX REPLACE "#[^\n]*" "" content "${content}")
    if(content MATCHES ";")
        message(FATAL_ERROR "WriteVersionScript: ${file} holds a ';' outside a comment")
    endif()
    string(REGEX MATCHALL "[^\n]+" lines "${content}")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line STREQUAL "")
            continue()
        endif()
        if(NOT line MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
            message(FATAL_ERROR "WriteVersionScript: '${line}' in ${file} is not a C identifier")
        endif()
        if(line IN_LIST names)
            message(FATAL_ERROR "WriteVersionScript: '${line}' is listed twice (again in ${file})")
        endif()
        list(APPEND names ${line})
        string(APPEND text "        ${line};\n")
    endforeach()
endforeach()
if(NOT names)
    message(FATAL_ERROR "WriteVersionScript: ${ENTRIES} lists no entry")
endif()
string(APPEND text "    local:\n        *;\n};\n")

veltrix_write_if_changed(${OUTPUT} "${text}")
