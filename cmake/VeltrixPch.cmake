# One precompiled header for the desktop's libraries.
#
# Most of a desktop source's compile time goes into parsing the Qt Quick and standard headers it
# shares with every other desktop source (and the QML compiler's generated sources include the QML
# engine's headers each time). Compiled once and reused by every library that is built with the
# same options, those headers are read from the precompiled form instead.
#
# Only libraries reuse it: programs are built position-independent as executables, which a header
# precompiled for a library does not serve. A library that does not reach Qt Quick keeps its own
# headers, since the precompiled form needs Qt Quick's include folders when it cannot be used.

# veltrix_desktop_pch_target()
# Called where the desktop's compile options are in force, before the desktop's folders: makes
# the target the libraries reuse the header from.
function(veltrix_desktop_pch_target)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Qml Quick)
    # Qt Quick alone: the compiler uses the header only where every macro it was made with is
    # defined the same way, and each Qt module linked adds one; Qt Quick's are in every user's.
    add_library(veltrix_desktop_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/VeltrixPch.cpp)
    target_link_libraries(veltrix_desktop_pch PRIVATE Qt6::Quick)
    target_precompile_headers(veltrix_desktop_pch PRIVATE
        <algorithm> <array> <atomic> <cmath> <cstdint> <functional> <map> <memory> <mutex>
        <optional> <span> <stdexcept> <string> <string_view> <utility> <vector>
        <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QUrl>
        <QtCore/QPointer> <QtCore/QDebug> <QtCore/QTimer> <QtCore/QDateTime>
        <QtCore/QAbstractListModel> <QtGui/QColor>
        <QtQml/qqml.h> <QtQml/qqmlregistration.h> <QtQml/qqmlprivate.h> <QtQml/QQmlEngine>
        <QtQml/QQmlContext> <QtQml/QQmlComponent> <QtQml/QJSValue> <QtQml/QJSEngine>
        <QtQml/qjsprimitivevalue.h> <QtQuick/QQuickItem> <QtQuick/QQuickWindow>)
endfunction()

# Whether target (or what it links, through its own and imported targets) reaches Qt Quick.
function(_veltrix_reaches_quick target out)
    get_property(known GLOBAL PROPERTY "_VELTRIX_QUICK_${target}" SET)
    if(known)
        get_property(answer GLOBAL PROPERTY "_VELTRIX_QUICK_${target}")
        set(${out} ${answer} PARENT_SCOPE)
        return()
    endif()
    # Seen before its answer is known: a cycle answers no on this path.
    set_property(GLOBAL PROPERTY "_VELTRIX_QUICK_${target}" FALSE)
    set(answer FALSE)
    if(target STREQUAL "Qt6::Quick")
        set(answer TRUE)
    elseif(TARGET ${target})
        get_target_property(imported ${target} IMPORTED)
        get_target_property(type ${target} TYPE)
        set(links)
        if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(links ${target} LINK_LIBRARIES)
        endif()
        get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
        foreach(link IN LISTS links interface_links)
            if(link MATCHES "NOTFOUND$" OR link MATCHES "^\\$<" OR link MATCHES "^-")
                continue()
            endif()
            _veltrix_reaches_quick(${link} reached)
            if(reached)
                set(answer TRUE)
                break()
            endif()
        endforeach()
    endif()
    set_property(GLOBAL PROPERTY "_VELTRIX_QUICK_${target}" ${answer})
    set(${out} ${answer} PARENT_SCOPE)
endfunction()

# veltrix_desktop_pch_reuse(<folder>...)
# Called once every target exists: each library below the folders that reaches Qt Quick and has
# no precompiled header of its own reuses the desktop's.
function(veltrix_desktop_pch_reuse)
    foreach(dir IN LISTS ARGN)
        veltrix_folders_below(${dir} folders)
        set(targets)
        foreach(folder IN LISTS folders)
            get_property(folder_targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
            list(APPEND targets ${folder_targets})
        endforeach()
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(NOT type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$" OR target STREQUAL "veltrix_desktop_pch")
                continue()
            endif()
            # The QML modules' generated plug-in targets are built as plug-ins, with options of
            # their own (the name check below).
            get_target_property(own_headers ${target} PRECOMPILE_HEADERS)
            get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
            if(own_headers OR reused OR target MATCHES "plugin$|_init$|_resources_[0-9]+$")
                continue()
            endif()
            _veltrix_reaches_quick(${target} reaches)
            if(reaches)
                target_precompile_headers(${target} REUSE_FROM veltrix_desktop_pch)
            endif()
        endforeach()
    endforeach()
endfunction()
