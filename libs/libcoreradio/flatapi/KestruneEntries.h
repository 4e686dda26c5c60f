/*
 * Declares a C-callable surface over C++ objects, in which objects, lists and arrays cross as raw
 * pointers and each family with a new_ entry has a matching delete_ entry. A host first registers
 * its callbacks, since text results and argument errors travel through them. It then creates the
 * engine root, opens devices or servers to get 64-bit handles, and passes those handles to later
 * calls on the same root. Lists are walked with heap-allocated positions, while arrays are
 * addressed by index. Audio, RDS and FFT helpers can also be created on their own, without a root.
 */
#pragma once

// Declarations of the flat entry points that libKestrune.so exports: every KESTRUNE_ENTRY
// declaration here and in KestruneDeviceEntries.h is one exported name, and the build lists them
// for the linker and the desktop's binding table (cmake/WriteEntryList.cmake). Hosts bind them by
// name at run time; inside the engine this header gives every definition its exported, unmangled
// signature, and the tests call the entries through it.
//
// Conventions shared by every entry:
// - bools cross as 32-bit values (any non-zero value is true; results are 1 or 0);
// - texts cross as NUL-terminated UTF-8; a text result is what the registered string factory made
//   of the engine's text;
// - a bad argument is reported through the registered argument-error callbacks, after which the
//   entry returns 0, false, null or nothing; no exception ever leaves an entry.

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "interfaces/CoreRadioDeviceList.h"
#include "interfaces/CoreRadioTypes.h"
#include "rds/CoreRadioRdsGroupDecoder.h"
#include "threading/CoreRadioComplex.h"

// extern "C" turns off name mangling, so the exported symbol is exactly the name written here. It
// also rules out overloading: two extern "C" functions of the same name would clash, which is why
// overloaded operations further down carry suffixes such as __SWIG_0 and __SWIG_1. The visibility
// attribute keeps the symbol exported even when the library is built with hidden visibility as its
// default.
#define KESTRUNE_ENTRY extern "C" __attribute__((visibility("default")))

// Forward declarations are enough for these types because the entries mention them only through
// pointers. A source file that creates, deletes or looks inside one of them has to include its
// full definition first.
class CoreRadio;
class CoreRadioAudioManager;
class CoreRadioAudioRoutingProcessor;
class CoreRadioFftWindow;
class CoreRadioServerManager;
class CoreRadioWfmDemphasisFilter;
class ICoreRadioDevice;
class ICoreRadioServer;
// Still incomplete at this point as far as this header is concerned. Naming std::list of it in an
// alias is allowed because an alias does not instantiate the list, but code that really uses
// ServerList needs the complete record.
struct coreradio_server_t;
// Declared separately from the decoder because the record has flat entries of its own, all of
// which take it by pointer.
struct CoreRadioRdsGroupDecoderUpdate;

namespace kestrune::flat {

// The containers behind the flat container entries.
using DeviceList = std::list<coreradio_device_t>;
using ServerList = std::list<coreradio_server_t>;
using StringList = std::list<std::string>;
using BinsArray = std::vector<uint8_t>;
using FloatArray = std::vector<float>;

// A list position handed to the host: a heap object of its own, freed by the list's deleteIter
// entry. It remembers its list so that a position of another list is refused.
template <typename T>
struct ListIterator {
    // Compared against the list argument of an entry before the position is used. The check
    // matters because std::list gives no way to ask an iterator which list it belongs to, and
    // comparing or erasing with an iterator of another list is undefined. The pointer does not own
    // the list, so a position does not keep its list alive.
    std::list<T>* list;
    // Stays valid while other elements are inserted or removed, because std::list nodes do not
    // move. It becomes invalid as soon as its own element is erased or the list is cleared or
    // destroyed, and nothing in this struct records that this has happened.
    typename std::list<T>::iterator position;
};
using DeviceListIterator = ListIterator<coreradio_device_t>;
using ServerListIterator = ListIterator<coreradio_server_t>;
using StringListIterator = ListIterator<std::string>;

// Host callbacks.
using GeneralErrorCallback = void (*)(const char* message);
using ArgumentErrorCallback = void (*)(const char* message, const char* parameterName);
using StringFactory = char* (*)(const char* text);

}  // namespace kestrune::flat

// Registration (before any other entry, from one thread).
KESTRUNE_ENTRY void SWIGRegisterExceptionCallbacks_coreradiobackend(
    kestrune::flat::GeneralErrorCallback application, kestrune::flat::GeneralErrorCallback arithmetic,
    kestrune::flat::GeneralErrorCallback divideByZero, kestrune::flat::GeneralErrorCallback indexOutOfRange,
    kestrune::flat::GeneralErrorCallback invalidCast, kestrune::flat::GeneralErrorCallback invalidOperation,
    kestrune::flat::GeneralErrorCallback io, kestrune::flat::GeneralErrorCallback nullReference,
    kestrune::flat::GeneralErrorCallback outOfMemory, kestrune::flat::GeneralErrorCallback overflow,
    kestrune::flat::GeneralErrorCallback system);
// These callbacks take a second text, the parameter name, which the general ones do not have. All
// three parameters share one type, so the compiler accepts them in any order; a host that swaps
// two of them gets null arguments reported as range errors or the reverse.
KESTRUNE_ENTRY void SWIGRegisterExceptionArgumentCallbacks_coreradiobackend(
    kestrune::flat::ArgumentErrorCallback argument, kestrune::flat::ArgumentErrorCallback argumentNull,
    kestrune::flat::ArgumentErrorCallback argumentOutOfRange);
// The factory turns engine text into a char* of the host's own making. That is why no entry in
// this header frees a text result: its release is a matter for the host side.
KESTRUNE_ENTRY void SWIGRegisterStringCallback_coreradiobackend(kestrune::flat::StringFactory factory);

// coreradio_device_t
KESTRUNE_ENTRY coreradio_device_t* new_coreradio_device_t();
// Pairs with new_coreradio_device_t. Releasing the record through the library keeps allocation and
// deallocation in the same C++ runtime, which a host's own free function would not guarantee.
KESTRUNE_ENTRY void delete_coreradio_device_t(coreradio_device_t* record);
// The text form of the kind, held apart from the numeric deviceType below. CoreRadio_OpenDevice
// likewise takes a text kind and a numeric deviceType as two separate arguments.
KESTRUNE_ENTRY void coreradio_device_t_type_set(coreradio_device_t* record, const char* value);
KESTRUNE_ENTRY char* coreradio_device_t_type_get(coreradio_device_t* record);
KESTRUNE_ENTRY void coreradio_device_t_deviceType_set(coreradio_device_t* record, unsigned int value);
KESTRUNE_ENTRY unsigned int coreradio_device_t_deviceType_get(coreradio_device_t* record);
KESTRUNE_ENTRY void coreradio_device_t_displayName_set(coreradio_device_t* record, const char* value);
KESTRUNE_ENTRY char* coreradio_device_t_displayName_get(coreradio_device_t* record);
KESTRUNE_ENTRY void coreradio_device_t_id_set(coreradio_device_t* record, const char* value);
KESTRUNE_ENTRY char* coreradio_device_t_id_get(coreradio_device_t* record);
// The spelling is part of the exported name. Hosts look the entry up by that exact string at run
// time, so changing it here would compile cleanly and then fail in the host when it binds. The
// value is signed, unlike the other numeric fields of this record.
KESTRUNE_ENTRY void coreradio_device_t_breadcrum_set(coreradio_device_t* record, int value);
KESTRUNE_ENTRY int coreradio_device_t_breadcrum_get(coreradio_device_t* record);
KESTRUNE_ENTRY void coreradio_device_t_hasSecondaryReceiver_set(coreradio_device_t* record,
                                                                unsigned int value);
KESTRUNE_ENTRY unsigned int coreradio_device_t_hasSecondaryReceiver_get(coreradio_device_t* record);
KESTRUNE_ENTRY void coreradio_device_t_autoDiscovered_set(coreradio_device_t* record, unsigned int value);
KESTRUNE_ENTRY unsigned int coreradio_device_t_autoDiscovered_get(coreradio_device_t* record);
// The capital N at the end is significant: the server record exports the similar name with a small
// n, and symbol lookup is case sensitive. The two names cannot be interchanged in a binding table.
KESTRUNE_ENTRY void coreradio_device_t_tolvanN_set(coreradio_device_t* record, unsigned int value);
KESTRUNE_ENTRY unsigned int coreradio_device_t_tolvanN_get(coreradio_device_t* record);

// coreradio_server_t
KESTRUNE_ENTRY coreradio_server_t* new_coreradio_server_t();
KESTRUNE_ENTRY void delete_coreradio_server_t(coreradio_server_t* record);
// The parameter type limits the value to 0 through 65535 on platforms with a 16-bit short. A host
// must declare the same width in its binding, or the call will not match the C signature.
KESTRUNE_ENTRY void coreradio_server_t_port_set(coreradio_server_t* record, unsigned short value);
KESTRUNE_ENTRY unsigned short coreradio_server_t_port_get(coreradio_server_t* record);
KESTRUNE_ENTRY void coreradio_server_t_ip_address_set(coreradio_server_t* record, const char* value);
KESTRUNE_ENTRY char* coreradio_server_t_ip_address_get(coreradio_server_t* record);
KESTRUNE_ENTRY void coreradio_server_t_host_name_set(coreradio_server_t* record, const char* value);
KESTRUNE_ENTRY char* coreradio_server_t_host_name_get(coreradio_server_t* record);
KESTRUNE_ENTRY void coreradio_server_t_display_name_set(coreradio_server_t* record, const char* value);
KESTRUNE_ENTRY char* coreradio_server_t_display_name_get(coreradio_server_t* record);
KESTRUNE_ENTRY void coreradio_server_t_user_name_set(coreradio_server_t* record, const char* value);
KESTRUNE_ENTRY char* coreradio_server_t_user_name_get(coreradio_server_t* record);
KESTRUNE_ENTRY void coreradio_server_t_password_set(coreradio_server_t* record, const char* value);
KESTRUNE_ENTRY char* coreradio_server_t_password_get(coreradio_server_t* record);
// Ends in a small n, unlike coreradio_device_t_tolvanN_set, and must be bound with exactly this
// case.
KESTRUNE_ENTRY void coreradio_server_t_tolvann_set(coreradio_server_t* record, unsigned int value);
KESTRUNE_ENTRY unsigned int coreradio_server_t_tolvann_get(coreradio_server_t* record);

// CoreRadioRdsGroupDecoderUpdate
KESTRUNE_ENTRY CoreRadioRdsGroupDecoderUpdate* new_CoreRadioRdsGroupDecoderUpdate();
KESTRUNE_ENTRY void delete_CoreRadioRdsGroupDecoderUpdate(CoreRadioRdsGroupDecoderUpdate* record);
// The entries of this record have two underscores between the record name and the field, where the
// device and server records have one. Both belong to the exported name. The update type crosses as
// a plain int, so the header does not restrict it to known values.
KESTRUNE_ENTRY void CoreRadioRdsGroupDecoderUpdate__updateType_set(CoreRadioRdsGroupDecoderUpdate* record,
                                                                   int value);
KESTRUNE_ENTRY int CoreRadioRdsGroupDecoderUpdate__updateType_get(CoreRadioRdsGroupDecoderUpdate* record);
// An RDS programme identification code has 16 bits, so a real code fills only the lower half of
// this 32-bit value.
KESTRUNE_ENTRY void CoreRadioRdsGroupDecoderUpdate__piCode_set(CoreRadioRdsGroupDecoderUpdate* record,
                                                               unsigned int value);
KESTRUNE_ENTRY unsigned int CoreRadioRdsGroupDecoderUpdate__piCode_get(
    CoreRadioRdsGroupDecoderUpdate* record);
KESTRUNE_ENTRY void CoreRadioRdsGroupDecoderUpdate__programService_set(CoreRadioRdsGroupDecoderUpdate* record,
                                                                       const char* value);
KESTRUNE_ENTRY char* CoreRadioRdsGroupDecoderUpdate__programService_get(
    CoreRadioRdsGroupDecoderUpdate* record);
KESTRUNE_ENTRY void CoreRadioRdsGroupDecoderUpdate__radioText_set(CoreRadioRdsGroupDecoderUpdate* record,
                                                                  const char* value);
KESTRUNE_ENTRY char* CoreRadioRdsGroupDecoderUpdate__radioText_get(CoreRadioRdsGroupDecoderUpdate* record);
// The programme type is carried as text here, not as the 5-bit number that RDS transmits. The
// wording that belongs to a number depends on the RDS or RBDS table, see
// CoreRadioRdsGroupDecoder_SetIsRbdsPtyStandard.
KESTRUNE_ENTRY void CoreRadioRdsGroupDecoderUpdate__programType_set(CoreRadioRdsGroupDecoderUpdate* record,
                                                                    const char* value);
KESTRUNE_ENTRY char* CoreRadioRdsGroupDecoderUpdate__programType_get(CoreRadioRdsGroupDecoderUpdate* record);
KESTRUNE_ENTRY void CoreRadioRdsGroupDecoderUpdate__isAText_set(CoreRadioRdsGroupDecoderUpdate* record,
                                                                unsigned int value);
KESTRUNE_ENTRY unsigned int CoreRadioRdsGroupDecoderUpdate__isAText_get(
    CoreRadioRdsGroupDecoderUpdate* record);

// CoreRadioDeviceList
KESTRUNE_ENTRY kestrune::flat::DeviceList* new_CoreRadioDeviceList();
KESTRUNE_ENTRY void delete_CoreRadioDeviceList(kestrune::flat::DeviceList* list);
// The list stores records by value and the argument is const, so the record is copied in. The
// caller keeps ownership of its own record, and later changes to that record do not reach the
// list.
KESTRUNE_ENTRY void CoreRadioDeviceList_push_front(kestrune::flat::DeviceList* list,
                                                   const coreradio_device_t* value);
KESTRUNE_ENTRY void CoreRadioDeviceList_push_back(kestrune::flat::DeviceList* list,
                                                  const coreradio_device_t* value);
// Removing from an empty std::list is undefined behaviour, so the definition has to rule that case
// out before it touches the container. Any position that pointed at the removed element is invalid
// afterwards.
KESTRUNE_ENTRY void CoreRadioDeviceList_RemoveFirst(kestrune::flat::DeviceList* list);
KESTRUNE_ENTRY void CoreRadioDeviceList_RemoveLast(kestrune::flat::DeviceList* list);
// std::list counts in size_t, so on a 64-bit platform the count is narrowed to 32 bits on its way
// out.
KESTRUNE_ENTRY unsigned int CoreRadioDeviceList_size(kestrune::flat::DeviceList* list);
// Empties the list but leaves the list object usable. Positions of its former elements must no
// longer be read, yet the position objects are separate heap allocations and still have to be
// freed.
KESTRUNE_ENTRY void CoreRadioDeviceList_Clear(kestrune::flat::DeviceList* list);
// Needs a position that belongs to this list and refers to a real element. The end position of a
// std::list marks the place after the last element and must not be dereferenced.
KESTRUNE_ENTRY coreradio_device_t* CoreRadioDeviceList_getItem(kestrune::flat::DeviceList* list,
                                                               kestrune::flat::DeviceListIterator* iter);
KESTRUNE_ENTRY void CoreRadioDeviceList_setItem(kestrune::flat::DeviceList* list,
                                                kestrune::flat::DeviceListIterator* iter,
                                                const coreradio_device_t* value);
// Hands out a position object that the host must give back through CoreRadioDeviceList_deleteIter.
// In an empty std::list the begin position equals the end position, so there is no first element
// to read.
KESTRUNE_ENTRY kestrune::flat::DeviceListIterator* CoreRadioDeviceList_getFirstIter(
    kestrune::flat::DeviceList* list);
KESTRUNE_ENTRY kestrune::flat::DeviceListIterator* CoreRadioDeviceList_getLastIter(
    kestrune::flat::DeviceList* list);
// The result is a further heap object and the position passed in still has to be freed as well.
// Walking a list of three records takes one getFirstIter and two getNextIter calls that yield a
// record, which makes three positions and therefore three deleteIter calls.
KESTRUNE_ENTRY kestrune::flat::DeviceListIterator* CoreRadioDeviceList_getNextIter(
    kestrune::flat::DeviceList* list, kestrune::flat::DeviceListIterator* iter);
// A std::list can be walked backwards, but stepping back from its first element is undefined, so
// the first position needs separate handling.
KESTRUNE_ENTRY kestrune::flat::DeviceListIterator* CoreRadioDeviceList_getPrevIter(
    kestrune::flat::DeviceList* list, kestrune::flat::DeviceListIterator* iter);
// std::list inserts in front of the position it is given. For a list A, C and a position at C,
// inserting B gives A, B, C, and the position at C remains valid. The record is copied, and the
// returned position must be freed like the others.
KESTRUNE_ENTRY kestrune::flat::DeviceListIterator* CoreRadioDeviceList_insertNode(
    kestrune::flat::DeviceList* list, kestrune::flat::DeviceListIterator* iter,
    const coreradio_device_t* value);
// Acts on the element, whereas deleteIter acts on the position object. After an erase the position
// no longer refers to anything and must not be read or advanced, but its heap object still exists
// until it is freed. A walk that erases as it goes therefore has to fetch the next position first.
KESTRUNE_ENTRY void CoreRadioDeviceList_eraseIter(kestrune::flat::DeviceList* list,
                                                  kestrune::flat::DeviceListIterator* iter);
// Frees the position object only; the element stays in the list. Leaving out this call leaks one
// small allocation for each position obtained.
KESTRUNE_ENTRY void CoreRadioDeviceList_deleteIter(kestrune::flat::DeviceList* list,
                                                   kestrune::flat::DeviceListIterator* iter);
// Takes two positions, not two records, so it answers whether both stand at the same place. Two
// equal records at different places are different positions. Comparing iterators of different
// lists is undefined in C++, so both positions have to belong to the list given.
KESTRUNE_ENTRY unsigned int CoreRadioDeviceList_equals(kestrune::flat::DeviceList* list,
                                                       kestrune::flat::DeviceListIterator* first,
                                                       kestrune::flat::DeviceListIterator* second);

// CoreRadioServerList
KESTRUNE_ENTRY kestrune::flat::ServerList* new_CoreRadioServerList();
KESTRUNE_ENTRY void delete_CoreRadioServerList(kestrune::flat::ServerList* list);
// Copies the record into the list under the same ownership rule as the device list, so the caller
// still has to delete its own.
KESTRUNE_ENTRY void CoreRadioServerList_push_front(kestrune::flat::ServerList* list,
                                                   const coreradio_server_t* value);
KESTRUNE_ENTRY void CoreRadioServerList_push_back(kestrune::flat::ServerList* list,
                                                  const coreradio_server_t* value);
KESTRUNE_ENTRY void CoreRadioServerList_RemoveFirst(kestrune::flat::ServerList* list);
KESTRUNE_ENTRY void CoreRadioServerList_RemoveLast(kestrune::flat::ServerList* list);
KESTRUNE_ENTRY unsigned int CoreRadioServerList_size(kestrune::flat::ServerList* list);
KESTRUNE_ENTRY void CoreRadioServerList_Clear(kestrune::flat::ServerList* list);
// Server positions are a different C++ type from device positions, so engine code and tests cannot
// mix them up. A host that binds by name sees only addresses and gets no such help from its
// compiler.
KESTRUNE_ENTRY coreradio_server_t* CoreRadioServerList_getItem(kestrune::flat::ServerList* list,
                                                               kestrune::flat::ServerListIterator* iter);
KESTRUNE_ENTRY void CoreRadioServerList_setItem(kestrune::flat::ServerList* list,
                                                kestrune::flat::ServerListIterator* iter,
                                                const coreradio_server_t* value);
KESTRUNE_ENTRY kestrune::flat::ServerListIterator* CoreRadioServerList_getFirstIter(
    kestrune::flat::ServerList* list);
KESTRUNE_ENTRY kestrune::flat::ServerListIterator* CoreRadioServerList_getLastIter(
    kestrune::flat::ServerList* list);
KESTRUNE_ENTRY kestrune::flat::ServerListIterator* CoreRadioServerList_getNextIter(
    kestrune::flat::ServerList* list, kestrune::flat::ServerListIterator* iter);
KESTRUNE_ENTRY kestrune::flat::ServerListIterator* CoreRadioServerList_getPrevIter(
    kestrune::flat::ServerList* list, kestrune::flat::ServerListIterator* iter);
KESTRUNE_ENTRY kestrune::flat::ServerListIterator* CoreRadioServerList_insertNode(
    kestrune::flat::ServerList* list, kestrune::flat::ServerListIterator* iter,
    const coreradio_server_t* value);
// Invalidates each position at the erased server, including copies the host obtained separately,
// because all of them refer to the same list node.
KESTRUNE_ENTRY void CoreRadioServerList_eraseIter(kestrune::flat::ServerList* list,
                                                  kestrune::flat::ServerListIterator* iter);
KESTRUNE_ENTRY void CoreRadioServerList_deleteIter(kestrune::flat::ServerList* list,
                                                   kestrune::flat::ServerListIterator* iter);
KESTRUNE_ENTRY unsigned int CoreRadioServerList_equals(kestrune::flat::ServerList* list,
                                                       kestrune::flat::ServerListIterator* first,
                                                       kestrune::flat::ServerListIterator* second);

// CoreRadioStringList
KESTRUNE_ENTRY kestrune::flat::StringList* new_CoreRadioStringList();
KESTRUNE_ENTRY void delete_CoreRadioStringList(kestrune::flat::StringList* list);
// The text is read up to its terminating NUL and stored as a std::string, so a text with an
// embedded NUL arrives cut short. The host may release its buffer after the call because the list
// holds its own characters.
KESTRUNE_ENTRY void CoreRadioStringList_push_front(kestrune::flat::StringList* list, const char* value);
KESTRUNE_ENTRY void CoreRadioStringList_push_back(kestrune::flat::StringList* list, const char* value);
KESTRUNE_ENTRY void CoreRadioStringList_RemoveFirst(kestrune::flat::StringList* list);
KESTRUNE_ENTRY void CoreRadioStringList_RemoveLast(kestrune::flat::StringList* list);
KESTRUNE_ENTRY unsigned int CoreRadioStringList_size(kestrune::flat::StringList* list);
KESTRUNE_ENTRY void CoreRadioStringList_Clear(kestrune::flat::StringList* list);
// Returns text made by the string factory, not a pointer into the stored std::string. Changing the
// returned characters therefore leaves the list as it was; setItem is the way to replace an
// element.
KESTRUNE_ENTRY char* CoreRadioStringList_getItem(kestrune::flat::StringList* list,
                                                 kestrune::flat::StringListIterator* iter);
KESTRUNE_ENTRY void CoreRadioStringList_setItem(kestrune::flat::StringList* list,
                                                kestrune::flat::StringListIterator* iter, const char* value);
KESTRUNE_ENTRY kestrune::flat::StringListIterator* CoreRadioStringList_getFirstIter(
    kestrune::flat::StringList* list);
KESTRUNE_ENTRY kestrune::flat::StringListIterator* CoreRadioStringList_getLastIter(
    kestrune::flat::StringList* list);
KESTRUNE_ENTRY kestrune::flat::StringListIterator* CoreRadioStringList_getNextIter(
    kestrune::flat::StringList* list, kestrune::flat::StringListIterator* iter);
KESTRUNE_ENTRY kestrune::flat::StringListIterator* CoreRadioStringList_getPrevIter(
    kestrune::flat::StringList* list, kestrune::flat::StringListIterator* iter);
KESTRUNE_ENTRY kestrune::flat::StringListIterator* CoreRadioStringList_insertNode(
    kestrune::flat::StringList* list, kestrune::flat::StringListIterator* iter, const char* value);
KESTRUNE_ENTRY void CoreRadioStringList_eraseIter(kestrune::flat::StringList* list,
                                                  kestrune::flat::StringListIterator* iter);
KESTRUNE_ENTRY void CoreRadioStringList_deleteIter(kestrune::flat::StringList* list,
                                                   kestrune::flat::StringListIterator* iter);
KESTRUNE_ENTRY unsigned int CoreRadioStringList_equals(kestrune::flat::StringList* list,
                                                       kestrune::flat::StringListIterator* first,
                                                       kestrune::flat::StringListIterator* second);
// The lookups by value exist for the text list and not for the two record lists. std::string
// compares bytes, so upper and lower case differ, and so do two UTF-8 spellings of the same
// accented letter.
KESTRUNE_ENTRY unsigned int CoreRadioStringList_Contains(kestrune::flat::StringList* list, const char* value);
KESTRUNE_ENTRY unsigned int CoreRadioStringList_Remove(kestrune::flat::StringList* list, const char* value);
// The result is a position object under the same rule as those of getFirstIter, so it has to be
// freed through CoreRadioStringList_deleteIter once it is no longer needed.
KESTRUNE_ENTRY kestrune::flat::StringListIterator* CoreRadioStringList_find(kestrune::flat::StringList* list,
                                                                            const char* value);

// CoreRadioBinsArray
KESTRUNE_ENTRY kestrune::flat::BinsArray* new_CoreRadioBinsArray__SWIG_0();
// The suffix numbers tell the three constructors apart: empty, copy and capacity. The copy owns
// its own bytes, so either array can be changed or deleted without affecting the other.
KESTRUNE_ENTRY kestrune::flat::BinsArray* new_CoreRadioBinsArray__SWIG_1(
    const kestrune::flat::BinsArray* other);
// The capacity is signed, so a negative number can arrive and has to be refused before it is
// turned into a size: with a 64-bit size_t, -1 would become 18446744073709551615. Capacity is room
// and not length, so an array with room for 16 bytes and a size of 0 has no valid index 0.
KESTRUNE_ENTRY kestrune::flat::BinsArray* new_CoreRadioBinsArray__SWIG_2(int capacity);
KESTRUNE_ENTRY void delete_CoreRadioBinsArray(kestrune::flat::BinsArray* vector);
KESTRUNE_ENTRY void CoreRadioBinsArray_Clear(kestrune::flat::BinsArray* vector);
// Appending may move a std::vector to new storage. Hosts are not affected because the array
// entries hand out values and whole arrays, never addresses of single elements; an index remains
// meaningful where a pointer would not.
KESTRUNE_ENTRY void CoreRadioBinsArray_Add(kestrune::flat::BinsArray* vector, unsigned char value);
KESTRUNE_ENTRY unsigned int CoreRadioBinsArray_size(kestrune::flat::BinsArray* vector);
KESTRUNE_ENTRY unsigned int CoreRadioBinsArray_capacity(kestrune::flat::BinsArray* vector);
// The count is unsigned here although the constructor takes a signed capacity, so a negative
// number passed by a host shows up as a very large request.
KESTRUNE_ENTRY void CoreRadioBinsArray_reserve(kestrune::flat::BinsArray* vector, unsigned int count);
// A rejected index returns 0, which is also an ordinary byte value. Only the argument-error
// callback tells the two cases apart. getitem below has the same signature and also returns the
// byte by value, so neither gives access to the stored element itself.
KESTRUNE_ENTRY unsigned char CoreRadioBinsArray_getitemcopy(kestrune::flat::BinsArray* vector, int index);
KESTRUNE_ENTRY unsigned char CoreRadioBinsArray_getitem(kestrune::flat::BinsArray* vector, int index);
KESTRUNE_ENTRY void CoreRadioBinsArray_setitem(kestrune::flat::BinsArray* vector, int index,
                                               unsigned char value);
// Appending an array to itself needs care in the definition, because std::vector does not allow
// its insert function to read from a range inside the same vector.
KESTRUNE_ENTRY void CoreRadioBinsArray_AddRange(kestrune::flat::BinsArray* vector,
                                                const kestrune::flat::BinsArray* other);
// Index and count must both be non-negative and the range must lie inside the array. Index 2 with
// count 3 covers elements 2, 3 and 4, so the size has to be at least 5. Comparing count with size
// minus index avoids the overflow that adding two large ints could cause.
KESTRUNE_ENTRY kestrune::flat::BinsArray* CoreRadioBinsArray_GetRange(kestrune::flat::BinsArray* vector,
                                                                      int index, int count);
// Inserting at an index equal to the size is meaningful and appends, since std::vector accepts its
// end as an insert position. This allows one index more than reading does: an array of 4 bytes can
// be read at 0 to 3 but inserted into at 0 to 4.
KESTRUNE_ENTRY void CoreRadioBinsArray_Insert(kestrune::flat::BinsArray* vector, int index,
                                              unsigned char value);
KESTRUNE_ENTRY void CoreRadioBinsArray_InsertRange(kestrune::flat::BinsArray* vector, int index,
                                                   const kestrune::flat::BinsArray* other);
// Takes an index, while CoreRadioBinsArray_Remove takes a value. Both arguments are small
// integers, so a mix-up compiles without complaint: removing the value 5 and removing element 5
// are different requests.
KESTRUNE_ENTRY void CoreRadioBinsArray_RemoveAt(kestrune::flat::BinsArray* vector, int index);
KESTRUNE_ENTRY void CoreRadioBinsArray_RemoveRange(kestrune::flat::BinsArray* vector, int index, int count);
// Takes no array because it produces a new one from a value and a count. The count is signed, so
// it needs the same check for negative numbers as the capacity constructor.
KESTRUNE_ENTRY kestrune::flat::BinsArray* CoreRadioBinsArray_Repeat(unsigned char value, int count);
KESTRUNE_ENTRY void CoreRadioBinsArray_Reverse__SWIG_0(kestrune::flat::BinsArray* vector);
KESTRUNE_ENTRY void CoreRadioBinsArray_Reverse__SWIG_1(kestrune::flat::BinsArray* vector, int index,
                                                       int count);
// There is no count parameter; the length of the range comes from the other array.
KESTRUNE_ENTRY void CoreRadioBinsArray_SetRange(kestrune::flat::BinsArray* vector, int index,
                                                const kestrune::flat::BinsArray* other);
KESTRUNE_ENTRY unsigned int CoreRadioBinsArray_Contains(kestrune::flat::BinsArray* vector,
                                                        unsigned char value);
// The result is signed, which leaves room for an answer that is not an index. A bad argument gives
// 0 by the shared convention, and 0 is also the index of the first element, so a host has to look
// at the argument-error callback before it relies on 0.
KESTRUNE_ENTRY int CoreRadioBinsArray_IndexOf(kestrune::flat::BinsArray* vector, unsigned char value);
KESTRUNE_ENTRY int CoreRadioBinsArray_LastIndexOf(kestrune::flat::BinsArray* vector, unsigned char value);
KESTRUNE_ENTRY unsigned int CoreRadioBinsArray_Remove(kestrune::flat::BinsArray* vector, unsigned char value);

// CoreRadioFloatArray
KESTRUNE_ENTRY kestrune::flat::FloatArray* new_CoreRadioFloatArray__SWIG_0();
KESTRUNE_ENTRY kestrune::flat::FloatArray* new_CoreRadioFloatArray__SWIG_1(
    const kestrune::flat::FloatArray* other);
// Capacity is signed and counts floats, not bytes; with 4-byte floats, room for 1024 elements
// takes 4096 bytes.
KESTRUNE_ENTRY kestrune::flat::FloatArray* new_CoreRadioFloatArray__SWIG_2(int capacity);
KESTRUNE_ENTRY void delete_CoreRadioFloatArray(kestrune::flat::FloatArray* vector);
KESTRUNE_ENTRY void CoreRadioFloatArray_Clear(kestrune::flat::FloatArray* vector);
KESTRUNE_ENTRY void CoreRadioFloatArray_Add(kestrune::flat::FloatArray* vector, float value);
KESTRUNE_ENTRY unsigned int CoreRadioFloatArray_size(kestrune::flat::FloatArray* vector);
KESTRUNE_ENTRY unsigned int CoreRadioFloatArray_capacity(kestrune::flat::FloatArray* vector);
KESTRUNE_ENTRY void CoreRadioFloatArray_reserve(kestrune::flat::FloatArray* vector, unsigned int count);
// Returns 0 for a rejected index, which is also a perfectly ordinary sample or coefficient, so the
// error callback is the only sign of failure.
KESTRUNE_ENTRY float CoreRadioFloatArray_getitemcopy(kestrune::flat::FloatArray* vector, int index);
KESTRUNE_ENTRY float CoreRadioFloatArray_getitem(kestrune::flat::FloatArray* vector, int index);
KESTRUNE_ENTRY void CoreRadioFloatArray_setitem(kestrune::flat::FloatArray* vector, int index, float value);
KESTRUNE_ENTRY void CoreRadioFloatArray_AddRange(kestrune::flat::FloatArray* vector,
                                                 const kestrune::flat::FloatArray* other);
KESTRUNE_ENTRY kestrune::flat::FloatArray* CoreRadioFloatArray_GetRange(kestrune::flat::FloatArray* vector,
                                                                        int index, int count);
KESTRUNE_ENTRY void CoreRadioFloatArray_Insert(kestrune::flat::FloatArray* vector, int index, float value);
KESTRUNE_ENTRY void CoreRadioFloatArray_InsertRange(kestrune::flat::FloatArray* vector, int index,
                                                    const kestrune::flat::FloatArray* other);
KESTRUNE_ENTRY void CoreRadioFloatArray_RemoveAt(kestrune::flat::FloatArray* vector, int index);
KESTRUNE_ENTRY void CoreRadioFloatArray_RemoveRange(kestrune::flat::FloatArray* vector, int index, int count);
KESTRUNE_ENTRY kestrune::flat::FloatArray* CoreRadioFloatArray_Repeat(float value, int count);
KESTRUNE_ENTRY void CoreRadioFloatArray_Reverse__SWIG_0(kestrune::flat::FloatArray* vector);
KESTRUNE_ENTRY void CoreRadioFloatArray_Reverse__SWIG_1(kestrune::flat::FloatArray* vector, int index,
                                                        int count);
KESTRUNE_ENTRY void CoreRadioFloatArray_SetRange(kestrune::flat::FloatArray* vector, int index,
                                                 const kestrune::flat::FloatArray* other);
// Floating-point equality is exact. A value computed as 0.1f + 0.2f may fail to match a stored
// 0.3f, NaN is not equal even to itself, and 0.0 equals -0.0. The same holds for the index lookups
// and the removal by value below.
KESTRUNE_ENTRY unsigned int CoreRadioFloatArray_Contains(kestrune::flat::FloatArray* vector, float value);
KESTRUNE_ENTRY int CoreRadioFloatArray_IndexOf(kestrune::flat::FloatArray* vector, float value);
KESTRUNE_ENTRY int CoreRadioFloatArray_LastIndexOf(kestrune::flat::FloatArray* vector, float value);
KESTRUNE_ENTRY unsigned int CoreRadioFloatArray_Remove(kestrune::flat::FloatArray* vector, float value);

// CoreRadio (the engine root)
KESTRUNE_ENTRY CoreRadio* new_CoreRadio();
KESTRUNE_ENTRY void delete_CoreRadio(CoreRadio* root);
// Reports its outcome as a 32-bit bool, whereas CoreRadio_Stop returns nothing, so a host can test
// whether starting worked but gets no result from stopping.
KESTRUNE_ENTRY unsigned int CoreRadio_Start(CoreRadio* root);
KESTRUNE_ENTRY void CoreRadio_Stop(CoreRadio* root);
// Success is the return value, and the device handle comes back through the last argument, so the
// handle is worth reading only after a non-zero result. After a failure, ask for the reason on the
// same thread and before another open there, since the reason belongs to the latest attempt.
KESTRUNE_ENTRY unsigned int CoreRadio_OpenDevice(CoreRadio* root, const char* kind, unsigned int deviceType,
                                                 const char* id, unsigned int option, uint64_t* handle);
// Why the last CoreRadio_OpenDevice of the calling thread failed ("permission denied", "shorter
// than one second"); an empty text after a success or when no reason is known. The text names no
// file: the caller knows which one it asked for.
KESTRUNE_ENTRY char* CoreRadio_GetLastOpenError(CoreRadio* root);
KESTRUNE_ENTRY unsigned int CoreRadio_CloseDevice(CoreRadio* root, uint64_t handle);
// Turns a handle into an object pointer for the entries that work on a device directly. The handle
// stays the value to keep: it can be looked up again, while a raw pointer carries no sign of
// whether its device is still open.
KESTRUNE_ENTRY ICoreRadioDevice* CoreRadio_GetDevice(CoreRadio* root, uint64_t handle);
// A result of 0 is what a bad argument gives, so a host should test the rate before dividing by
// it, for example when it computes a duration from a sample count.
KESTRUNE_ENTRY double CoreRadio_GetDeviceSampleRate(CoreRadio* root, uint64_t handle);
// Refreshing and reading are separate steps. CoreRadio_GetDeviceList takes no discover flag, so a
// host that wants a fresh list calls this entry first and then reads the result.
KESTRUNE_ENTRY unsigned int CoreRadio_RefreshDeviceList(CoreRadio* root, unsigned int discover);
KESTRUNE_ENTRY kestrune::flat::DeviceList* CoreRadio_GetDeviceList(CoreRadio* root);
// Follows the pattern of CoreRadio_OpenDevice, with the outcome returned and the handle written
// through the pointer. Server and device handles share the type uint64_t, so the compiler cannot
// notice when one is passed where the other is expected.
KESTRUNE_ENTRY unsigned int CoreRadio_CreateServer(CoreRadio* root, const char* kind, const char* id,
                                                   unsigned int option, uint64_t* handle);
KESTRUNE_ENTRY unsigned int CoreRadio_DestroyServer(CoreRadio* root, uint64_t handle);
KESTRUNE_ENTRY ICoreRadioServer* CoreRadio_GetServer(CoreRadio* root, uint64_t handle);
KESTRUNE_ENTRY CoreRadioServerManager* CoreRadio_GetServerManager(CoreRadio* root);
KESTRUNE_ENTRY CoreRadioAudioManager* CoreRadio_GetAudioManager(CoreRadio* root);
KESTRUNE_ENTRY void CoreRadio_SetAudioMasterMute(CoreRadio* root, unsigned int mute);
KESTRUNE_ENTRY unsigned int CoreRadio_GetAudioMasterMute(CoreRadio* root);
// The gain is an unsigned integer and, unlike the mute state, has no getter among the root
// entries, so a host that wants to show it has to remember what it last set.
KESTRUNE_ENTRY void CoreRadio_SetAudioMasterGain(CoreRadio* root, unsigned int gain);
KESTRUNE_ENTRY char* CoreRadio_GetApplicationStateConfig(CoreRadio* root);
KESTRUNE_ENTRY unsigned int CoreRadio_SetApplicationStateConfig(CoreRadio* root, const char* json);
KESTRUNE_ENTRY char* CoreRadio_GetApplicationWindowConfig(CoreRadio* root);
KESTRUNE_ENTRY unsigned int CoreRadio_SetApplicationWindowConfig(CoreRadio* root, const char* json);
KESTRUNE_ENTRY char* CoreRadio_GetDockWindowConfig(CoreRadio* root);
// Takes the layout and its version as two texts, while CoreRadio_GetDockWindowConfig returns a
// single text. What the getter returns can therefore not be handed straight back as it is; the
// host has to supply both parts.
KESTRUNE_ENTRY unsigned int CoreRadio_SetDockWindowConfig(CoreRadio* root, const char* layout,
                                                          const char* version);
KESTRUNE_ENTRY char* CoreRadio_GetGlobalSettingsConfig(CoreRadio* root);
KESTRUNE_ENTRY unsigned int CoreRadio_SetGlobalSettingsConfig(CoreRadio* root, const char* json);
KESTRUNE_ENTRY char* CoreRadio_GetModuleSettingsConfig(CoreRadio* root);
KESTRUNE_ENTRY unsigned int CoreRadio_SetModuleSettingsConfig(CoreRadio* root, const char* json);
// Device state is stored per key, unlike the other configuration texts, which exist once per root.
// Reading and writing must use the same key text to reach the same state.
KESTRUNE_ENTRY char* CoreRadio_GetDeviceStateConfig(CoreRadio* root, const char* deviceKey);
KESTRUNE_ENTRY unsigned int CoreRadio_SetDeviceStateConfig(CoreRadio* root, const char* deviceKey,
                                                           const char* json);
KESTRUNE_ENTRY kestrune::flat::ServerList* CoreRadio_GetConfigServerList(CoreRadio* root);
// The list is const, so saving does not alter it and the caller remains its owner.
KESTRUNE_ENTRY unsigned int CoreRadio_SetConfigServerList(CoreRadio* root,
                                                          const kestrune::flat::ServerList* servers);
KESTRUNE_ENTRY char* CoreRadio_GetSettingsPath(CoreRadio* root);
// The notice of a settings file that could not be loaded and was kept aside; empty when none.
KESTRUNE_ENTRY char* CoreRadio_GetConfigLoadNotice(CoreRadio* root);
// What the last failed open of a remote server (or its failed authenticity check) told the user:
// the address tried and, for a server key, its fingerprint; empty when there is nothing to tell.
KESTRUNE_ENTRY char* CoreRadio_GetNetworkNotice(CoreRadio* root);
KESTRUNE_ENTRY char* CoreRadio_GetBuildHash(CoreRadio* root);
KESTRUNE_ENTRY char* CoreRadio_GetBuildType(CoreRadio* root);

// CoreRadioAudioManager
KESTRUNE_ENTRY CoreRadioAudioManager* new_CoreRadioAudioManager();
KESTRUNE_ENTRY void delete_CoreRadioAudioManager(CoreRadioAudioManager* manager);
// The new input's id is written through the pointer, and the return value tells whether creation
// worked. The later entries take the id by value, so it has to be stored by the caller for as long
// as the input is in use.
KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_CreateInput(CoreRadioAudioManager* manager,
                                                              audioinput_t* id, unsigned int blocking);
KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_RemoveInput(CoreRadioAudioManager* manager,
                                                              audioinput_t id);
// A bare float pointer carries no length, so the count has to match the buffer the host really
// supplies; the entry has no means of checking it. Nothing is returned, so the caller does not
// learn how much was taken.
KESTRUNE_ENTRY void CoreRadioAudioManager_WriteAudio(CoreRadioAudioManager* manager, audioinput_t id,
                                                     float* samples, unsigned int count);
KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_SetInputVolume(CoreRadioAudioManager* manager,
                                                                 audioinput_t id, unsigned int volume);
KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_SetInputMute(CoreRadioAudioManager* manager,
                                                               audioinput_t id, unsigned int mute);
KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_SetInputAudioRouting(CoreRadioAudioManager* manager,
                                                                       audioinput_t id, int mode);
// The device index is signed, while the unsigned parameters around it cannot carry a negative
// number.
KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_SetInputOutputDevice(CoreRadioAudioManager* manager,
                                                                       audioinput_t id, int deviceIndex);
KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_SetInputOutputGainEnabled(CoreRadioAudioManager* manager,
                                                                            audioinput_t id,
                                                                            unsigned int enabled);
KESTRUNE_ENTRY void CoreRadioAudioManager_SetMasterOutputGain(CoreRadioAudioManager* manager,
                                                              unsigned int gain);
KESTRUNE_ENTRY void CoreRadioAudioManager_SetMasterMute(CoreRadioAudioManager* manager, unsigned int mute);
KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_GetMasterMute(CoreRadioAudioManager* manager);
KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_GetBufferMs(CoreRadioAudioManager* manager);
// The names arrive as a StringList and are read with the CoreRadioStringList entries, including
// the rule that each position has to be freed.
KESTRUNE_ENTRY kestrune::flat::StringList* CoreRadioAudioManager_GetDeviceList(
    CoreRadioAudioManager* manager);

// CoreRadioServerManager
KESTRUNE_ENTRY CoreRadioServerManager* new_CoreRadioServerManager(CoreRadio* root);
KESTRUNE_ENTRY void delete_CoreRadioServerManager(CoreRadioServerManager* manager);
// Arguments are passed as a list of separate texts, so an argument that contains spaces needs no
// quoting. The entry returns nothing, which means a caller cannot read success or failure from it.
KESTRUNE_ENTRY void CoreRadioServerManager_Execute(CoreRadioServerManager* manager,
                                                   kestrune::flat::StringList* arguments);
// Takes no manager, so it can be called before one has been created.
KESTRUNE_ENTRY unsigned int CoreRadioServerManager_AttachOrCreateConsole(int value);

// CoreRadioAudioRoutingProcessor
KESTRUNE_ENTRY CoreRadioAudioRoutingProcessor* new_CoreRadioAudioRoutingProcessor();
KESTRUNE_ENTRY void delete_CoreRadioAudioRoutingProcessor(CoreRadioAudioRoutingProcessor* processor);
// The mode is kept in the processor and is not an argument of Execute, so it has to be set before
// the audio it should apply to. Two streams with different modes need two processors.
KESTRUNE_ENTRY void CoreRadioAudioRoutingProcessor_SetRoutingMode(CoreRadioAudioRoutingProcessor* processor,
                                                                  int mode);
// Source and destination are raw buffers whose lengths the entry cannot see. Both have to be large
// enough for the given count, or memory beyond them is read or written.
KESTRUNE_ENTRY void CoreRadioAudioRoutingProcessor_Execute(CoreRadioAudioRoutingProcessor* processor,
                                                           float* source, float* destination,
                                                           unsigned int count);

// CoreRadioWfmDemphasisFilter
KESTRUNE_ENTRY CoreRadioWfmDemphasisFilter* new_CoreRadioWfmDemphasisFilter();
KESTRUNE_ENTRY void delete_CoreRadioWfmDemphasisFilter(CoreRadioWfmDemphasisFilter* filter);
// The coefficients of a digital de-emphasis filter depend on the time constant in relation to the
// sample interval. A change of sample rate alone therefore calls for a new configuration, even
// when the time constant stays the same.
KESTRUNE_ENTRY void CoreRadioWfmDemphasisFilter_Configure(CoreRadioWfmDemphasisFilter* filter,
                                                          int timeConstant, double sampleRate);

// CoreRadioRdsGroupDecoder
KESTRUNE_ENTRY CoreRadioRdsGroupDecoder* new_CoreRadioRdsGroupDecoder();
KESTRUNE_ENTRY void delete_CoreRadioRdsGroupDecoder(CoreRadioRdsGroupDecoder* decoder);
// An RDS group has four blocks with 16 data bits each, passed here as separate 32-bit values, with
// the group version as a bool beside them. Texts are spread over many groups: an 8-character
// station name comes two characters at a time and needs four groups, and a 64-character radio text
// in version A groups needs sixteen. Groups must therefore be fed to one decoder in the order
// received.
KESTRUNE_ENTRY void CoreRadioRdsGroupDecoder_ExecuteGroup(CoreRadioRdsGroupDecoder* decoder,
                                                          unsigned int blockA, unsigned int blockB,
                                                          unsigned int blockC, unsigned int blockD,
                                                          unsigned int versionB);
// Text collected from several groups belongs to a single station, so after retuning a reset keeps
// characters of the old station from mixing with those of the new one.
KESTRUNE_ENTRY void CoreRadioRdsGroupDecoder_Reset(CoreRadioRdsGroupDecoder* decoder);
// Europe and North America assign different meanings to the same programme type number: 10 stands
// for pop music in RDS and for country in RBDS. The setting therefore decides how a received
// number is worded.
KESTRUNE_ENTRY void CoreRadioRdsGroupDecoder_SetIsRbdsPtyStandard(CoreRadioRdsGroupDecoder* decoder,
                                                                  unsigned int isRbds);
// UpdateCallback is nested in the decoder class, and a nested type cannot be named while its class
// is only forward declared. That is why this header includes the decoder's header. The hook
// crosses as a pointer to such an object, whereas the registration entries take plain function
// pointers by value.
KESTRUNE_ENTRY void CoreRadioRdsGroupDecoder_SetUpdateCallback(
    CoreRadioRdsGroupDecoder* decoder, const CoreRadioRdsGroupDecoder::UpdateCallback* hook);

// CoreRadioFftWindow
KESTRUNE_ENTRY CoreRadioFftWindow* new_CoreRadioFftWindow();
KESTRUNE_ENTRY void delete_CoreRadioFftWindow(CoreRadioFftWindow* window);
// Neither this entry nor the two after it takes a CoreRadioFftWindow, so none of them depends on a
// window object. The coefficients come back as a FloatArray that can be passed on to
// CoreRadioFftWindow_Apply.
KESTRUNE_ENTRY kestrune::flat::FloatArray* CoreRadioFftWindow_Build(unsigned int type, unsigned int size);
// Takes the same kind of type number as Build. Use the same number for both, otherwise the factor
// belongs to a different window than the coefficients.
KESTRUNE_ENTRY float CoreRadioFftWindow_GetCorrectionFactor(unsigned int type);
// Only the coefficients know their own length; source and destination are bare pointers, so the
// count has to fit all three. Coefficients built for 1024 points do not cover a count of 2048.
KESTRUNE_ENTRY void CoreRadioFftWindow_Apply(complex_t* destination, complex_t* source,
                                             kestrune::flat::FloatArray* coefficients, unsigned int count);

// Constants of the headless server: option defaults (texts) and limits (integers).
KESTRUNE_ENTRY int TCPPORT_MIN_get();
KESTRUNE_ENTRY int TCPPORT_MAX_get();
// Defaults are texts, like options typed on a command line, while the limits are integers. A
// default has to be parsed before it can be compared with TCPPORT_MIN_get and TCPPORT_MAX_get.
// Text getters also need the string factory to be registered, which the integer getters do not.
KESTRUNE_ENTRY char* DEFAULT_PORT_get();
KESTRUNE_ENTRY char* DEFAULT_IP_get();
KESTRUNE_ENTRY char* DEFAULT_SAMPLERATE_get();
KESTRUNE_ENTRY char* DEFAULT_FREQUENCY_get();
KESTRUNE_ENTRY char* DEFAULT_BIAST_get();
KESTRUNE_ENTRY char* DEFAULT_ANTENNA_get();
KESTRUNE_ENTRY char* DEFAULT_RFNOTCH_get();
KESTRUNE_ENTRY char* DEFAULT_DABNOTCH_get();
KESTRUNE_ENTRY char* DEFAULT_LNASTATE_get();
KESTRUNE_ENTRY char* DEFAULT_IFGR_get();
KESTRUNE_ENTRY char* DEFAULT_IFAGC_get();
KESTRUNE_ENTRY char* DEFAULT_SETPOINT_get();
KESTRUNE_ENTRY char* DEFAULT_AGCATTACK_get();
KESTRUNE_ENTRY char* DEFAULT_AGCDECAY_get();
KESTRUNE_ENTRY char* DEFAULT_AGCDECAYDELAY_get();
KESTRUNE_ENTRY char* DEFAULT_AGCDECAYTHRESHOLD_get();
KESTRUNE_ENTRY char* DEFAULT_PPMCORRECTION_get();
KESTRUNE_ENTRY int IFGR_MIN_get();
KESTRUNE_ENTRY int IFGR_MAX_get();
KESTRUNE_ENTRY int IFAGC_MIN_get();
KESTRUNE_ENTRY int IFAGC_MAX_get();
KESTRUNE_ENTRY char* DEFAULT_CLIENTS_get();
// An integer limit for an option whose default, DEFAULT_CLIENTS_get, is a text. Only an upper
// limit is exported for it, without a matching minimum.
KESTRUNE_ENTRY int MAX_CLIENTS_get();
// The word order differs between the limits, with MIN in front here and behind in IFGR_MIN_get.
// Hosts bind by the exact string, so the names cannot be made uniform on one side alone.
KESTRUNE_ENTRY int MIN_SETPOINT_get();
KESTRUNE_ENTRY int MAX_SETPOINT_get();
KESTRUNE_ENTRY int MIN_AGCPARAMS_get();
KESTRUNE_ENTRY int MAX_AGCPARAMS_get();
// Exported apart from MAX_AGCPARAMS_get, so a host that checks a decay threshold has a limit of
// its own to use.
KESTRUNE_ENTRY int MAX_DECAYTHRESHOLD_get();
