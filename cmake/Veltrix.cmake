# Build helpers shared by every part of the tree.
#
# An engine area is one folder of libs/libcoreradio (or libs/netserver-client) with a
# CMakeLists.txt that calls veltrix_engine_area(). Its *.cpp files become the static library
# cr_<name>; its tests/*.cpp files become the test program test_<name>. Every area is also
# linked whole into the shared engine library Kestrune.

include(${CMAKE_CURRENT_LIST_DIR}/WriteIfChanged.cmake)

add_library(veltrix_engine_options INTERFACE)
target_include_directories(veltrix_engine_options INTERFACE
    ${CMAKE_SOURCE_DIR}/libs/libcoreradio
    ${CMAKE_SOURCE_DIR}/libs)
target_compile_options(veltrix_engine_options INTERFACE -fvisibility=hidden -fvisibility-inlines-hidden)
target_link_libraries(veltrix_engine_options INTERFACE Threads::Threads)

# veltrix_engine_area(<name> [DEPS area...] [SUBDIRS folder...] [LIBS target...] [TEST_LIBS target...])
#   DEPS      other areas this one uses (by area name, without the cr_ prefix)
#   SUBDIRS   folders below the area whose *.cpp files belong to the area's library too
#   LIBS      third-party targets the area's code uses
#   TEST_LIBS extra targets for the area's tests only
#   TEST_PROPERTIES test properties (name value ...) for every case of the area's tests
function(veltrix_engine_area name)
    cmake_parse_arguments(A "" "" "DEPS;SUBDIRS;LIBS;TEST_LIBS;TEST_PROPERTIES" ${ARGN})
    set(deps)
    foreach(d IN LISTS A_DEPS)
        list(APPEND deps cr_${d})
    endforeach()

    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(sub IN LISTS A_SUBDIRS)
        file(GLOB sub_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
        list(APPEND srcs ${sub_srcs})
    endforeach()
    if(srcs)
        add_library(cr_${name} STATIC ${srcs})
        target_link_libraries(cr_${name} PUBLIC veltrix_engine_options ${deps} ${A_LIBS})
        set_property(GLOBAL APPEND PROPERTY VELTRIX_ENGINE_AREAS cr_${name})
    else()
        add_library(cr_${name} INTERFACE)
        target_link_libraries(cr_${name} INTERFACE veltrix_engine_options ${deps} ${A_LIBS})
    endif()

    file(GLOB test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(test_srcs AND VELTRIX_BUILD_TESTS)
        veltrix_add_test(test_${name} SOURCES ${test_srcs} LIBS cr_${name} ${A_TEST_LIBS}
                         PROPERTIES ${A_TEST_PROPERTIES})
    endif()
endfunction()

# veltrix_test_compile_options(<target>)
# How a test program's own sources are compiled.
function(veltrix_test_compile_options target)
    # The tests' own code is mostly assertions and set-up: under the sanitizers it is not
    # optimised, which takes well over half off its compile time against -O1 (the signals, the
    # measurements and the code under test are in libraries that keep the build's optimisation).
    if(VELTRIX_SANITIZE)
        target_compile_options(${target} PRIVATE -O0)
    endif()
    # Most of a test source's compile time goes into code generated from the headers it shares
    # with the program's other sources (GoogleTest, the standard library, the engine's templates);
    # compiled a few sources together that code is generated once per batch instead of once per
    # source, about 40 % less compile time for the test programs.
    if(VELTRIX_UNITY_TESTS)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
        # gcc takes a source included into the batch for a header and warns of fixtures in an
        # anonymous namespace as if every file that includes it had one of its own.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
endfunction()

# veltrix_discover_tests(<target> [gtest_discover_tests arguments...])
# Registers a GoogleTest program's cases with CTest, as gtest_discover_tests does, and gives them the
# labels in VELTRIX_TEST_LABELS (set while the desktop's folders are added) beside the properties
# the caller gives them. Every GoogleTest program of the tree registers its cases through here.
function(veltrix_discover_tests target)
    set(args ${ARGN})
    if(VELTRIX_TEST_LABELS)
        list(FIND args PROPERTIES at)
        if(at EQUAL -1)
            list(APPEND args PROPERTIES LABELS "${VELTRIX_TEST_LABELS}")
        else()
            math(EXPR at "${at} + 1")
            list(INSERT args ${at} LABELS "${VELTRIX_TEST_LABELS}")
        endif()
    endif()
    gtest_discover_tests(${target} ${args})
endfunction()

# veltrix_path_definitions(<target> NAME value [NAME value...])
# Macros naming files and programs of this checkout and its build (absolute paths, generator
# expressions allowed) for the target's own sources, each a string literal. On the command line a
# path would make every source of the target a new compile for the compiler cache in a checkout at
# another folder; in a header that each of the target's sources reads first, the cache's
# preprocessed pass finds all the sources again that do not use them.
function(veltrix_path_definitions target)
    get_property(defined TARGET ${target} PROPERTY VELTRIX_PATH_DEFINITIONS SET)
    set(args ${ARGN})
    while(args)
        list(POP_FRONT args name value)
        set_property(TARGET ${target} APPEND PROPERTY VELTRIX_PATH_DEFINITIONS "#define ${name} \"${value}\"")
    endwhile()
    if(NOT defined)
        get_target_property(binary_dir ${target} BINARY_DIR)
        set(header ${binary_dir}/${target}_paths.h)
        file(GENERATE OUTPUT ${header} CONTENT
            "// Where this build's files and programs are.\n#pragma once\n$<JOIN:$<TARGET_GENEX_EVAL:${target},$<TARGET_PROPERTY:${target},VELTRIX_PATH_DEFINITIONS>>,\n>\n")
        target_compile_options(${target} PRIVATE "SHELL:-include ${header}")
    endif()
endfunction()

# veltrix_add_test(<target> SOURCES file... [LIBS target...] [TEST_FILTER filter] [PROPERTIES name value...])
# (gtest_discover_tests hands its PROPERTIES on as one flat list, so an ENVIRONMENT given there can
# hold one variable only; the Qt test mains choose the offscreen platform themselves.)
# A GoogleTest program linked with the shared test support; its cases are registered with CTest,
# each with the given test properties (only those the GoogleTest filter picks, given one: the
# others can be registered with properties of their own by another veltrix_discover_tests).
function(veltrix_add_test target)
    cmake_parse_arguments(A "" "TEST_FILTER" "SOURCES;LIBS;PROPERTIES" ${ARGN})
    add_executable(${target} ${A_SOURCES})
    target_link_libraries(${target} PRIVATE ${A_LIBS} veltrix_testing GTest::gtest GTest::gmock GTest::gtest_main)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELTRIX_TEST_OUTPUT_DIR})
    veltrix_test_compile_options(${target})
    set(filter)
    if(A_TEST_FILTER)
        set(filter TEST_FILTER ${A_TEST_FILTER})
    endif()
    veltrix_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${VELTRIX_TEST_OUTPUT_DIR}
        ${filter}
        PROPERTIES TIMEOUT 600 ${A_PROPERTIES})
endfunction()

# veltrix_add_benchmark(<target> SOURCES file... [LIBS target...])
function(veltrix_add_benchmark target)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${A_SOURCES})
    target_link_libraries(${target} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# The engine library Kestrune (libKestrune.so): every engine area linked whole, symbols hidden
# except the flat entry points, which the areas mark for export themselves.
function(veltrix_add_engine_library)
    get_property(areas GLOBAL PROPERTY VELTRIX_ENGINE_AREAS)
    add_library(Kestrune SHARED ${CMAKE_SOURCE_DIR}/libs/libcoreradio/KestruneLibrary.cpp)
    target_link_libraries(Kestrune PRIVATE veltrix_engine_options)
    # The areas' object files go in directly (each exactly once); linking the area libraries as
    # well brings their third-party dependencies and resolves nothing twice.
    foreach(area IN LISTS areas)
        target_sources(Kestrune PRIVATE $<TARGET_OBJECTS:${area}>)
    endforeach()
    target_link_libraries(Kestrune PRIVATE ${areas})
    # The export list: the version script that the flat entry-point area generates from its list
    # of entries (a fixed Kestrune.map when no area provides one).
    get_property(version_script GLOBAL PROPERTY VELTRIX_ENGINE_VERSION_SCRIPT)
    get_property(version_script_target GLOBAL PROPERTY VELTRIX_ENGINE_VERSION_SCRIPT_TARGET)
    if(NOT version_script)
        set(version_script ${CMAKE_SOURCE_DIR}/libs/libcoreradio/Kestrune.map)
    endif()
    if(version_script_target)
        add_dependencies(Kestrune ${version_script_target})
    endif()
    if(version_script_target OR EXISTS ${version_script})
        target_link_options(Kestrune PRIVATE -Wl,--version-script=${version_script})
        set_property(TARGET Kestrune APPEND PROPERTY LINK_DEPENDS ${version_script})
    endif()
    target_link_options(Kestrune PRIVATE -Wl,--no-undefined)
endfunction()

# veltrix_label_tests()
# Gives the tests the calling folder added with add_test the labels in VELTRIX_TEST_LABELS (set
# while the desktop's folders are added); call it after the folder's last add_test. (A label set
# on the folder itself reaches none of them: ctest applies a folder's labels only to the tests
# it reads after them, and CMake writes them last.)
function(veltrix_label_tests)
    get_property(tests DIRECTORY PROPERTY TESTS)
    if(VELTRIX_TEST_LABELS AND tests)
        set_property(TEST ${tests} APPEND PROPERTY LABELS ${VELTRIX_TEST_LABELS})
    endif()
endfunction()

# veltrix_folders_below(<folder> <out>)
# The folder and every folder added below it, for settings made once all their targets exist.
function(veltrix_folders_below dir out)
    set(folders ${dir})
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        veltrix_folders_below(${sub} below)
        list(APPEND folders ${below})
    endforeach()
    set(${out} ${folders} PARENT_SCOPE)
endfunction()

# veltrix_target_sources(<target> <out>)
# The target's sources as absolute paths (generator expressions left out).
function(veltrix_target_sources target out)
    get_target_property(srcs ${target} SOURCES)
    get_target_property(src_dir ${target} SOURCE_DIR)
    set(paths)
    foreach(s IN LISTS srcs)
        if(s MATCHES "^\\$<")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${src_dir} NORMALIZE OUTPUT_VARIABLE abs)
        list(APPEND paths ${abs})
    endforeach()
    set(${out} ${paths} PARENT_SCOPE)
endfunction()

# veltrix_compiled_targets(<folder> <out>)
# The targets the folder defines that compile sources of their own: not interface libraries,
# not custom targets.
function(veltrix_compiled_targets folder out)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    set(compiled)
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
            list(APPEND compiled ${t})
        endif()
    endforeach()
    set(${out} ${compiled} PARENT_SCOPE)
endfunction()

# veltrix_quiet_generated_sources()
# Code that Qt's tools generate into the build (the QML compiler's C++ above all) declares lambda
# parameters of the names of its functions' own: -Wshadow is for the tree's code, not for theirs.
# Called last, once every folder (and the code Qt adds when a folder is finished) is in.
function(veltrix_quiet_generated_sources)
    veltrix_folders_below(${CMAKE_SOURCE_DIR} folders)
    foreach(dir IN LISTS folders)
        veltrix_compiled_targets(${dir} targets)
        foreach(t IN LISTS targets)
            veltrix_target_sources(${t} srcs)
            foreach(abs IN LISTS srcs)
                cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${abs} NORMALIZE in_build)
                if(in_build AND abs MATCHES "\\.(cpp|cxx|cc)$")
                    set_property(SOURCE ${abs} TARGET_DIRECTORY ${t} APPEND PROPERTY COMPILE_OPTIONS -Wno-shadow)
                endif()
            endforeach()
        endforeach()
    endforeach()
endfunction()

# veltrix_unity_libraries(<folder>...)
# Called last, once every target exists (and the generated sources have their options): the
# libraries below the folders compile their own sources a few at a time in one unit. As with the
# test programs, most of a library source's compile time goes into the headers and templates it
# shares with the other sources of its folder, which a batch parses and instantiates once.
# What Qt's tools generate stays one unit per file: those sources are many, each is small, and
# the type registrations and cached QML they hold are made to be compiled on their own.
# (A source that cannot share a unit with its neighbours says so with SKIP_UNITY_BUILD_INCLUSION
# where it is listed; one with compile options of its own is kept out by CMake.)
function(veltrix_unity_libraries)
    foreach(dir IN LISTS ARGN)
        veltrix_folders_below(${dir} folders)
        foreach(folder IN LISTS folders)
            get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
            foreach(t IN LISTS targets)
                get_target_property(type ${t} TYPE)
                if(NOT type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$" OR t STREQUAL "veltrix_desktop_pch"
                   OR t MATCHES "plugin$|_init$|_resources_[0-9]+$")
                    continue()
                endif()
                veltrix_target_sources(${t} srcs)
                set(own 0)
                foreach(abs IN LISTS srcs)
                    cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${abs} NORMALIZE in_build)
                    if(in_build)
                        set_property(SOURCE ${abs} TARGET_DIRECTORY ${t} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
                    elseif(abs MATCHES "\\.(cpp|cxx|cc)$")
                        # Kernels built for one instruction set and chosen at run time stay alone:
                        # gcc takes two functions of one name and signature with different target
                        # attributes in one unit for versions of one function, silently.
                        file(STRINGS ${abs} targeted REGEX "__attribute__\\(\\(target\\(" LIMIT_COUNT 1)
                        if(targeted)
                            set_property(SOURCE ${abs} TARGET_DIRECTORY ${t} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
                        else()
                            math(EXPR own "${own} + 1")
                        endif()
                    endif()
                endforeach()
                if(own GREATER 1)
                    set_target_properties(${t} PROPERTIES UNITY_BUILD ON
                        UNITY_BUILD_BATCH_SIZE ${VELTRIX_UNITY_LIBS_BATCH_SIZE})
                    # (as for the test programs: gcc takes a source included into the batch for a
                    # header and warns of its anonymous-namespace types as if in one)
                    target_compile_options(${t} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
                endif()
            endforeach()
        endforeach()
    endforeach()
endfunction()

# veltrix_write_unity_batches()
# Called last: writes the batches of every target that compiles its sources a few at a time
# (UNITY_BUILD) as sources of our own and compiles those in place of CMake's. CMake's batches
# include each source by its absolute path, so the text of every batch, and with it the key under
# which the compiler cache keeps its object, changes with the folder the tree is checked out in:
# a fresh clone found none of its batches in the cache. Ours include each source by its path
# relative to the batch. The grouping is CMake's: in the order the target lists them, the C and
# C++ sources of each language in turn, UNITY_BUILD_BATCH_SIZE at a time, leaving out the sources
# CMake leaves out (SKIP_UNITY_BUILD_INCLUSION, a header only, compile settings of their own).
# A batched source stays in its target as a header only (the Qt code generators still read it);
# that setting belongs to the folder, so a source that one target of the folder batches and
# another compiles on its own is an error here, not a program with a source missing.
function(veltrix_write_unity_batches)
    veltrix_folders_below(${CMAKE_SOURCE_DIR} folders)
    foreach(folder IN LISTS folders)
        veltrix_compiled_targets(${folder} targets)
        # First every target's batches, from the sources' settings as they were given...
        set(batched_targets)
        set(batched)
        set(alone_in_some)
        foreach(t IN LISTS targets)
            veltrix_target_sources(${t} srcs)
            list(REMOVE_DUPLICATES srcs)
            get_target_property(unity ${t} UNITY_BUILD)
            get_target_property(mode ${t} UNITY_BUILD_MODE)
            if(NOT unity OR (mode AND NOT mode STREQUAL "BATCH"))
                list(APPEND alone_in_some ${srcs})
                continue()
            endif()
            get_target_property(size ${t} UNITY_BUILD_BATCH_SIZE)
            if(size STREQUAL "0")
                set(size 1000000)
            elseif(NOT size)
                set(size 8)
            endif()
            get_target_property(binary_dir ${t} BINARY_DIR)
            set(batch_dir ${binary_dir}/${t}_unity)
            set(batch 0)
            set(files)
            foreach(lang cxx c)
                if(lang STREQUAL "cxx")
                    set(pattern "\\.(cpp|cxx|cc|C|c\\+\\+)$")
                else()
                    set(pattern "\\.c$")
                endif()
                set(members)
                foreach(abs IN LISTS srcs)
                    if(NOT abs MATCHES "${pattern}")
                        continue()
                    endif()
                    set(alone OFF)
                    foreach(p SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY)
                        get_property(v SOURCE ${abs} TARGET_DIRECTORY ${t} PROPERTY ${p})
                        if(v)
                            set(alone ON)
                        endif()
                    endforeach()
                    foreach(p COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
                        get_property(v SOURCE ${abs} TARGET_DIRECTORY ${t} PROPERTY ${p})
                        if(NOT "${v}" STREQUAL "")
                            set(alone ON)
                        endif()
                    endforeach()
                    if(alone)
                        list(APPEND alone_in_some ${abs})
                    else()
                        list(APPEND members ${abs})
                    endif()
                endforeach()
                list(APPEND batched ${members})
                list(LENGTH members count)
                set(at 0)
                while(at LESS count)
                    set(text "/* The sources of one batch, by their paths relative to this file. */\n")
                    set(n 0)
                    while(n LESS size AND at LESS count)
                        list(GET members ${at} abs)
                        file(RELATIVE_PATH rel ${batch_dir} ${abs})
                        string(APPEND text "\n#include \"${rel}\"\n")
                        math(EXPR n "${n} + 1")
                        math(EXPR at "${at} + 1")
                    endwhile()
                    if(lang STREQUAL "cxx")
                        set(file ${batch_dir}/unity_${batch}_cxx.cxx)
                    else()
                        set(file ${batch_dir}/unity_${batch}_c.c)
                    endif()
                    # Written only when it changes, so that a new configuration rebuilds nothing.
                    veltrix_write_if_changed(${file} "${text}")
                    list(APPEND files ${file})
                    math(EXPR batch "${batch} + 1")
                endwhile()
            endforeach()
            list(APPEND batched_targets ${t})
            set(batch_files_${t} ${files})
        endforeach()
        # ...then the batches in place of their sources.
        foreach(abs IN LISTS batched)
            if(abs IN_LIST alone_in_some)
                message(FATAL_ERROR "${abs} is in a batch of one target and compiled on its own in another")
            endif()
        endforeach()
        foreach(t IN LISTS batched_targets)
            if(batched)
                set_property(SOURCE ${batched} TARGET_DIRECTORY ${t} PROPERTY HEADER_FILE_ONLY ON)
            endif()
            target_sources(${t} PRIVATE ${batch_files_${t}})
            set_target_properties(${t} PROPERTIES UNITY_BUILD OFF)
        endforeach()
    endforeach()
endfunction()
