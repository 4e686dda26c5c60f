// The engine library Kestrune is made of the engine areas linked whole; this unit only gives the
// shared library a source of its own.
namespace kestrune {
[[maybe_unused]] static const char kLibraryName[] = "Kestrune";
}
