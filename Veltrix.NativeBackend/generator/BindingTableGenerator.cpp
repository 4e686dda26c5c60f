// Writes the binding table of the desktop side: one X(name, result, (arguments)) line per flat
// entry of the engine, with every type reduced to what crosses the C boundary. The signatures are
// taken from the engine's own declarations, so the table cannot drift from the library; a listed
// name without a declaration does not compile.
//
// Reduction: object and buffer pointers become void*, texts const char* (in) and char* (out, made
// by the host's string factory), integers, enumerations and pointers to integers keep their exact
// width, function pointers get the same reduction for their own parameters.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <type_traits>
#include <utility>

#include "flatapi/KestruneDeviceEntries.h"
#include "flatapi/KestruneEntries.h"

namespace {

template <typename T>
std::string IntegerName() {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    std::string name = std::is_signed_v<T> ? "int" : "uint";
    return name + std::to_string(sizeof(T) * 8) + "_t";
}

template <typename T>
struct FlatType;

template <typename T>
std::string FlatName() {
    return FlatType<T>::Name();
}

template <typename T>
struct FlatType {
    static std::string Name() {
        if constexpr (std::is_same_v<T, void>) {
            return "void";
        } else if constexpr (std::is_same_v<T, bool>) {
            return "bool";
        } else if constexpr (std::is_enum_v<T>) {
            return IntegerName<std::underlying_type_t<T>>();
        } else if constexpr (std::is_integral_v<T>) {
            return IntegerName<T>();
        } else if constexpr (std::is_same_v<T, float>) {
            return "float";
        } else if constexpr (std::is_same_v<T, double>) {
            return "double";
        } else {
            static_assert(sizeof(T) == 0, "a type that cannot cross the flat boundary");
            return {};
        }
    }
};

template <typename T>
struct FlatType<T*> {
    static std::string Name() {
        using Pointee = std::remove_cv_t<T>;
        if constexpr (std::is_same_v<T, const char>) {
            return "const char*";
        } else if constexpr (std::is_same_v<T, char>) {
            return "char*";
        } else if constexpr ((std::is_integral_v<Pointee> || std::is_enum_v<Pointee>)&&!std::is_const_v<T>) {
            // An output variable that the engine fills in; bytes are sample buffers.
            if constexpr (sizeof(Pointee) > 1) {
                return FlatName<Pointee>() + "*";
            } else {
                return "void*";
            }
        } else {
            return "void*";
        }
    }
};

template <typename R, typename... A>
struct FlatType<R (*)(A...)> {
    static std::string Name() { return FlatName<R>() + " (*)(" + ArgumentList() + ")"; }
    static std::string ArgumentList() {
        std::string list;
        ((list += (list.empty() ? "" : ", ") + FlatName<A>()), ...);
        return list;
    }
};

// A line that names the parameters too, for test libraries that define every entry:
// ECHO(name, result, (T0 a0, T1 a1), (a0, a1)).
template <typename R, typename... A, size_t... I>
void EmitNamed(std::ostream& out, const char* name, std::index_sequence<I...>) {
    std::string parameters;
    std::string arguments;
    ((parameters += (I ? ", " : "") + ("std::type_identity_t<" + FlatName<A>() + "> a") + std::to_string(I)),
     ...);
    ((arguments += (I ? ", a" : "a") + std::to_string(I)), ...);
    out << "ECHO(" << name << ", " << FlatName<R>() << ", (" << parameters << "), (" << arguments << "))\n";
}

template <typename R, typename... A>
void EmitNamed(std::ostream& out, const char* name, R (*)(A...)) {
    EmitNamed<R, A...>(out, name, std::index_sequence_for<A...>{});
}

template <typename R, typename... A>
void Emit(std::ostream& out, const char* name, R (*)(A...)) {
    // The three registrations run before the table is usable, so they are told apart.
    const bool registration = std::strncmp(name, "SWIGRegister", 12) == 0;
    out << (registration ? "X_REGISTRATION(" : "X(") << name << ", " << FlatName<R>() << ", ("
        << FlatType<R (*)(A...)>::ArgumentList() << "))\n";
}

const char* const kNames[] = {
#define KESTRUNE_BINDING_NAME(name) #name,
#include "KestruneBindingNames.inc"
#undef KESTRUNE_BINDING_NAME
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::cerr << "usage: " << argv[0] << " <table file> [<named table file> <proxy method file>]\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::trunc);
    out << "// Written by the build from the engine's entry declarations; do not edit.\n";
#define KESTRUNE_BINDING_NAME(name) Emit(out, #name, static_cast<decltype(&name)>(nullptr));
#include "KestruneBindingNames.inc"
#undef KESTRUNE_BINDING_NAME
    out.close();
    if (argc == 4) {
        // The methods of the device and receiver proxies: every entry of the two classes.
        std::ofstream methods(argv[3], std::ios::trunc);
        methods << "// Written by the build from the engine's entry lists; do not edit.\n";
        for (const char* name : kNames) {
            for (const char* proxy : {"ICoreRadioDevice_", "ICoreRadioReceiver_"}) {
                const size_t length = std::strlen(proxy);
                if (std::strncmp(name, proxy, length) == 0) {
                    methods << "PROXY_METHOD_" << std::string(proxy, length - 1) << "(" << (name + length)
                            << ")\n";
                }
            }
        }
        methods.close();
        if (!methods) {
            return 1;
        }
        std::ofstream named(argv[2], std::ios::trunc);
        named << "// Written by the build from the engine's entry declarations; do not edit.\n";
#define KESTRUNE_BINDING_NAME(name) EmitNamed(named, #name, static_cast<decltype(&name)>(nullptr));
#include "KestruneBindingNames.inc"
#undef KESTRUNE_BINDING_NAME
        named.close();
        if (!named) {
            return 1;
        }
    }
    return out ? 0 : 1;
}
