/*
 * Exposes two growable arrays, one of bytes and one of floats, to a host as flat functions named
 * in the SWIG style. An entry receives the raw vector pointer, runs its body inside KESTRUNE_CALL
 * and passes the work to kBins or kFloats, or straight to the std::vector that their Of method
 * resolves. The two constants hold message texts only, so the contents live in the vector the host
 * passes in. Vectors made by the new_, GetRange and Repeat entries belong to the host, which gives
 * each back once through the matching delete_ entry.
 */
#include "flatapi/CoreRadioFlatVectors.h"

#include "flatapi/KestruneEntries.h"

using namespace kestrune::flat;

namespace {

// Stores only pointers to these two texts, which as string literals live for the whole program.
// One constant can therefore serve calls on different byte vectors.
const FlatVector<uint8_t> kBins("CoreRadioBinsArray * is null",
                                "std::vector< unsigned char > const & is null");
// Both float texts end up in the same two roles as those of kBins; keep the pair in step with the
// element type, since nothing ties the wording to T.
const FlatVector<float> kFloats("CoreRadioFloatArray * is null", "std::vector< float > const & is null");

}  // namespace

// CoreRadioBinsArray

KESTRUNE_ENTRY kestrune::flat::BinsArray* new_CoreRadioBinsArray__SWIG_0() {
    // The host owns the result and must hand it to delete_CoreRadioBinsArray.
    return KESTRUNE_CALL({ return new kestrune::flat::BinsArray(); });
}
// Makes a deep copy: later changes to either vector do not show in the other.
KESTRUNE_ENTRY kestrune::flat::BinsArray* new_CoreRadioBinsArray__SWIG_1(
    const kestrune::flat::BinsArray* other) {
    // The text here says uint8_t while the one in kBins says unsigned char, so this entry calls
    // Ref directly rather than kBins.Other.
    return KESTRUNE_CALL(
        { return new kestrune::flat::BinsArray(Ref(other, "std::vector< uint8_t > const & is null")); });
}
// The result is empty and merely has room reserved: after a call with 16 its size is 0, and
// reading index 0 is still reported until something is added.
KESTRUNE_ENTRY kestrune::flat::BinsArray* new_CoreRadioBinsArray__SWIG_2(int capacity) {
    return KESTRUNE_CALL({ return kBins.NewWithCapacity(capacity); });
}
KESTRUNE_ENTRY void delete_CoreRadioBinsArray(kestrune::flat::BinsArray* vector) {
    // Deleting a null pointer does nothing in C++, so a null vector is not reported here as it is
    // by the entries that go through Of.
    KESTRUNE_CALL({ delete vector; });
}
KESTRUNE_ENTRY void CoreRadioBinsArray_Clear(kestrune::flat::BinsArray* vector) {
    // The size drops to 0 while the reserved storage stays, so refilling to the same length does
    // not allocate again.
    KESTRUNE_CALL({ kBins.Of(vector).clear(); });
}
KESTRUNE_ENTRY void CoreRadioBinsArray_Add(kestrune::flat::BinsArray* vector, unsigned char value) {
    // Growing past the capacity moves the elements to new storage, which ends the life of earlier
    // iterators and element pointers.
    KESTRUNE_CALL({ kBins.Of(vector).push_back(value); });
}
KESTRUNE_ENTRY unsigned int CoreRadioBinsArray_size(kestrune::flat::BinsArray* vector) {
    return KESTRUNE_CALL({ return kBins.Size(vector); });
}
KESTRUNE_ENTRY unsigned int CoreRadioBinsArray_capacity(kestrune::flat::BinsArray* vector) {
    return KESTRUNE_CALL({ return kBins.Capacity(vector); });
}
KESTRUNE_ENTRY void CoreRadioBinsArray_reserve(kestrune::flat::BinsArray* vector, unsigned int count) {
    // Changes the capacity at most, not the size; a count at or below the present capacity has no
    // effect.
    KESTRUNE_CALL({ kBins.Of(vector).reserve(count); });
}
KESTRUNE_ENTRY unsigned char CoreRadioBinsArray_getitemcopy(kestrune::flat::BinsArray* vector, int index) {
    return KESTRUNE_CALL({ return kBins.Get(vector, index); });
}
// Shares its body with getitemcopy because a byte comes back by value under both names; both names
// must stay for the host to bind to.
KESTRUNE_ENTRY unsigned char CoreRadioBinsArray_getitem(kestrune::flat::BinsArray* vector, int index) {
    return KESTRUNE_CALL({ return kBins.Get(vector, index); });
}
KESTRUNE_ENTRY void CoreRadioBinsArray_setitem(kestrune::flat::BinsArray* vector, int index,
                                               unsigned char value) {
    KESTRUNE_CALL({ kBins.Set(vector, index, value); });
}
KESTRUNE_ENTRY void CoreRadioBinsArray_AddRange(kestrune::flat::BinsArray* vector,
                                                const kestrune::flat::BinsArray* other) {
    // The other vector may be the same one: {1, 2} added to itself becomes {1, 2, 1, 2}.
    KESTRUNE_CALL({ kBins.AddRange(vector, other); });
}
KESTRUNE_ENTRY kestrune::flat::BinsArray* CoreRadioBinsArray_GetRange(kestrune::flat::BinsArray* vector,
                                                                      int index, int count) {
    // The range is copied into a new vector that the host must delete. A count of 0 gives an empty
    // vector, not null.
    return KESTRUNE_CALL({ return kBins.GetRange(vector, index, count); });
}
KESTRUNE_ENTRY void CoreRadioBinsArray_Insert(kestrune::flat::BinsArray* vector, int index,
                                              unsigned char value) {
    // An index equal to the size is accepted and appends.
    KESTRUNE_CALL({ kBins.Insert(vector, index, value); });
}
KESTRUNE_ENTRY void CoreRadioBinsArray_InsertRange(kestrune::flat::BinsArray* vector, int index,
                                                   const kestrune::flat::BinsArray* other) {
    KESTRUNE_CALL({ kBins.InsertRange(vector, index, other); });
}
KESTRUNE_ENTRY void CoreRadioBinsArray_RemoveAt(kestrune::flat::BinsArray* vector, int index) {
    KESTRUNE_CALL({ kBins.RemoveAt(vector, index); });
}
KESTRUNE_ENTRY void CoreRadioBinsArray_RemoveRange(kestrune::flat::BinsArray* vector, int index, int count) {
    KESTRUNE_CALL({ kBins.RemoveRange(vector, index, count); });
}
KESTRUNE_ENTRY kestrune::flat::BinsArray* CoreRadioBinsArray_Repeat(unsigned char value, int count) {
    // Needs no existing vector; it creates one that the host must delete.
    return KESTRUNE_CALL({ return kBins.Repeat(value, count); });
}
KESTRUNE_ENTRY void CoreRadioBinsArray_Reverse__SWIG_0(kestrune::flat::BinsArray* vector) {
    KESTRUNE_CALL({ kBins.Reverse(vector); });
}
// The suffix separates this three-argument form from the whole-vector one, as flat names cannot be
// overloaded.
KESTRUNE_ENTRY void CoreRadioBinsArray_Reverse__SWIG_1(kestrune::flat::BinsArray* vector, int index,
                                                       int count) {
    KESTRUNE_CALL({ kBins.Reverse(vector, index, count); });
}
KESTRUNE_ENTRY void CoreRadioBinsArray_SetRange(kestrune::flat::BinsArray* vector, int index,
                                                const kestrune::flat::BinsArray* other) {
    KESTRUNE_CALL({ kBins.SetRange(vector, index, other); });
}
KESTRUNE_ENTRY unsigned int CoreRadioBinsArray_Contains(kestrune::flat::BinsArray* vector,
                                                        unsigned char value) {
    // Flag turns the bool into the unsigned int that crosses to the host.
    return KESTRUNE_CALL({ return Flag(kBins.Contains(vector, value)); });
}
KESTRUNE_ENTRY int CoreRadioBinsArray_IndexOf(kestrune::flat::BinsArray* vector, unsigned char value) {
    return KESTRUNE_CALL({ return kBins.IndexOf(vector, value); });
}
KESTRUNE_ENTRY int CoreRadioBinsArray_LastIndexOf(kestrune::flat::BinsArray* vector, unsigned char value) {
    return KESTRUNE_CALL({ return kBins.LastIndexOf(vector, value); });
}
// Removes the first match only: {5, 7, 5} without 5 leaves {7, 5} and reports true. With no match
// the vector stays as it was.
KESTRUNE_ENTRY unsigned int CoreRadioBinsArray_Remove(kestrune::flat::BinsArray* vector,
                                                      unsigned char value) {
    return KESTRUNE_CALL({ return Flag(kBins.Remove(vector, value)); });
}
// CoreRadioFloatArray

KESTRUNE_ENTRY kestrune::flat::FloatArray* new_CoreRadioFloatArray__SWIG_0() {
    return KESTRUNE_CALL({ return new kestrune::flat::FloatArray(); });
}
KESTRUNE_ENTRY kestrune::flat::FloatArray* new_CoreRadioFloatArray__SWIG_1(
    const kestrune::flat::FloatArray* other) {
    // Here the text equals the one held by kFloats; a change to one needs the same change to the
    // other.
    return KESTRUNE_CALL(
        { return new kestrune::flat::FloatArray(Ref(other, "std::vector< float > const & is null")); });
}
KESTRUNE_ENTRY kestrune::flat::FloatArray* new_CoreRadioFloatArray__SWIG_2(int capacity) {
    return KESTRUNE_CALL({ return kFloats.NewWithCapacity(capacity); });
}
KESTRUNE_ENTRY void delete_CoreRadioFloatArray(kestrune::flat::FloatArray* vector) {
    KESTRUNE_CALL({ delete vector; });
}
KESTRUNE_ENTRY void CoreRadioFloatArray_Clear(kestrune::flat::FloatArray* vector) {
    KESTRUNE_CALL({ kFloats.Of(vector).clear(); });
}
KESTRUNE_ENTRY void CoreRadioFloatArray_Add(kestrune::flat::FloatArray* vector, float value) {
    // The float is stored as given, so NaN and infinities are accepted as elements.
    KESTRUNE_CALL({ kFloats.Of(vector).push_back(value); });
}
KESTRUNE_ENTRY unsigned int CoreRadioFloatArray_size(kestrune::flat::FloatArray* vector) {
    return KESTRUNE_CALL({ return kFloats.Size(vector); });
}
KESTRUNE_ENTRY unsigned int CoreRadioFloatArray_capacity(kestrune::flat::FloatArray* vector) {
    return KESTRUNE_CALL({ return kFloats.Capacity(vector); });
}
KESTRUNE_ENTRY void CoreRadioFloatArray_reserve(kestrune::flat::FloatArray* vector, unsigned int count) {
    KESTRUNE_CALL({ kFloats.Of(vector).reserve(count); });
}
KESTRUNE_ENTRY float CoreRadioFloatArray_getitemcopy(kestrune::flat::FloatArray* vector, int index) {
    return KESTRUNE_CALL({ return kFloats.Get(vector, index); });
}
KESTRUNE_ENTRY float CoreRadioFloatArray_getitem(kestrune::flat::FloatArray* vector, int index) {
    return KESTRUNE_CALL({ return kFloats.Get(vector, index); });
}
KESTRUNE_ENTRY void CoreRadioFloatArray_setitem(kestrune::flat::FloatArray* vector, int index, float value) {
    KESTRUNE_CALL({ kFloats.Set(vector, index, value); });
}
KESTRUNE_ENTRY void CoreRadioFloatArray_AddRange(kestrune::flat::FloatArray* vector,
                                                 const kestrune::flat::FloatArray* other) {
    KESTRUNE_CALL({ kFloats.AddRange(vector, other); });
}
KESTRUNE_ENTRY kestrune::flat::FloatArray* CoreRadioFloatArray_GetRange(kestrune::flat::FloatArray* vector,
                                                                        int index, int count) {
    return KESTRUNE_CALL({ return kFloats.GetRange(vector, index, count); });
}
KESTRUNE_ENTRY void CoreRadioFloatArray_Insert(kestrune::flat::FloatArray* vector, int index, float value) {
    KESTRUNE_CALL({ kFloats.Insert(vector, index, value); });
}
KESTRUNE_ENTRY void CoreRadioFloatArray_InsertRange(kestrune::flat::FloatArray* vector, int index,
                                                    const kestrune::flat::FloatArray* other) {
    // The argument order, vector, index, other, differs from AddRange, which has no index.
    KESTRUNE_CALL({ kFloats.InsertRange(vector, index, other); });
}
KESTRUNE_ENTRY void CoreRadioFloatArray_RemoveAt(kestrune::flat::FloatArray* vector, int index) {
    KESTRUNE_CALL({ kFloats.RemoveAt(vector, index); });
}
KESTRUNE_ENTRY void CoreRadioFloatArray_RemoveRange(kestrune::flat::FloatArray* vector, int index,
                                                    int count) {
    KESTRUNE_CALL({ kFloats.RemoveRange(vector, index, count); });
}
KESTRUNE_ENTRY kestrune::flat::FloatArray* CoreRadioFloatArray_Repeat(float value, int count) {
    return KESTRUNE_CALL({ return kFloats.Repeat(value, count); });
}
KESTRUNE_ENTRY void CoreRadioFloatArray_Reverse__SWIG_0(kestrune::flat::FloatArray* vector) {
    KESTRUNE_CALL({ kFloats.Reverse(vector); });
}
KESTRUNE_ENTRY void CoreRadioFloatArray_Reverse__SWIG_1(kestrune::flat::FloatArray* vector, int index,
                                                        int count) {
    KESTRUNE_CALL({ kFloats.Reverse(vector, index, count); });
}
KESTRUNE_ENTRY void CoreRadioFloatArray_SetRange(kestrune::flat::FloatArray* vector, int index,
                                                 const kestrune::flat::FloatArray* other) {
    KESTRUNE_CALL({ kFloats.SetRange(vector, index, other); });
}
KESTRUNE_ENTRY unsigned int CoreRadioFloatArray_Contains(kestrune::flat::FloatArray* vector, float value) {
    // Comparison is the plain float ==, so NaN is not found even when stored, 0.0 matches -0.0,
    // and a value that went through rounding may miss.
    return KESTRUNE_CALL({ return Flag(kFloats.Contains(vector, value)); });
}
KESTRUNE_ENTRY int CoreRadioFloatArray_IndexOf(kestrune::flat::FloatArray* vector, float value) {
    // Returns -1 when nothing matches, which includes a search for NaN.
    return KESTRUNE_CALL({ return kFloats.IndexOf(vector, value); });
}
KESTRUNE_ENTRY int CoreRadioFloatArray_LastIndexOf(kestrune::flat::FloatArray* vector, float value) {
    return KESTRUNE_CALL({ return kFloats.LastIndexOf(vector, value); });
}
KESTRUNE_ENTRY unsigned int CoreRadioFloatArray_Remove(kestrune::flat::FloatArray* vector, float value) {
    // Uses the same == test as Contains, so a stored NaN cannot be removed by value; RemoveAt with
    // its index can do that.
    return KESTRUNE_CALL({ return Flag(kFloats.Remove(vector, value)); });
}
