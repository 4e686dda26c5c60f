# veltrix_desktop_module(<Name>
#     SOURCES file... QML_FILES file...
#     [DEPENDENCIES uri...] [INCLUDE_DIRS folder...] [LIBS target...] [TEST_LIBS target...])
#
# One optional pane of the desktop program, in the folder Veltrix.<Name>: the static library
# Veltrix<Name>, which is the QML module Veltrix.<Name> (its files under qrc:/qt/qml/Veltrix/<Name>/),
# and, with the tests, the program test_<name> (<Name> in snake case) built from the folder's
# tests/*.cpp and run against the native bridge.
#   SOURCES      the module's C++ files (its types register themselves from their headers)
#   QML_FILES    the module's QML files
#   DEPENDENCIES the QML modules the module's own types build on, beside Qt Quick (whose items
#                its C++ types derive from)
#   INCLUDE_DIRS folders, relative to the module's folder, whose headers the type registrations
#                name by their file names
#   LIBS         the targets the module links
#   TEST_LIBS    extra targets for the module's tests only

include_guard(GLOBAL)

# Found here, in the scope of the folders the panes are added from: CMake's code generators look
# for the Qt version in the folder's scope, not in the function's.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Qml Quick QuickControls2)
if(VELTRIX_BUILD_TESTS)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
endif()

# Every QML module below compiles its files through this wrapper (see the script), so that the
# compiler cache finds their sources again in the next build. The tool's imported target lives in
# this folder's scope, which the panes' folders inherit. (Read a second time, this file would take
# the wrapper for the real tool and have it call itself: hence the guard at the top.)
get_target_property(VELTRIX_QMLCACHEGEN_REAL Qt6::qmlcachegen LOCATION)
if(NOT VELTRIX_QMLCACHEGEN_REAL)
    message(FATAL_ERROR "qmlcachegen not found")
endif()
set(veltrix_qmlcachegen ${CMAKE_BINARY_DIR}/cmake/stable-qmlcachegen.sh)
configure_file(${CMAKE_CURRENT_LIST_DIR}/stable-qmlcachegen.sh.in ${veltrix_qmlcachegen} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
get_target_property(veltrix_qmlcachegen_configs Qt6::qmlcachegen IMPORTED_CONFIGURATIONS)
foreach(config IN LISTS veltrix_qmlcachegen_configs)
    set_property(TARGET Qt6::qmlcachegen PROPERTY IMPORTED_LOCATION_${config} ${veltrix_qmlcachegen})
endforeach()
set_property(TARGET Qt6::qmlcachegen PROPERTY IMPORTED_LOCATION ${veltrix_qmlcachegen})

function(veltrix_desktop_module name)
    cmake_parse_arguments(M "" "" "SOURCES;QML_FILES;DEPENDENCIES;INCLUDE_DIRS;LIBS;TEST_LIBS" ${ARGN})
    set(CMAKE_AUTOMOC ON)
    set(target Veltrix${name})
    qt_add_library(${target} STATIC)
    qt_add_qml_module(${target}
        URI Veltrix.${name}
        OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/Veltrix/${name}
        VERSION 1.0
        NO_PLUGIN
        RESOURCE_PREFIX /qt/qml
        DEPENDENCIES QtQuick ${M_DEPENDENCIES}
        SOURCES ${M_SOURCES}
        QML_FILES ${M_QML_FILES})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    set(include_dirs)
    foreach(dir IN LISTS M_INCLUDE_DIRS)
        if(IS_ABSOLUTE ${dir})
            list(APPEND include_dirs ${dir})
        else()
            list(APPEND include_dirs ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
        endif()
    endforeach()
    if(include_dirs)
        target_include_directories(${target} PRIVATE ${include_dirs})
    endif()
    target_link_libraries(${target} PUBLIC ${M_LIBS})

    if(VELTRIX_BUILD_TESTS)
        string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" test_name ${name})
        string(TOLOWER "test_${test_name}" test_target)
        file(GLOB test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
        add_executable(${test_target} ${test_srcs})
        veltrix_native_backend_program(${test_target})
        target_link_libraries(${test_target} PRIVATE ${target} ${M_TEST_LIBS} cr_config veltrix_testing
            Qt6::Test GTest::gtest GTest::gmock)
        # (and the module's own tests folder, for the files kept beside its tests)
        veltrix_path_definitions(${test_target}
            VELTRIX_MODELS_FIXTURES ${CMAKE_SOURCE_DIR}/Veltrix/Models/tests/fixtures
            VELTRIX_MODULE_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
        set_target_properties(${test_target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELTRIX_TEST_OUTPUT_DIR})
        veltrix_test_compile_options(${test_target})
        veltrix_discover_tests(${test_target}
            DISCOVERY_MODE PRE_TEST
            WORKING_DIRECTORY ${VELTRIX_TEST_OUTPUT_DIR}
            PROPERTIES TIMEOUT 600
            ENVIRONMENT "LD_LIBRARY_PATH=${VELTRIX_OUTPUT_DIR}")
    endif()
endfunction()
