# ---- TEMPORARY: sources not yet clean for -Wshadow / -Wnon-virtual-dtor -------------------------
# These files were being reworked elsewhere when the two warnings were turned on; they are
# compiled without them until their findings are fixed. Remove a file from the list once it is
# clean, and this whole file (with its include in the top CMakeLists.txt) once the list is empty.
set(VELTRIX_WARNING_EXEMPT_SOURCES
    libs/libcoreradio/demod/tests/CoreRadioProcessorConcurrencyTest.cpp
    libs/libcoreradio/demod/tests/CoreRadioWfmProcessorTest.cpp
    # These include receiver/tests/DeviceChannelSupport.h (its DeviceChannel has a public
    # non-virtual destructor).
    libs/libcoreradio/demod/tests/DemodulatorsThroughReceiverTest.cpp
    libs/libcoreradio/rds/tests/RdsThroughReceiverTest.cpp
    libs/libcoreradio/receiver/tests/ReceiverAudioTest.cpp
    libs/libcoreradio/receiver/tests/ReceiverTuningTest.cpp
    libs/libcoreradio/receiver/tests/ReceiverControlTest.cpp
    libs/libcoreradio/receiver/tests/ReceiverNoiseReductionTest.cpp
)

# veltrix_apply_warning_exemptions()
# Gives each listed source, in every target that compiles it, the options that turn the two
# warnings off. (A source with options of its own leaves its unity batch and compiles alone.)
function(veltrix_apply_warning_exemptions)
    if(NOT VELTRIX_WARNING_EXEMPT_SOURCES)
        return()
    endif()
    set(exempt)
    foreach(f IN LISTS VELTRIX_WARNING_EXEMPT_SOURCES)
        list(APPEND exempt ${CMAKE_SOURCE_DIR}/${f})
    endforeach()
    veltrix_folders_below(${CMAKE_SOURCE_DIR} folders)
    foreach(dir IN LISTS folders)
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(t IN LISTS targets)
            get_target_property(type ${t} TYPE)
            if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
                continue()
            endif()
            get_target_property(srcs ${t} SOURCES)
            get_target_property(src_dir ${t} SOURCE_DIR)
            foreach(s IN LISTS srcs)
                cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${src_dir} NORMALIZE OUTPUT_VARIABLE abs)
                if(abs IN_LIST exempt)
                    set_property(SOURCE ${abs} TARGET_DIRECTORY ${t} APPEND PROPERTY COMPILE_OPTIONS
                                 -Wno-shadow -Wno-non-virtual-dtor)
                endif()
            endforeach()
        endforeach()
    endforeach()
endfunction()
# ---- end of TEMPORARY ------------------------------------------------------------------------------
