# veltrix_write_if_changed(<file> <text>)
# Writes the text to the file only when the file does not hold it already, so that a generated
# file rewritten with the same content leaves everything built from it up to date. Included by
# the configure step and by the scripts the build runs with cmake -P.
function(veltrix_write_if_changed file text)
    set(old "")
    if(EXISTS "${file}")
        file(READ "${file}" old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE "${file}" "${text}")
    endif()
endfunction()
