/*
 * Gives the host plain functions to create, fill, walk, change and delete lists of devices,
 * servers and texts. Apart from the new and delete entries, which handle the list object directly,
 * the entries pass their arguments to one of three constant FlatList objects, one per element
 * type. A small value struct for each type tells how a raw host pointer becomes an element. The
 * host holds lists and iterators as pointers and hands them back with later calls, so a list has
 * to stay alive until its last use. The bodies run inside KESTRUNE_CALL.
 */
#include "flatapi/CoreRadioFlatLists.h"

#include <string>

#include "flatapi/KestruneEntries.h"
#include "interfaces/CoreRadioDeviceList.h"
#include "root/CoreRadio.h"

using namespace kestrune::flat;

namespace {

// Tells FlatList how a device arrives: Raw is the pointer type the host passes, Convert makes the
// element from it.
struct DeviceValue {
    using Raw = const coreradio_device_t*;
    // Returns by value, so the device is copied out of the host's struct and the list does not
    // depend on that pointer afterwards. A null pointer cannot be copied from and is reported with
    // this message.
    static coreradio_device_t Convert(Raw value) { return Ref(value, "coreradio_device_t const & is null"); }
};

// Same role for texts: the host passes a NUL-terminated buffer and the element is a std::string.
struct TextValue {
    using Raw = const char*;
    // The returned string has its own storage, so the host may reuse its buffer after the call.
    // Text takes no message, since it reports a null text by itself.
    static std::string Convert(Raw value) { return Text(value); }
};

// Holds the rules for device lists, not a list: the list comes in with the call, so this one
// constant object serves all device lists. The message names the list type for the case of a null
// list.
const FlatList<coreradio_device_t, DeviceValue> kDevices("CoreRadioDeviceList * is null");
struct ServerValue {
    using Raw = const coreradio_server_t*;
    // The copy is made as for devices; the message differs so that the report names the type that
    // was null.
    static coreradio_server_t Convert(Raw value) { return Ref(value, "coreradio_server_t const & is null"); }
};

// The element type and the value struct must belong together, because Convert's result is what
// becomes an element.
const FlatList<coreradio_server_t, ServerValue> kServers("CoreRadioServerList * is null");
// Also used for looking up by value, which the entries offer for texts but not for devices or
// servers.
const FlatList<std::string, TextValue> kTexts("CoreRadioStringList * is null");

}  // namespace

// CoreRadioDeviceList

KESTRUNE_ENTRY kestrune::flat::DeviceList* new_CoreRadioDeviceList() {
    // The inner return yields the result of the body and the outer one hands it to the host; both
    // are needed in entries with a result. The new list is owned by the host until it calls
    // delete_CoreRadioDeviceList.
    return KESTRUNE_CALL({ return new kestrune::flat::DeviceList(); });
}
KESTRUNE_ENTRY void delete_CoreRadioDeviceList(kestrune::flat::DeviceList* list) {
    // Deleting a null list does nothing, as C++ defines it, so no check is made here. Iterators
    // into the list must not be used to reach elements afterwards.
    KESTRUNE_CALL({ delete list; });
}
KESTRUNE_ENTRY void CoreRadioDeviceList_push_front(kestrune::flat::DeviceList* list,
                                                   const coreradio_device_t* value) {
    // The raw pointer goes in unconverted; turning it into a device, with the null check, is left
    // to DeviceValue.
    KESTRUNE_CALL({ kDevices.PushFront(list, value); });
}
KESTRUNE_ENTRY void CoreRadioDeviceList_push_back(kestrune::flat::DeviceList* list,
                                                  const coreradio_device_t* value) {
    KESTRUNE_CALL({ kDevices.PushBack(list, value); });
}
KESTRUNE_ENTRY void CoreRadioDeviceList_RemoveFirst(kestrune::flat::DeviceList* list) {
    KESTRUNE_CALL({ kDevices.RemoveFirst(list); });
}
KESTRUNE_ENTRY void CoreRadioDeviceList_RemoveLast(kestrune::flat::DeviceList* list) {
    KESTRUNE_CALL({ kDevices.RemoveLast(list); });
}
KESTRUNE_ENTRY unsigned int CoreRadioDeviceList_size(kestrune::flat::DeviceList* list) {
    // The count crosses the flat layer as unsigned int, whatever wider type the container counts
    // in.
    return KESTRUNE_CALL({ return kDevices.Size(list); });
}
KESTRUNE_ENTRY void CoreRadioDeviceList_Clear(kestrune::flat::DeviceList* list) {
    KESTRUNE_CALL({ kDevices.Clear(list); });
}
KESTRUNE_ENTRY coreradio_device_t* CoreRadioDeviceList_getItem(kestrune::flat::DeviceList* list,
                                                               kestrune::flat::DeviceListIterator* iter) {
    // Hands out the address of the device that Item refers to, not a copy, so the pointer is good
    // only while that element exists, and the host must not free it.
    return KESTRUNE_CALL({ return &kDevices.Item(list, iter); });
}
KESTRUNE_ENTRY void CoreRadioDeviceList_setItem(kestrune::flat::DeviceList* list,
                                                kestrune::flat::DeviceListIterator* iter,
                                                const coreradio_device_t* value) {
    // Takes the new value by pointer as the push entries do, so the host's struct is copied and
    // stays the host's.
    KESTRUNE_CALL({ kDevices.SetItem(list, iter, value); });
}
KESTRUNE_ENTRY kestrune::flat::DeviceListIterator* CoreRadioDeviceList_getFirstIter(
    kestrune::flat::DeviceList* list) {
    // Start of a walk: the iterator returned here is passed to getItem for the element and to
    // getNextIter to move on.
    return KESTRUNE_CALL({ return kDevices.First(list); });
}
KESTRUNE_ENTRY kestrune::flat::DeviceListIterator* CoreRadioDeviceList_getLastIter(
    kestrune::flat::DeviceList* list) {
    return KESTRUNE_CALL({ return kDevices.Last(list); });
}
KESTRUNE_ENTRY kestrune::flat::DeviceListIterator* CoreRadioDeviceList_getNextIter(
    kestrune::flat::DeviceList* list, kestrune::flat::DeviceListIterator* iter) {
    // The list is passed along with the iterator, so both must belong together.
    return KESTRUNE_CALL({ return kDevices.Next(list, iter); });
}
KESTRUNE_ENTRY kestrune::flat::DeviceListIterator* CoreRadioDeviceList_getPrevIter(
    kestrune::flat::DeviceList* list, kestrune::flat::DeviceListIterator* iter) {
    return KESTRUNE_CALL({ return kDevices.Previous(list, iter); });
}
KESTRUNE_ENTRY kestrune::flat::DeviceListIterator* CoreRadioDeviceList_insertNode(
    kestrune::flat::DeviceList* list, kestrune::flat::DeviceListIterator* iter,
    const coreradio_device_t* value) {
    // The iterator gives the position and the result is an iterator again, so the host can carry
    // on from there without starting a new walk.
    return KESTRUNE_CALL({ return kDevices.Insert(list, iter, value); });
}
KESTRUNE_ENTRY void CoreRadioDeviceList_eraseIter(kestrune::flat::DeviceList* list,
                                                  kestrune::flat::DeviceListIterator* iter) {
    // Works on the list's element, in contrast to deleteIter below, which is about the iterator
    // object.
    KESTRUNE_CALL({ kDevices.Erase(list, iter); });
}
KESTRUNE_ENTRY void CoreRadioDeviceList_deleteIter(kestrune::flat::DeviceList* list,
                                                   kestrune::flat::DeviceListIterator* iter) {
    // The list is not passed on: disposing of an iterator leaves the list and its elements as they
    // are. The parameter keeps the signature in line with the other iterator entries.
    KESTRUNE_CALL({ kDevices.DeleteIterator(iter); });
}
KESTRUNE_ENTRY unsigned int CoreRadioDeviceList_equals(kestrune::flat::DeviceList* list,
                                                       kestrune::flat::DeviceListIterator* first,
                                                       kestrune::flat::DeviceListIterator* second) {
    // Compares the two iterators, not the devices they point to, and leaves the list out of it.
    // Flag turns the answer into the unsigned int used for a bool in the flat layer.
    return KESTRUNE_CALL({ return Flag(kDevices.Equals(first, second)); });
}
// CoreRadioServerList

KESTRUNE_ENTRY kestrune::flat::ServerList* new_CoreRadioServerList() {
    // From here the server entries repeat the device entries name for name, with kServers in place
    // of kDevices, so a change in the behaviour of one set usually belongs in the other as well.
    return KESTRUNE_CALL({ return new kestrune::flat::ServerList(); });
}
KESTRUNE_ENTRY void delete_CoreRadioServerList(kestrune::flat::ServerList* list) {
    KESTRUNE_CALL({ delete list; });
}
KESTRUNE_ENTRY void CoreRadioServerList_push_front(kestrune::flat::ServerList* list,
                                                   const coreradio_server_t* value) {
    KESTRUNE_CALL({ kServers.PushFront(list, value); });
}
KESTRUNE_ENTRY void CoreRadioServerList_push_back(kestrune::flat::ServerList* list,
                                                  const coreradio_server_t* value) {
    KESTRUNE_CALL({ kServers.PushBack(list, value); });
}
KESTRUNE_ENTRY void CoreRadioServerList_RemoveFirst(kestrune::flat::ServerList* list) {
    KESTRUNE_CALL({ kServers.RemoveFirst(list); });
}
KESTRUNE_ENTRY void CoreRadioServerList_RemoveLast(kestrune::flat::ServerList* list) {
    KESTRUNE_CALL({ kServers.RemoveLast(list); });
}
KESTRUNE_ENTRY unsigned int CoreRadioServerList_size(kestrune::flat::ServerList* list) {
    return KESTRUNE_CALL({ return kServers.Size(list); });
}
KESTRUNE_ENTRY void CoreRadioServerList_Clear(kestrune::flat::ServerList* list) {
    KESTRUNE_CALL({ kServers.Clear(list); });
}
KESTRUNE_ENTRY coreradio_server_t* CoreRadioServerList_getItem(kestrune::flat::ServerList* list,
                                                               kestrune::flat::ServerListIterator* iter) {
    // As with devices, the host gets the address of the element itself, and a write through it
    // changes the list.
    return KESTRUNE_CALL({ return &kServers.Item(list, iter); });
}
KESTRUNE_ENTRY void CoreRadioServerList_setItem(kestrune::flat::ServerList* list,
                                                kestrune::flat::ServerListIterator* iter,
                                                const coreradio_server_t* value) {
    KESTRUNE_CALL({ kServers.SetItem(list, iter, value); });
}
KESTRUNE_ENTRY kestrune::flat::ServerListIterator* CoreRadioServerList_getFirstIter(
    kestrune::flat::ServerList* list) {
    return KESTRUNE_CALL({ return kServers.First(list); });
}
KESTRUNE_ENTRY kestrune::flat::ServerListIterator* CoreRadioServerList_getLastIter(
    kestrune::flat::ServerList* list) {
    return KESTRUNE_CALL({ return kServers.Last(list); });
}
KESTRUNE_ENTRY kestrune::flat::ServerListIterator* CoreRadioServerList_getNextIter(
    kestrune::flat::ServerList* list, kestrune::flat::ServerListIterator* iter) {
    return KESTRUNE_CALL({ return kServers.Next(list, iter); });
}
KESTRUNE_ENTRY kestrune::flat::ServerListIterator* CoreRadioServerList_getPrevIter(
    kestrune::flat::ServerList* list, kestrune::flat::ServerListIterator* iter) {
    return KESTRUNE_CALL({ return kServers.Previous(list, iter); });
}
KESTRUNE_ENTRY kestrune::flat::ServerListIterator* CoreRadioServerList_insertNode(
    kestrune::flat::ServerList* list, kestrune::flat::ServerListIterator* iter,
    const coreradio_server_t* value) {
    return KESTRUNE_CALL({ return kServers.Insert(list, iter, value); });
}
KESTRUNE_ENTRY void CoreRadioServerList_eraseIter(kestrune::flat::ServerList* list,
                                                  kestrune::flat::ServerListIterator* iter) {
    KESTRUNE_CALL({ kServers.Erase(list, iter); });
}
KESTRUNE_ENTRY void CoreRadioServerList_deleteIter(kestrune::flat::ServerList* list,
                                                   kestrune::flat::ServerListIterator* iter) {
    // As in the device list, only the iterator is used.
    KESTRUNE_CALL({ kServers.DeleteIterator(iter); });
}
KESTRUNE_ENTRY unsigned int CoreRadioServerList_equals(kestrune::flat::ServerList* list,
                                                       kestrune::flat::ServerListIterator* first,
                                                       kestrune::flat::ServerListIterator* second) {
    return KESTRUNE_CALL({ return Flag(kServers.Equals(first, second)); });
}
// CoreRadioStringList

KESTRUNE_ENTRY kestrune::flat::StringList* new_CoreRadioStringList() {
    // The text entries follow the same pattern, with two differences: values travel as character
    // buffers instead of struct pointers, and three lookups by value are added at the end.
    return KESTRUNE_CALL({ return new kestrune::flat::StringList(); });
}
KESTRUNE_ENTRY void delete_CoreRadioStringList(kestrune::flat::StringList* list) {
    KESTRUNE_CALL({ delete list; });
}
KESTRUNE_ENTRY void CoreRadioStringList_push_front(kestrune::flat::StringList* list, const char* value) {
    KESTRUNE_CALL({ kTexts.PushFront(list, value); });
}
KESTRUNE_ENTRY void CoreRadioStringList_push_back(kestrune::flat::StringList* list, const char* value) {
    KESTRUNE_CALL({ kTexts.PushBack(list, value); });
}
KESTRUNE_ENTRY void CoreRadioStringList_RemoveFirst(kestrune::flat::StringList* list) {
    KESTRUNE_CALL({ kTexts.RemoveFirst(list); });
}
KESTRUNE_ENTRY void CoreRadioStringList_RemoveLast(kestrune::flat::StringList* list) {
    KESTRUNE_CALL({ kTexts.RemoveLast(list); });
}
KESTRUNE_ENTRY unsigned int CoreRadioStringList_size(kestrune::flat::StringList* list) {
    return KESTRUNE_CALL({ return kTexts.Size(list); });
}
KESTRUNE_ENTRY void CoreRadioStringList_Clear(kestrune::flat::StringList* list) {
    KESTRUNE_CALL({ kTexts.Clear(list); });
}
KESTRUNE_ENTRY char* CoreRadioStringList_getItem(kestrune::flat::StringList* list,
                                                 kestrune::flat::StringListIterator* iter) {
    // A std::string cannot cross the flat layer, so unlike the getItem of the other lists this one
    // returns a character buffer that MakeString makes from the element. Changing an element
    // therefore goes through setItem.
    return KESTRUNE_CALL({ return MakeString(kTexts.Item(list, iter)); });
}
KESTRUNE_ENTRY void CoreRadioStringList_setItem(kestrune::flat::StringList* list,
                                                kestrune::flat::StringListIterator* iter, const char* value) {
    // The text is converted by TextValue, so a null value is reported instead of being stored as
    // an empty text.
    KESTRUNE_CALL({ kTexts.SetItem(list, iter, value); });
}
KESTRUNE_ENTRY kestrune::flat::StringListIterator* CoreRadioStringList_getFirstIter(
    kestrune::flat::StringList* list) {
    return KESTRUNE_CALL({ return kTexts.First(list); });
}
KESTRUNE_ENTRY kestrune::flat::StringListIterator* CoreRadioStringList_getLastIter(
    kestrune::flat::StringList* list) {
    return KESTRUNE_CALL({ return kTexts.Last(list); });
}
KESTRUNE_ENTRY kestrune::flat::StringListIterator* CoreRadioStringList_getNextIter(
    kestrune::flat::StringList* list, kestrune::flat::StringListIterator* iter) {
    return KESTRUNE_CALL({ return kTexts.Next(list, iter); });
}
KESTRUNE_ENTRY kestrune::flat::StringListIterator* CoreRadioStringList_getPrevIter(
    kestrune::flat::StringList* list, kestrune::flat::StringListIterator* iter) {
    return KESTRUNE_CALL({ return kTexts.Previous(list, iter); });
}
KESTRUNE_ENTRY kestrune::flat::StringListIterator* CoreRadioStringList_insertNode(
    kestrune::flat::StringList* list, kestrune::flat::StringListIterator* iter, const char* value) {
    return KESTRUNE_CALL({ return kTexts.Insert(list, iter, value); });
}
KESTRUNE_ENTRY void CoreRadioStringList_eraseIter(kestrune::flat::StringList* list,
                                                  kestrune::flat::StringListIterator* iter) {
    KESTRUNE_CALL({ kTexts.Erase(list, iter); });
}
KESTRUNE_ENTRY void CoreRadioStringList_deleteIter(kestrune::flat::StringList* list,
                                                   kestrune::flat::StringListIterator* iter) {
    KESTRUNE_CALL({ kTexts.DeleteIterator(iter); });
}
KESTRUNE_ENTRY unsigned int CoreRadioStringList_equals(kestrune::flat::StringList* list,
                                                       kestrune::flat::StringListIterator* first,
                                                       kestrune::flat::StringListIterator* second) {
    return KESTRUNE_CALL({ return Flag(kTexts.Equals(first, second)); });
}
KESTRUNE_ENTRY unsigned int CoreRadioStringList_Contains(kestrune::flat::StringList* list,
                                                         const char* value) {
    // Goes by the text itself, so the host needs no iterator, and the answer crosses as a flag.
    return KESTRUNE_CALL({ return Flag(kTexts.Contains(list, value)); });
}
KESTRUNE_ENTRY unsigned int CoreRadioStringList_Remove(kestrune::flat::StringList* list, const char* value) {
    // Removes by value, where eraseIter needs a position; the flag passes on what Remove answered.
    return KESTRUNE_CALL({ return Flag(kTexts.Remove(list, value)); });
}
KESTRUNE_ENTRY kestrune::flat::StringListIterator* CoreRadioStringList_find(kestrune::flat::StringList* list,
                                                                            const char* value) {
    // Leads from a text to an iterator, which the host can then give to entries such as setItem or
    // eraseIter. Contains is enough when the position does not matter.
    return KESTRUNE_CALL({ return kTexts.Find(list, value); });
}
