// The flat entries of the value records, lists and vectors, the utility classes and the entry
// boundary itself, called as a host calls them.

#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "audio/CoreRadioAudioRoutingProcessor.h"
#include "dsp/CoreRadioWfmDemphasisFilter.h"
#include "flatapi/CoreRadioFlatCall.h"
#include "flatapi/KestruneEntries.h"
#include "flatapi/tests/FlatTestHost.h"
#include "rds/CoreRadioRdsGroupDecoderUpdate.h"
#include "root/CoreRadio.h"

namespace {

using namespace veltrix::flattest;
using kestrune::flat::FloatArray;

// ---- boundary --------------------------------------------------------------------------------

class FlatBoundary : public FlatTest {};

// Call runs the given callable under an entry's name. An exception ends there: it becomes one
// report through the registered host callbacks and the zero value of the return type. RegisterHost
// puts OnGeneral in all eleven general slots, so these checks cover the kind and the text but not
// which of the eleven was used.
TEST_F(FlatBoundary, UnexpectedFailuresAreReportedWithoutTheirTextAndNeverEscape) {
    // The failure's own text may quote the caller's data; only the entry's name is passed on.
    const int result =
        kestrune::flat::Call("SomeEntry", []() -> int { throw std::runtime_error("password=x"); });
    // The zero of the return type is what the host sees after a failure, so the report is the sole
    // sign that this 0 is not a real result.
    EXPECT_EQ(result, 0);
    // OnlyReport also clears the record. It has to run after each failing call, or the next one
    // would find two reports.
    Report report = OnlyReport();
    EXPECT_EQ(report.kind, ReportKind::General);
    EXPECT_EQ(report.message, "unexpected engine failure in SomeEntry");

    // std::bad_alloc gets a text of its own, apart from other exceptions, and a pointer-returning
    // entry yields null.
    void* pointer = kestrune::flat::Call("OtherEntry", []() -> void* { throw std::bad_alloc(); });
    EXPECT_EQ(pointer, nullptr);
    report = OnlyReport();
    EXPECT_EQ(report.kind, ReportKind::General);
    EXPECT_EQ(report.message, "out of memory in OtherEntry");

    // An int is not derived from std::exception, so this passes only if the boundary also catches
    // exceptions of unrelated types. The callable returns void, which leaves the report as the one
    // thing to check.
    kestrune::flat::Call("ThirdEntry", []() { throw 42; });
    EXPECT_EQ(OnlyReport().message, "unexpected engine failure in ThirdEntry");
}

// Covers the fallback order: when the general slots are empty, the same text goes to the argument
// callback, so the failure still reaches the host.
TEST_F(FlatBoundary, WithoutGeneralCallbacksUnexpectedFailuresUseTheArgumentError) {
    // Eleven nulls replace the callbacks that SetUp installed, while the argument callbacks stay
    // registered. The registration outlives the test, but the next SetUp installs the full set
    // again, so nothing is restored here.
    SWIGRegisterExceptionCallbacks_coreradiobackend(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr, nullptr);
    kestrune::flat::Call("SomeEntry", []() { throw std::logic_error("x"); });
    const Report report = OnlyReport();
    EXPECT_EQ(report.kind, ReportKind::Argument);
    EXPECT_EQ(report.message, "unexpected engine failure in SomeEntry");
    // The fallback passes an empty parameter name, not a null one. Optional keeps the two apart:
    // "" becomes a present, empty string and null becomes nullopt.
    EXPECT_EQ(report.parameter, "");
}

// Follows one text field through setter, getter and host string factory. Each getter result is a
// heap copy made by MakeHostString, and Take frees it.
TEST_F(FlatBoundary, TextResultsComeFromExactlyOneFactoryCallAndNullWithoutAFactory) {
    auto* record = new_coreradio_device_t();
    // The text holds multi-byte UTF-8 sequences, which must come back byte for byte with no
    // conversion on the way.
    coreradio_device_t_displayName_set(record, "Gr\xc3\xbc\xc3\x9f Gott \xc2\xb0");
    EXPECT_EQ(Take(coreradio_device_t_displayName_get(record)), "Gr\xc3\xbc\xc3\x9f Gott \xc2\xb0");
    // One call for one getter shows that the setter does not go through the factory. The count is
    // read before the next getter, which would raise it to 2.
    EXPECT_EQ(StringsMade(), 1);
    coreradio_device_t_displayName_set(record, "");
    EXPECT_EQ(Take(coreradio_device_t_displayName_get(record)), "");  // empty, not null

    // With no factory there is nothing to build the host's string with, so the getter returns
    // null. The final ExpectNoReport shows that this is not treated as an error.
    SWIGRegisterStringCallback_coreradiobackend(nullptr);
    EXPECT_EQ(coreradio_device_t_displayName_get(record), nullptr);
    delete_coreradio_device_t(record);
    ExpectNoReport();
}

// Deleting follows the rule of C++ delete and free: null is accepted silently. That differs from
// the other entries, which report a null object, so a host may release a handle without testing it
// first.
TEST_F(FlatBoundary, DeletingNullDoesNothing) {
    delete_coreradio_device_t(nullptr);
    delete_coreradio_server_t(nullptr);
    delete_CoreRadioRdsGroupDecoderUpdate(nullptr);
    delete_CoreRadioDeviceList(nullptr);
    delete_CoreRadioServerList(nullptr);
    delete_CoreRadioStringList(nullptr);
    // Both the list and the iterator are null here, so neither may be looked at before the null
    // check.
    CoreRadioDeviceList_deleteIter(nullptr, nullptr);
    delete_CoreRadioBinsArray(nullptr);
    delete_CoreRadioFloatArray(nullptr);
    delete_CoreRadio(nullptr);
    delete_CoreRadioAudioManager(nullptr);
    delete_CoreRadioServerManager(nullptr);
    delete_CoreRadioAudioRoutingProcessor(nullptr);
    delete_CoreRadioWfmDemphasisFilter(nullptr);
    delete_CoreRadioRdsGroupDecoder(nullptr);
    delete_CoreRadioFftWindow(nullptr);
    ExpectNoReport();
}

// For a null object an entry reports ArgumentNull, with the C++ type in the message and a null
// parameter name, and returns its neutral result: 0 for numbers, null for pointers. Each call is
// followed by its own check because OnlyReport demands exactly one report.
TEST_F(FlatBoundary, ANullObjectIsReportedInsteadOfUsed) {
    EXPECT_EQ(CoreRadio_Start(nullptr), 0u);
    ExpectArgumentNull("CoreRadio * is null");
    EXPECT_EQ(CoreRadioFloatArray_size(nullptr), 0u);
    ExpectArgumentNull("CoreRadioFloatArray * is null");
    EXPECT_EQ(CoreRadioStringList_getFirstIter(nullptr), nullptr);
    ExpectArgumentNull("CoreRadioStringList * is null");
    EXPECT_EQ(coreradio_server_t_password_get(nullptr), nullptr);
    ExpectArgumentNull("coreradio_server_t * is null");
    // The refused password getter returned a plain null and did not ask the factory for a string.
    EXPECT_EQ(StringsMade(), 0);
}

// ---- records ---------------------------------------------------------------------------------

class FlatRecords : public FlatTest {};

// Writes each record's fields through the setters and reads them back, after sampling some fields
// of the fresh record. Text starts as "" and not null, which Take would show as nullopt; numbers
// and flags start at 0.
TEST_F(FlatRecords, NewRecordsAreEmptyAndEveryFieldRoundTrips) {
    auto* device = new_coreradio_device_t();
    EXPECT_EQ(Take(coreradio_device_t_type_get(device)), "");
    EXPECT_EQ(coreradio_device_t_deviceType_get(device), 0u);
    EXPECT_EQ(coreradio_device_t_breadcrum_get(device), 0);
    EXPECT_EQ(coreradio_device_t_autoDiscovered_get(device), 0u);
    coreradio_device_t_type_set(device, "Tolvan");
    coreradio_device_t_deviceType_set(device, 4);
    coreradio_device_t_displayName_set(device, "TolvanE (dual)");
    coreradio_device_t_id_set(device, "serial 0042");
    coreradio_device_t_breadcrum_set(device, -5);
    coreradio_device_t_hasSecondaryReceiver_set(device, 2);  // any non-zero value is true
    // As an unsigned int this is the value with all bits set. Flags are stored as booleans, so it
    // reads back as 1 and not as the number that was passed.
    coreradio_device_t_autoDiscovered_set(device, static_cast<unsigned int>(-1));
    coreradio_device_t_tolvanN_set(device, 0);
    EXPECT_EQ(Take(coreradio_device_t_type_get(device)), "Tolvan");
    EXPECT_EQ(coreradio_device_t_deviceType_get(device), 4u);
    EXPECT_EQ(Take(coreradio_device_t_displayName_get(device)), "TolvanE (dual)");
    EXPECT_EQ(Take(coreradio_device_t_id_get(device)), "serial 0042");
    EXPECT_EQ(coreradio_device_t_breadcrum_get(device), -5);
    EXPECT_EQ(coreradio_device_t_hasSecondaryReceiver_get(device), 1u);
    EXPECT_EQ(coreradio_device_t_autoDiscovered_get(device), 1u);
    EXPECT_EQ(coreradio_device_t_tolvanN_get(device), 0u);
    delete_coreradio_device_t(device);

    auto* server = new_coreradio_server_t();
    EXPECT_EQ(coreradio_server_t_port_get(server), 0);
    EXPECT_EQ(Take(coreradio_server_t_password_get(server)), "");
    EXPECT_EQ(coreradio_server_t_tolvann_get(server), 0u);
    // 65535 is the largest 16-bit port. It would read back as -1 if the value went through a
    // signed 16-bit type on the way.
    coreradio_server_t_port_set(server, 65535);
    coreradio_server_t_ip_address_set(server, "192.168.1.20");
    coreradio_server_t_host_name_set(server, "shack");
    coreradio_server_t_display_name_set(server, "Shack");
    coreradio_server_t_user_name_set(server, "op");
    coreradio_server_t_password_set(server, "s3cret");
    // 7 is stored as true and reads back as 1 below, the same rule as for the device flags.
    coreradio_server_t_tolvann_set(server, 7);
    EXPECT_EQ(coreradio_server_t_port_get(server), 65535);
    EXPECT_EQ(Take(coreradio_server_t_ip_address_get(server)), "192.168.1.20");
    EXPECT_EQ(Take(coreradio_server_t_host_name_get(server)), "shack");
    EXPECT_EQ(Take(coreradio_server_t_display_name_get(server)), "Shack");
    EXPECT_EQ(Take(coreradio_server_t_user_name_get(server)), "op");
    EXPECT_EQ(Take(coreradio_server_t_password_get(server)), "s3cret");
    EXPECT_EQ(coreradio_server_t_tolvann_get(server), 1u);
    delete_coreradio_server_t(server);

    auto* update = new_CoreRadioRdsGroupDecoderUpdate();
    EXPECT_EQ(CoreRadioRdsGroupDecoderUpdate__updateType_get(update), 0);
    EXPECT_EQ(CoreRadioRdsGroupDecoderUpdate__piCode_get(update), 0u);
    EXPECT_EQ(Take(CoreRadioRdsGroupDecoderUpdate__radioText_get(update)), "");
    CoreRadioRdsGroupDecoderUpdate__updateType_set(update, 3);
    // The top bit of this 16-bit value is set, so a sign extension would show: 0xD3C2 would come
    // back as 0xFFFFD3C2.
    CoreRadioRdsGroupDecoderUpdate__piCode_set(update, 0xD3C2);
    // The trailing space belongs to the value and must survive, so the text may not be trimmed.
    CoreRadioRdsGroupDecoderUpdate__programService_set(update, "RADIO 1 ");
    CoreRadioRdsGroupDecoderUpdate__radioText_set(update, "Now playing");
    CoreRadioRdsGroupDecoderUpdate__programType_set(update, "Pop Music");
    CoreRadioRdsGroupDecoderUpdate__isAText_set(update, 1);
    EXPECT_EQ(CoreRadioRdsGroupDecoderUpdate__updateType_get(update), 3);
    EXPECT_EQ(CoreRadioRdsGroupDecoderUpdate__piCode_get(update), 0xD3C2u);
    EXPECT_EQ(Take(CoreRadioRdsGroupDecoderUpdate__programService_get(update)), "RADIO 1 ");
    EXPECT_EQ(Take(CoreRadioRdsGroupDecoderUpdate__radioText_get(update)), "Now playing");
    EXPECT_EQ(Take(CoreRadioRdsGroupDecoderUpdate__programType_get(update)), "Pop Music");
    EXPECT_EQ(CoreRadioRdsGroupDecoderUpdate__isAText_get(update), 1u);
    delete_CoreRadioRdsGroupDecoderUpdate(update);
    ExpectNoReport();
}

// A null record makes a setter do nothing, without a report, whereas a null text is an argument
// error. The two rules meet in the last call, where both are null.
TEST_F(FlatRecords, SettersIgnoreANullRecordButReportANullText) {
    coreradio_device_t_type_set(nullptr, "FILE");
    coreradio_server_t_port_set(nullptr, 1);
    ExpectNoReport();

    auto* server = new_coreradio_server_t();
    coreradio_server_t_user_name_set(server, "op");
    // The refused call must leave the field alone, so "op" is still there afterwards.
    coreradio_server_t_user_name_set(server, nullptr);
    ExpectArgumentNull("null string");
    EXPECT_EQ(Take(coreradio_server_t_user_name_get(server)), "op");
    // With both arguments null the text is still reported, so its check must come before the
    // setter gives up on the null record.
    coreradio_server_t_user_name_set(nullptr, nullptr);
    ExpectArgumentNull("null string");
    delete_coreradio_server_t(server);
}

// ---- lists -----------------------------------------------------------------------------------

class FlatLists : public FlatTest {
protected:
    // Reads the name through the element that getItem returns, and Take frees the copy. A null
    // text becomes "(null)", so a failed lookup shows up as a wrong name in the comparison.
    std::string NameAt(kestrune::flat::DeviceList* list, kestrune::flat::DeviceListIterator* iter) {
        return Take(coreradio_device_t_displayName_get(CoreRadioDeviceList_getItem(list, iter)))
            .value_or("(null)");
    }

    // The display names in list order, walked from the first element and from the last one.
    std::pair<std::vector<std::string>, std::vector<std::string>> Names(kestrune::flat::DeviceList* list) {
        // Each step of a walk returns a new iterator object, which the caller must free, and null
        // marks the end of the list. Walking both ways checks the forward and the backward links
        // separately.
        std::vector<std::string> forward, backward;
        for (auto* it = CoreRadioDeviceList_getFirstIter(list); it != nullptr;) {
            forward.push_back(NameAt(list, it));
            // The neighbour has to be fetched before the current iterator is freed, because
            // getNextIter works from it.
            auto* next = CoreRadioDeviceList_getNextIter(list, it);
            CoreRadioDeviceList_deleteIter(list, it);
            it = next;
        }
        for (auto* it = CoreRadioDeviceList_getLastIter(list); it != nullptr;) {
            // Inserting at the front turns the backward walk into list order: for A, B, C the
            // vector grows as C, then B C, then A B C.
            backward.insert(backward.begin(), NameAt(list, it));
            auto* previous = CoreRadioDeviceList_getPrevIter(list, it);
            CoreRadioDeviceList_deleteIter(list, it);
            it = previous;
        }
        return {forward, backward};
    }
};

// Takes one device list through its whole life: empty, filled from both ends, edited through
// iterators, then emptied. Iterators belong to the caller and must be freed even when their
// element is gone; the reports are checked in stages so that the expected refusals stay apart from
// the rest.
TEST_F(FlatLists, DeviceListEditsThroughIterators) {
    auto* list = new_CoreRadioDeviceList();
    // An empty list has no element to designate, so both ends give null instead of an iterator,
    // and no report is made.
    EXPECT_EQ(CoreRadioDeviceList_getFirstIter(list), nullptr);
    EXPECT_EQ(CoreRadioDeviceList_getLastIter(list), nullptr);
    CoreRadioDeviceList_RemoveFirst(list);  // empty: nothing happens
    CoreRadioDeviceList_RemoveLast(list);

    auto* record = new_coreradio_device_t();
    // One record serves for every push, which works because the list stores copies.
    for (const char* name : {"B", "C"}) {
        coreradio_device_t_displayName_set(record, name);
        CoreRadioDeviceList_push_back(list, record);
    }
    coreradio_device_t_displayName_set(record, "A");
    CoreRadioDeviceList_push_front(list, record);
    coreradio_device_t_displayName_set(record, "changed after the push");  // the list holds copies
    EXPECT_EQ(CoreRadioDeviceList_size(list), 3u);
    auto names = Names(list);
    EXPECT_EQ(names.first, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(names.second, names.first);

    // Insert before the first element: it becomes the first.
    auto* first = CoreRadioDeviceList_getFirstIter(list);
    coreradio_device_t_displayName_set(record, "Z");
    coreradio_device_t_breadcrum_set(record, 5);
    // The list becomes Z, A, B, C. The insertion does not disturb first, which still designates A
    // and is used for the edits below.
    auto* inserted = CoreRadioDeviceList_insertNode(list, first, record);
    auto* newFirst = CoreRadioDeviceList_getFirstIter(list);
    // These are two separately allocated iterator objects. They compare equal because they
    // designate the same element, not because the pointers match.
    EXPECT_EQ(CoreRadioDeviceList_equals(list, inserted, newFirst), 1u);
    EXPECT_EQ(CoreRadioDeviceList_equals(list, inserted, first), 0u);
    // Two nulls count as equal, and a null differs from an iterator to an element. Neither
    // comparison makes a report.
    EXPECT_EQ(CoreRadioDeviceList_equals(list, nullptr, nullptr), 1u);
    EXPECT_EQ(CoreRadioDeviceList_equals(list, inserted, nullptr), 0u);
    EXPECT_EQ(coreradio_device_t_breadcrum_get(CoreRadioDeviceList_getItem(list, newFirst)), 5);

    // setItem copies every field; the element's address stays inside the list.
    coreradio_device_t_displayName_set(record, "A2");
    // The record still carries the value 5 and the new name from above; the flag is set so that
    // the copy can be told from the old element, which was pushed without it.
    coreradio_device_t_tolvanN_set(record, 1);
    CoreRadioDeviceList_setItem(list, first, record);
    EXPECT_EQ(NameAt(list, first), "A2");
    EXPECT_EQ(coreradio_device_t_tolvanN_get(CoreRadioDeviceList_getItem(list, first)), 1u);

    // Erasing leaves the iterator allocated but designating nothing: using it is refused.
    CoreRadioDeviceList_eraseIter(list, first);
    // Four elements, Z, A2, B and C, less the erased A2.
    EXPECT_EQ(CoreRadioDeviceList_size(list), 3u);
    // Everything up to here must have been silent. This check has to precede the refused calls,
    // whose reports are expected.
    ExpectNoReport();
    EXPECT_EQ(CoreRadioDeviceList_getItem(list, first), nullptr);
    EXPECT_EQ(OnlyReport().parameter, "iterator");
    EXPECT_EQ(CoreRadioDeviceList_getNextIter(list, first), nullptr);
    EXPECT_EQ(OnlyReport().kind, ReportKind::Argument);
    // Freeing is the one use still open to an iterator whose element was erased, and it is still
    // required.
    CoreRadioDeviceList_deleteIter(list, first);
    EXPECT_EQ(Names(list).first, (std::vector<std::string>{"Z", "B", "C"}));

    // From Z, B, C this takes Z and then C, leaving B. It also removes the element that inserted
    // and newFirst designate.
    CoreRadioDeviceList_RemoveFirst(list);
    CoreRadioDeviceList_RemoveLast(list);
    EXPECT_EQ(Names(list).first, (std::vector<std::string>{"B"}));
    CoreRadioDeviceList_Clear(list);
    EXPECT_EQ(CoreRadioDeviceList_size(list), 0u);

    // Both iterators outlived their element and the Clear. They are freed while the list still
    // exists, and no report follows.
    CoreRadioDeviceList_deleteIter(list, inserted);
    CoreRadioDeviceList_deleteIter(list, newFirst);
    delete_coreradio_device_t(record);
    delete_CoreRadioDeviceList(list);
    ExpectNoReport();
}

// An iterator is tied to the list it came from. Using it with another list of the same type is
// refused with a report on "iterator", and neither list changes.
TEST_F(FlatLists, AnIteratorOfAnotherListIsRefused) {
    auto* a = new_CoreRadioServerList();
    auto* b = new_CoreRadioServerList();
    // The same record goes into both lists, so their elements have equal contents. The refusal
    // must therefore rest on which list the iterator belongs to.
    auto* server = new_coreradio_server_t();
    CoreRadioServerList_push_back(a, server);
    CoreRadioServerList_push_back(b, server);
    auto* ofA = CoreRadioServerList_getFirstIter(a);
    EXPECT_EQ(CoreRadioServerList_getItem(b, ofA), nullptr);
    EXPECT_EQ(OnlyReport().parameter, "iterator");
    CoreRadioServerList_eraseIter(b, ofA);
    EXPECT_EQ(OnlyReport().parameter, "iterator");
    EXPECT_EQ(CoreRadioServerList_size(b), 1u);
    // The iterator is valid for this list, so the null record is what is refused. The message
    // names a reference type, unlike the pointer type reported for a null object.
    CoreRadioServerList_insertNode(a, ofA, nullptr);
    ExpectArgumentNull("coreradio_server_t const & is null");
    EXPECT_EQ(CoreRadioServerList_size(a), 1u);
    CoreRadioServerList_deleteIter(a, ofA);
    delete_coreradio_server_t(server);
    delete_CoreRadioServerList(a);
    delete_CoreRadioServerList(b);
}

// Text lists can also search by value. A search that finds nothing gives null or 0 and is no
// error; a null text is one. A stray report from the early searches would surface in the first
// ExpectArgumentNull, which demands exactly one.
TEST_F(FlatLists, TextListSearches) {
    auto* list = new_CoreRadioStringList();
    EXPECT_EQ(CoreRadioStringList_find(list, "x"), nullptr);
    for (const char* text : {"Default", "USB Audio [ALSA]", "x", "x", "\xc3\xa9"}) {
        CoreRadioStringList_push_back(list, text);
    }
    EXPECT_EQ(CoreRadioStringList_Contains(list, "\xc3\xa9"), 1u);
    EXPECT_EQ(CoreRadioStringList_Contains(list, "Default "), 0u);  // same bytes and length only

    // This designates the first "x", at position 2, so the element before it is the ALSA entry at
    // position 1.
    auto* found = CoreRadioStringList_find(list, "x");
    auto* previous = CoreRadioStringList_getPrevIter(list, found);
    EXPECT_EQ(Take(CoreRadioStringList_getItem(list, previous)), "USB Audio [ALSA]");

    // Remove takes the element that found designates and leaves the second "x", so the size goes
    // from 5 to 4 and Contains still answers 1.
    EXPECT_EQ(CoreRadioStringList_Remove(list, "x"), 1u);  // only the first of the two
    EXPECT_EQ(CoreRadioStringList_size(list), 4u);
    EXPECT_EQ(CoreRadioStringList_Contains(list, "x"), 1u);
    EXPECT_EQ(CoreRadioStringList_Remove(list, "absent"), 0u);
    EXPECT_EQ(CoreRadioStringList_size(list), 4u);

    // previous was obtained before the removal of its neighbour and must still designate its own
    // element.
    CoreRadioStringList_setItem(list, previous, "Renamed");
    auto* again = CoreRadioStringList_find(list, "Renamed");
    EXPECT_EQ(CoreRadioStringList_equals(list, again, previous), 1u);

    // The unary plus turns each captureless lambda into a plain function pointer. That gives the
    // braced list a single element type, and is also why the list is passed as a parameter instead
    // of being captured.
    for (auto* call :
         {+[](kestrune::flat::StringList* l) { CoreRadioStringList_push_front(l, nullptr); },
          +[](kestrune::flat::StringList* l) { EXPECT_EQ(CoreRadioStringList_find(l, nullptr), nullptr); },
          +[](kestrune::flat::StringList* l) { EXPECT_EQ(CoreRadioStringList_Remove(l, nullptr), 0u); }}) {
        call(list);
        ExpectArgumentNull("null string");
    }
    EXPECT_EQ(CoreRadioStringList_size(list), 4u);

    // found designated the "x" that Remove took: freeing the iterator object is still allowed.
    CoreRadioStringList_deleteIter(list, found);
    CoreRadioStringList_deleteIter(list, previous);
    CoreRadioStringList_deleteIter(list, again);
    delete_CoreRadioStringList(list);
}

// ---- vectors ---------------------------------------------------------------------------------

std::vector<float> Values(FloatArray* v) {
    // Copies the vector out through the entries, as a host would read it. For a null vector size
    // reports and returns 0, so the result is empty and the report stays in the record for the
    // test to find.
    std::vector<float> values;
    // The size is unsigned and the entries take an int index, hence the cast.
    for (int i = 0; i < static_cast<int>(CoreRadioFloatArray_size(v)); ++i) {
        values.push_back(CoreRadioFloatArray_getitemcopy(v, i));
    }
    return values;
}

// Builds a vector through the entries, in the order given. The caller owns it and must delete it.
FloatArray* Floats(std::initializer_list<float> values) {
    auto* v = new_CoreRadioFloatArray__SWIG_0();
    for (float value : values) {
        CoreRadioFloatArray_Add(v, value);
    }
    return v;
}

class FlatVectors : public FlatTest {};

// Exercises the positions that are just still allowed: an index equal to the size, a count of 0,
// and ranges that end exactly at the last element. None of them may report.
TEST_F(FlatVectors, RangesAtTheEdges) {
    auto* v = Floats({1, 2, 3, 4});
    auto* empty = CoreRadioFloatArray_GetRange(v, 4, 0);  // index == size, count 0
    // An empty range still gives a real vector that must be deleted; null is kept for failure.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(CoreRadioFloatArray_size(empty), 0u);
    // A range is a copy: middle stays {2, 3} through all the edits of v and serves as a source
    // below.
    auto* middle = CoreRadioFloatArray_GetRange(v, 1, 2);
    EXPECT_EQ(Values(middle), (std::vector<float>{2, 3}));

    CoreRadioFloatArray_Insert(v, 4, 5);  // at the size: appends
    CoreRadioFloatArray_Insert(v, 0, 0);
    EXPECT_EQ(Values(v), (std::vector<float>{0, 1, 2, 3, 4, 5}));
    // Source and target are the same vector, so the elements must be read correctly even though
    // the insertion may move them to new storage. The size doubles from 6 to 12.
    CoreRadioFloatArray_InsertRange(v, 6, v);  // itself, at the end
    EXPECT_EQ(CoreRadioFloatArray_size(v), 12u);
    // Drops the six added elements again. The comparison two lines on then shows that the original
    // six were not damaged by the self-insertion.
    CoreRadioFloatArray_RemoveRange(v, 6, 6);
    CoreRadioFloatArray_AddRange(v, middle);
    EXPECT_EQ(Values(v), (std::vector<float>{0, 1, 2, 3, 4, 5, 2, 3}));
    // 6 + 2 equals the size of 8, the furthest a SetRange can reach. The values written are those
    // already there, so this checks that the range is accepted.
    CoreRadioFloatArray_SetRange(v, 6, middle);  // exactly up to the end
    // The first two reversals cover 0 and 1 elements and change nothing. The third turns the
    // leading 0, 1, 2 into 2, 1, 0.
    CoreRadioFloatArray_Reverse__SWIG_1(v, 1, 0);
    CoreRadioFloatArray_Reverse__SWIG_1(v, 2, 1);
    CoreRadioFloatArray_Reverse__SWIG_1(v, 0, 3);
    EXPECT_EQ(Values(v), (std::vector<float>{2, 1, 0, 3, 4, 5, 2, 3}));
    CoreRadioFloatArray_Reverse__SWIG_0(v);
    EXPECT_EQ(Values(v), (std::vector<float>{3, 2, 5, 4, 3, 0, 1, 2}));
    // Drops the last element, leaving {3, 2, 5, 4, 3, 0, 1}, with a 3 at index 0 and another at
    // index 4.
    CoreRadioFloatArray_RemoveAt(v, 7);
    EXPECT_EQ(CoreRadioFloatArray_IndexOf(v, 3), 0);
    EXPECT_EQ(CoreRadioFloatArray_LastIndexOf(v, 3), 4);
    EXPECT_EQ(CoreRadioFloatArray_IndexOf(v, 9), -1);
    // Removes the first match, the 3 at index 0; the other 3 stays.
    EXPECT_EQ(CoreRadioFloatArray_Remove(v, 3), 1u);
    EXPECT_EQ(Values(v), (std::vector<float>{2, 5, 4, 3, 0, 1}));
    ExpectNoReport();

    delete_CoreRadioFloatArray(empty);
    delete_CoreRadioFloatArray(middle);
    delete_CoreRadioFloatArray(v);
}

// Searches use floating-point equality, not a comparison of bytes. NaN differs even from itself,
// so it is not found although it was stored twice; a byte comparison would find it at 0 and 2, and
// would miss the -0 when looking for +0.
TEST_F(FlatVectors, FloatsCompareAsFloats) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto* v = Floats({nan, -0.0f, nan});
    EXPECT_EQ(CoreRadioFloatArray_IndexOf(v, nan), -1);
    EXPECT_EQ(CoreRadioFloatArray_LastIndexOf(v, nan), -1);
    EXPECT_EQ(CoreRadioFloatArray_Contains(v, nan), 0u);
    EXPECT_EQ(CoreRadioFloatArray_IndexOf(v, 0.0f), 1);  // -0 equals +0
    delete_CoreRadioFloatArray(v);
}

// Every failed check reports once, returns the neutral result and leaves the vector as it was.
TEST_F(FlatVectors, FailedChecksChangeNothing) {
    auto* v = Floats({1, 2, 3});
    auto* longer = Floats({0, 0, 0, 0});
    // One refused call and the report it must cause. The calls capture v and longer by reference,
    // so both vectors must stay alive until the loop is done.
    struct Case {
        const char* what;
        std::function<void()> call;
        ReportKind kind;
        // For both texts nullopt means that the host received a null pointer, while "" means that
        // it received an empty string.
        std::optional<std::string> message;
        std::optional<std::string> parameter;
    };
    // A bad index or count is out of range under its own name; a start and count that together
    // leave the vector, such as 2 + 2 > 3, give "invalid range". SetRange has no count argument,
    // so 1 + 3 > 3 is reported on "index". The huge cases would overflow an int: 1 plus the
    // largest int, and 2^30 + 2^30 = 2^31.
    const std::vector<Case> cases = {
        {"setitem -1",
         [&] { CoreRadioFloatArray_setitem(v, -1, 9); },
         ReportKind::ArgumentOutOfRange,
         {},
         "index"},
        {"setitem 3",
         [&] { CoreRadioFloatArray_setitem(v, 3, 9); },
         ReportKind::ArgumentOutOfRange,
         {},
         "index"},
        {"Insert -1",
         [&] { CoreRadioFloatArray_Insert(v, -1, 9); },
         ReportKind::ArgumentOutOfRange,
         {},
         "index"},
        {"InsertRange 4",
         [&] { CoreRadioFloatArray_InsertRange(v, 4, longer); },
         ReportKind::ArgumentOutOfRange,
         {},
         "index"},
        {"InsertRange null",
         [&] { CoreRadioFloatArray_InsertRange(v, 0, nullptr); },
         ReportKind::ArgumentNull,
         "std::vector< float > const & is null",
         {}},
        {"RemoveRange -1",
         [&] { CoreRadioFloatArray_RemoveRange(v, -1, 1); },
         ReportKind::ArgumentOutOfRange,
         {},
         "index"},
        {"RemoveRange count -1",
         [&] { CoreRadioFloatArray_RemoveRange(v, 0, -1); },
         ReportKind::ArgumentOutOfRange,
         {},
         "count"},
        {"RemoveRange 2+2", [&] { CoreRadioFloatArray_RemoveRange(v, 2, 2); }, ReportKind::Argument,
         "invalid range", ""},
        {"RemoveRange huge", [&] { CoreRadioFloatArray_RemoveRange(v, 1, std::numeric_limits<int>::max()); },
         ReportKind::Argument, "invalid range", ""},
        {"Reverse 4+0", [&] { CoreRadioFloatArray_Reverse__SWIG_1(v, 4, 0); }, ReportKind::Argument,
         "invalid range", ""},
        {"SetRange -1",
         [&] { CoreRadioFloatArray_SetRange(v, -1, v); },
         ReportKind::ArgumentOutOfRange,
         {},
         "index"},
        {"SetRange 1 with 3",
         [&] { CoreRadioFloatArray_SetRange(v, 1, v); },
         ReportKind::ArgumentOutOfRange,
         {},
         "index"},
        {"GetRange huge index",
         [&] { EXPECT_EQ(CoreRadioFloatArray_GetRange(v, 1 << 30, 1 << 30), nullptr); }, ReportKind::Argument,
         "invalid range", ""},
        {"getitemcopy 3",
         [&] { EXPECT_EQ(CoreRadioFloatArray_getitemcopy(v, 3), 0.0f); },
         ReportKind::ArgumentOutOfRange,
         {},
         "index"},
        {"new copy null",
         [&] { EXPECT_EQ(new_CoreRadioFloatArray__SWIG_1(nullptr), nullptr); },
         ReportKind::ArgumentNull,
         "std::vector< float > const & is null",
         {}},
    };
    for (const auto& c : cases) {
        // Names the case in failure messages, since all cases share the same check lines.
        SCOPED_TRACE(c.what);
        c.call();
        const Report report = OnlyReport();
        EXPECT_EQ(report.kind, c.kind);
        EXPECT_EQ(report.message, c.message);
        EXPECT_EQ(report.parameter, c.parameter);
        // The cases share v, so it is compared after each one; otherwise a change would show up
        // under a later case.
        EXPECT_EQ(Values(v), (std::vector<float>{1, 2, 3}));
    }
    delete_CoreRadioFloatArray(v);
    delete_CoreRadioFloatArray(longer);
}

// Covers the byte vector: capacity, copies, and fills that end exactly at the last element,
// followed by the refused arguments.
TEST_F(FlatVectors, BinsAndCapacity) {
    // The number is a capacity, not a size: the vector starts empty. The check uses "at least"
    // because a vector may reserve more than requested.
    auto* bins = new_CoreRadioBinsArray__SWIG_2(100);
    EXPECT_EQ(CoreRadioBinsArray_size(bins), 0u);
    EXPECT_GE(CoreRadioBinsArray_capacity(bins), 100u);
    CoreRadioBinsArray_reserve(bins, 10);  // never shrinks
    EXPECT_GE(CoreRadioBinsArray_capacity(bins), 100u);
    for (int value : {0, 255, 128, 255}) {
        CoreRadioBinsArray_Add(bins, static_cast<unsigned char>(value));
    }
    // Bytes are unsigned, so 255 does not come back as -1.
    EXPECT_EQ(CoreRadioBinsArray_getitem(bins, 1), 255);
    EXPECT_EQ(CoreRadioBinsArray_LastIndexOf(bins, 255), 3);
    auto* copy = new_CoreRadioBinsArray__SWIG_1(bins);
    CoreRadioBinsArray_setitem(copy, 0, 7);
    EXPECT_EQ(CoreRadioBinsArray_getitem(bins, 0), 0);  // a copy, not the same vector
    // The value comes first and the count second: three nines.
    auto* repeated = CoreRadioBinsArray_Repeat(9, 3);
    // Overwrites positions 1 to 3 of {7, 255, 128, 255}. 1 + 3 equals the size, so it just fits
    // and gives {7, 9, 9, 9}.
    CoreRadioBinsArray_SetRange(copy, 1, repeated);
    EXPECT_EQ(CoreRadioBinsArray_IndexOf(copy, 9), 1);
    EXPECT_EQ(CoreRadioBinsArray_LastIndexOf(copy, 9), 3);
    CoreRadioBinsArray_Clear(copy);
    EXPECT_EQ(CoreRadioBinsArray_size(copy), 0u);
    ExpectNoReport();

    CoreRadioBinsArray_SetRange(bins, 0, nullptr);
    ExpectArgumentNull("std::vector< unsigned char > const & is null");
    // A negative capacity is refused before it can turn into a huge unsigned size, and no vector
    // is created.
    EXPECT_EQ(new_CoreRadioBinsArray__SWIG_2(-1), nullptr);
    ExpectOutOfRange("capacity");
    EXPECT_EQ(CoreRadioBinsArray_Repeat(1, -1), nullptr);
    ExpectOutOfRange("count");

    delete_CoreRadioBinsArray(repeated);
    delete_CoreRadioBinsArray(copy);
    delete_CoreRadioBinsArray(bins);
}

// ---- utility classes -----------------------------------------------------------------------

class FlatUtility : public FlatTest {};

// The samples are interleaved pairs. Mode 0 copies them; mode 1 puts the mean of each pair in the
// first slot and 0 in the second; mode 2 does the reverse; mode 3 writes nothing. For the first
// pair the mean is (1 + 0.5) / 2 = 0.75, for the second (-1 + 0.25) / 2 = -0.375.
TEST_F(FlatUtility, RoutingModes) {
    auto* routing = new_CoreRadioAudioRoutingProcessor();
    // These values and their means are exact in binary, so the results can be compared without a
    // tolerance.
    const float source[4] = {1.0f, 0.5f, -1.0f, 0.25f};
    struct Case {
        int mode;
        std::vector<float> expected;
    };
    for (const auto& c : std::vector<Case>{{0, {1.0f, 0.5f, -1.0f, 0.25f}},
                                           {1, {0.75f, 0.0f, -0.375f, 0.0f}},
                                           {2, {0.0f, 0.75f, 0.0f, -0.375f}},
                                           {3, {9, 9, 9, 9}}}) {
        SCOPED_TRACE(c.mode);
        // 9 occurs in no real result, so an element that was not written can be recognised.
        float destination[4] = {9, 9, 9, 9};
        CoreRadioAudioRoutingProcessor_SetRoutingMode(routing, c.mode);
        // The entry takes a non-const pointer, hence the cast. The count is in single floats, not
        // in pairs: 4 fills the whole destination.
        CoreRadioAudioRoutingProcessor_Execute(routing, const_cast<float*>(source), destination, 4);
        EXPECT_EQ(std::vector<float>(destination, destination + 4), c.expected);
        CoreRadioAudioRoutingProcessor_Execute(routing, const_cast<float*>(source), destination, 0);
    }
    float destination[2] = {9, 9};
    CoreRadioAudioRoutingProcessor_SetRoutingMode(routing, 0);
    CoreRadioAudioRoutingProcessor_Execute(routing, const_cast<float*>(source), destination, 0);
    EXPECT_EQ(destination[0], 9.0f);  // count 0 writes nothing
    delete_CoreRadioAudioRoutingProcessor(routing);
    ExpectNoReport();
}

// The first argument is a time constant in microseconds and the second a sample rate: 50e-6 *
// 48000 = 2.4 samples, so the constant is 1 - exp(-1 / 2.4), about 0.3408.
TEST_F(FlatUtility, DeemphasisConstantFromTimeConstantAndRate) {
    auto* filter = new_CoreRadioWfmDemphasisFilter();
    CoreRadioWfmDemphasisFilter_Configure(filter, 50, 48000.0);
    EXPECT_NEAR(filter->GetConstant(), 1.0 - std::exp(-1.0 / 2.4), 1e-6);
    EXPECT_NEAR(filter->GetConstant(), 0.3408, 1e-4);
    // A time constant of 0 would divide by zero in the exponent. The result must be the limit of
    // the formula, exactly 1.
    CoreRadioWfmDemphasisFilter_Configure(filter, 0, 48000.0);
    EXPECT_EQ(filter->GetConstant(), 1.0f);  // the output follows the input
    delete_CoreRadioWfmDemphasisFilter(filter);
    ExpectNoReport();
}

TEST_F(FlatUtility, RdsDecoderReportsThroughItsCopiedHook) {
    // The hook writes here by reference, so this must outlive the decoder. It keeps the type, the
    // PI and the service name of each update.
    std::vector<std::tuple<int, uint16_t, std::string>> updates;
    auto* decoder = new_CoreRadioRdsGroupDecoder();
    {
        // The decoder keeps its own copy: the caller's function object may go away.
        const CoreRadioRdsGroupDecoder::UpdateCallback hook =
            [&updates](CoreRadioRdsGroupDecoder::RdsUpdateType type, uint16_t pi, const std::string& ps,
                       const std::string&, const std::string&,
                       bool) { updates.emplace_back(static_cast<int>(type), pi, ps); };
        // Only the address is handed over, and hook is destroyed at the closing brace, before the
        // first group is decoded.
        CoreRadioRdsGroupDecoder_SetUpdateCallback(decoder, &hook);
    }
    // Group 0A, segment 0, carrying the first two characters of the service name, twice: the PI
    // counts once the next group carries it too.
    CoreRadioRdsGroupDecoder_ExecuteGroup(decoder, 0xD3C2, 0x0000, 0xD3C2, ('A' << 8) | 'B', 0);
    EXPECT_TRUE(updates.empty());
    // The identical group confirms the PI, and updates may now be reported.
    CoreRadioRdsGroupDecoder_ExecuteGroup(decoder, 0xD3C2, 0x0000, 0xD3C2, ('A' << 8) | 'B', 0);
    // An assertion that stops the test, because front() on an empty vector is undefined.
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(std::get<0>(updates.front()), 1);  // programme identification first
    EXPECT_EQ(std::get<1>(updates.front()), 0xD3C2);

    updates.clear();
    // Reset calls the hook itself, once, with type 0, PI 0 and an empty name. The record was
    // cleared just before so that the count covers this call alone.
    CoreRadioRdsGroupDecoder_Reset(decoder);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0], std::make_tuple(0, uint16_t{0}, std::string()));

    // Null is refused, not taken as a request to remove the hook. The message spells out the whole
    // function type and must match to the letter.
    CoreRadioRdsGroupDecoder_SetUpdateCallback(decoder, nullptr);
    ExpectArgumentNull(
        "std::function< void (CoreRadioRdsGroupDecoder::RdsUpdateType,uint16_t,std::string const "
        "&,std::string "
        "const &,std::string const &,bool) > const & is null");
    CoreRadioRdsGroupDecoder_SetIsRbdsPtyStandard(decoder, 1);
    delete_CoreRadioRdsGroupDecoder(decoder);
}

// Checks each window by properties instead of a table: its length, its symmetry and its mean.
// After that come the types above the last known one, the correction factors and the application
// to complex samples.
TEST_F(FlatUtility, WindowShapes) {
    // Mean coefficient of each type at N = 1024.
    const std::vector<std::pair<unsigned int, double>> means = {
        {0, 0.4240}, {1, 0.3392}, {2, 0.3554}, {3, 0.9990}, {4, 0.3584}};
    for (const auto& [type, mean] : means) {
        SCOPED_TRACE(type);
        // Build returns a new vector that the caller deletes, here once per turn of the loop.
        auto* window = CoreRadioFftWindow_Build(type, 1024);
        const auto w = Values(window);
        ASSERT_EQ(w.size(), 1024u);
        double sum = 0;
        for (size_t i = 0; i < w.size(); ++i) {
            sum += w[i];
            // Index 0 pairs with 1023, 1 with 1022 and so on. The tolerance leaves room for float
            // rounding.
            EXPECT_NEAR(w[i], w[w.size() - 1 - i], 1e-6) << i;  // symmetric
        }
        EXPECT_NEAR(sum / 1024.0, mean, 6e-4);
        delete_CoreRadioFloatArray(window);
    }
    // Above type 4: the type-4 window, but the factor 1.
    auto* blackman = CoreRadioFftWindow_Build(4, 64);
    // Any difference between the two windows would show, as all 64 coefficients are compared
    // exactly.
    auto* beyond = CoreRadioFftWindow_Build(7, 64);
    EXPECT_EQ(Values(blackman), Values(beyond));
    EXPECT_FLOAT_EQ(CoreRadioFftWindow_GetCorrectionFactor(4), 2.38095f);
    EXPECT_EQ(CoreRadioFftWindow_GetCorrectionFactor(7), 1.0f);
    EXPECT_FLOAT_EQ(CoreRadioFftWindow_GetCorrectionFactor(0), 2.35627f);
    // The flat top goes below zero at both edges.
    auto* flatTop = CoreRadioFftWindow_Build(3, 64);
    EXPECT_LT(CoreRadioFloatArray_getitem(flatTop, 0), 0.0f);
    EXPECT_LT(CoreRadioFloatArray_getitem(flatTop, 63), 0.0f);

    // Apply: both parts scaled; count 0 writes nothing; a count beyond the coefficients stops at
    // their end.
    std::vector<complex_t> source(64, complex_t{2.0f, -4.0f});
    // Larger than the 64 coefficients, so that a write past their end would land inside the buffer
    // and be seen as a changed 7.
    std::vector<complex_t> destination(80, complex_t{7.0f, 7.0f});
    CoreRadioFftWindow_Apply(destination.data(), source.data(), blackman, 0);
    EXPECT_EQ(destination[0].re, 7.0f);
    // The count exceeds both the coefficients and the 64 source samples, so stopping at 64 also
    // keeps the reads inside source.
    CoreRadioFftWindow_Apply(destination.data(), source.data(), blackman, 80);
    const float w10 = CoreRadioFloatArray_getitem(blackman, 10);
    // Scaling by 2 and -4 is exact in binary floating point, so equality holds without a
    // tolerance.
    EXPECT_EQ(destination[10].re, 2.0f * w10);
    EXPECT_EQ(destination[10].im, -4.0f * w10);
    EXPECT_EQ(destination[64].re, 7.0f);
    ExpectNoReport();

    // Build, GetCorrectionFactor and Apply take no instance; the object is made here to cover its
    // create and delete entries.
    auto* instance = new_CoreRadioFftWindow();
    delete_CoreRadioFftWindow(instance);
    delete_CoreRadioFloatArray(blackman);
    delete_CoreRadioFloatArray(beyond);
    delete_CoreRadioFloatArray(flatTop);
}

}  // namespace
