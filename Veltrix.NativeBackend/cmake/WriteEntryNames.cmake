# Turns the engine's entry lists into the name table that the binding generator compiles:
# one KESTRUNE_BINDING_NAME(name) line per listed entry, in list order.
# Input: ENTRIES (files separated by '|'), OUTPUT.
string(REPLACE "|" ";" entry_files "${ENTRIES}")
set(text "// Written by the build from the engine's entry lists; do not edit.\n")
foreach(file IN LISTS entry_files)
    file(STRINGS ${file} lines)
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line STREQUAL "" OR line MATCHES "^#")
            continue()
        endif()
        string(APPEND text "KESTRUNE_BINDING_NAME(${line})\n")
    endforeach()
endforeach()
# Rewrite only on change, so that the generator is not rebuilt for nothing.
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
    if(old STREQUAL text)
        return()
    endif()
endif()
file(WRITE ${OUTPUT} "${text}")
