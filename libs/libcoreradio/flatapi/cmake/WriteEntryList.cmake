# Writes the list of flat entry points that a header declares, one name per line in the order of
# the declarations: every KESTRUNE_ENTRY declaration gives the name in front of its parameter list.
#   cmake -DHEADER=<KestruneEntries.h> -DOUTPUT=<entries.txt> -P WriteEntryList.cmake
# The declarations are the one place an entry is named: the export list, the linker's version
# script and the desktop's binding table all come from what this writes. The file is rewritten
# only when its content changes, so an unchanged header does not relink the library.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../../../cmake/WriteIfChanged.cmake)
if(NOT HEADER OR NOT OUTPUT)
    message(FATAL_ERROR "WriteEntryList: HEADER and OUTPUT are required")
endif()

file(READ ${HEADER} content)
# Comments may mention the marker or hold a '('; the marker's own definition is no entry.
string(REGEX REPLACE "//[^\n]*" "" content "${content}")
string(REGEX REPLACE "#define KESTRUNE_ENTRY[^\n]*" "" content "${content}")
string(REGEX MATCHALL "KESTRUNE_ENTRY[^(;]*\\(" declarations "${content}")

get_filename_component(header_name ${HEADER} NAME)
set(text "# Written by the build from the declarations in ${header_name}; do not edit.\n")
set(names)
foreach(declaration IN LISTS declarations)
    if(NOT declaration MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t\r\n]*\\($")
        message(FATAL_ERROR "WriteEntryList: no entry name in '${declaration}' of ${HEADER}")
    endif()
    set(name ${CMAKE_MATCH_1})
    if(name IN_LIST names)
        message(FATAL_ERROR "WriteEntryList: '${name}' is declared twice in ${HEADER}")
    endif()
    list(APPEND names ${name})
    string(APPEND text "${name}\n")
endforeach()
if(NOT names)
    message(FATAL_ERROR "WriteEntryList: ${HEADER} declares no entry")
endif()

veltrix_write_if_changed(${OUTPUT} "${text}")
