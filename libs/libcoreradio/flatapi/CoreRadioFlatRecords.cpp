/*
 * Gives a host plain functions to create, free, read and write three record types: a device, a
 * server and an RDS decoder update. The accessors run inside KESTRUNE_CALL and leave the work to
 * the templates of CoreRadioFlatRecords.h, which find the field through a member pointer. Setters
 * skip a null record, while getters go through Self with a message naming the class. Text enters
 * through Text and leaves through MakeString; numbers and flags are cast between the entry's type
 * and the field's. Nothing is kept here between calls: the records hold all the data, and the
 * caller pairs each new with its delete.
 */
#include "flatapi/CoreRadioFlatRecords.h"

#include "flatapi/KestruneEntries.h"
#include "interfaces/CoreRadioDeviceList.h"
#include "rds/CoreRadioRdsGroupDecoderUpdate.h"
#include "root/CoreRadio.h"

using namespace kestrune::flat;

// coreradio_device_t

KESTRUNE_ENTRY coreradio_device_t* new_coreradio_device_t() {
    // The empty parentheses matter: they value-initialise the record, so if the struct declares no
    // constructor, numbers without an initialiser start at 0 instead of holding garbage. The
    // caller owns the result until delete_coreradio_device_t.
    return KESTRUNE_CALL({ return new coreradio_device_t(); });
}

// Deleting null does nothing. Use it just for records from new_coreradio_device_t: the elements of
// a DeviceList live inside the list and are freed with it.
KESTRUNE_ENTRY void delete_coreradio_device_t(coreradio_device_t* record) {
    KESTRUNE_CALL({ delete record; });
}

// The field is a std::string that takes over its own text, so the host's buffer need not outlive
// the call.
KESTRUNE_ENTRY void coreradio_device_t_type_set(coreradio_device_t* record, const char* value) {
    KESTRUNE_CALL({ SetTextField(record, &coreradio_device_t::type, value); });
}

// The last argument is the complete null message, although the template's parameter is called
// className.
KESTRUNE_ENTRY char* coreradio_device_t_type_get(coreradio_device_t* record) {
    return KESTRUNE_CALL(
        { return GetTextField(record, &coreradio_device_t::type, "coreradio_device_t * is null"); });
}

// SetField casts the number to the field's type without a range check, so keeping it to a
// meaningful device type is up to the caller.
KESTRUNE_ENTRY void coreradio_device_t_deviceType_set(coreradio_device_t* record, unsigned int value) {
    KESTRUNE_CALL({ SetField(record, &coreradio_device_t::deviceType, value); });
}

// The result type has to be spelled out because it appears only in GetField's return type; Record
// and Field are deduced from the arguments.
KESTRUNE_ENTRY unsigned int coreradio_device_t_deviceType_get(coreradio_device_t* record) {
    return KESTRUNE_CALL({
        return GetField<unsigned int>(record, &coreradio_device_t::deviceType,
                                      "coreradio_device_t * is null");
    });
}

// On a record inside the list from CoreRadio_GetDeviceList, a changed value alters the handed-out
// copy, not the root's list. The next CoreRadio_GetDeviceList then finds the two unequal and
// replaces the copy. The same holds for the other device fields.
KESTRUNE_ENTRY void coreradio_device_t_displayName_set(coreradio_device_t* record, const char* value) {
    KESTRUNE_CALL({ SetTextField(record, &coreradio_device_t::displayName, value); });
}

KESTRUNE_ENTRY char* coreradio_device_t_displayName_get(coreradio_device_t* record) {
    return KESTRUNE_CALL(
        { return GetTextField(record, &coreradio_device_t::displayName, "coreradio_device_t * is null"); });
}

KESTRUNE_ENTRY void coreradio_device_t_id_set(coreradio_device_t* record, const char* value) {
    KESTRUNE_CALL({ SetTextField(record, &coreradio_device_t::id, value); });
}

KESTRUNE_ENTRY char* coreradio_device_t_id_get(coreradio_device_t* record) {
    return KESTRUNE_CALL(
        { return GetTextField(record, &coreradio_device_t::id, "coreradio_device_t * is null"); });
}

// Signed here and in the getter, unlike the other numbers of this record. With an unsigned getter,
// -1 in a signed 32-bit field would come back as 4294967295.
KESTRUNE_ENTRY void coreradio_device_t_breadcrum_set(coreradio_device_t* record, int value) {
    KESTRUNE_CALL({ SetField(record, &coreradio_device_t::breadcrum, value); });
}

KESTRUNE_ENTRY int coreradio_device_t_breadcrum_get(coreradio_device_t* record) {
    return KESTRUNE_CALL(
        { return GetField<int>(record, &coreradio_device_t::breadcrum, "coreradio_device_t * is null"); });
}

// The flag travels as unsigned int. If the field is a bool, the cast turns each nonzero value into
// true, so writing 2 reads back as 1; compare the result with 0, not with the value written.
KESTRUNE_ENTRY void coreradio_device_t_hasSecondaryReceiver_set(coreradio_device_t* record,
                                                                unsigned int value) {
    KESTRUNE_CALL({ SetField(record, &coreradio_device_t::hasSecondaryReceiver, value); });
}

KESTRUNE_ENTRY unsigned int coreradio_device_t_hasSecondaryReceiver_get(coreradio_device_t* record) {
    return KESTRUNE_CALL({
        return GetField<unsigned int>(record, &coreradio_device_t::hasSecondaryReceiver,
                                      "coreradio_device_t * is null");
    });
}

KESTRUNE_ENTRY void coreradio_device_t_autoDiscovered_set(coreradio_device_t* record, unsigned int value) {
    KESTRUNE_CALL({ SetField(record, &coreradio_device_t::autoDiscovered, value); });
}

KESTRUNE_ENTRY unsigned int coreradio_device_t_autoDiscovered_get(coreradio_device_t* record) {
    return KESTRUNE_CALL({
        return GetField<unsigned int>(record, &coreradio_device_t::autoDiscovered,
                                      "coreradio_device_t * is null");
    });
}

// The entry name repeats the field name letter for letter, with a capital N here and a small one
// in coreradio_server_t_tolvann_set, so a host binding must keep the two spellings apart.
KESTRUNE_ENTRY void coreradio_device_t_tolvanN_set(coreradio_device_t* record, unsigned int value) {
    KESTRUNE_CALL({ SetField(record, &coreradio_device_t::tolvanN, value); });
}

KESTRUNE_ENTRY unsigned int coreradio_device_t_tolvanN_get(coreradio_device_t* record) {
    return KESTRUNE_CALL({
        return GetField<unsigned int>(record, &coreradio_device_t::tolvanN, "coreradio_device_t * is null");
    });
}

// coreradio_server_t

KESTRUNE_ENTRY coreradio_server_t* new_coreradio_server_t() {
    return KESTRUNE_CALL({ return new coreradio_server_t(); });
}

// Frees a record from new_coreradio_server_t; null is ignored. Elements of a ServerList belong to
// their list and must not come here.
KESTRUNE_ENTRY void delete_coreradio_server_t(coreradio_server_t* record) {
    KESTRUNE_CALL({ delete record; });
}

// The parameter holds 0 to 65535. A larger number is already cut while the argument is passed:
// 70000 arrives as 4464.
KESTRUNE_ENTRY void coreradio_server_t_port_set(coreradio_server_t* record, unsigned short value) {
    KESTRUNE_CALL({ SetField(record, &coreradio_server_t::port, value); });
}

// Stays unsigned like the setter, so that upper ports survive: 50000 read as a signed 16-bit
// number would be -15536.
KESTRUNE_ENTRY unsigned short coreradio_server_t_port_get(coreradio_server_t* record) {
    return KESTRUNE_CALL({
        return GetField<unsigned short>(record, &coreradio_server_t::port, "coreradio_server_t * is null");
    });
}

// Stored as plain text; SetTextField does not parse it, so a malformed address is not noticed at
// this point.
KESTRUNE_ENTRY void coreradio_server_t_ip_address_set(coreradio_server_t* record, const char* value) {
    KESTRUNE_CALL({ SetTextField(record, &coreradio_server_t::ip_address, value); });
}

KESTRUNE_ENTRY char* coreradio_server_t_ip_address_get(coreradio_server_t* record) {
    return KESTRUNE_CALL(
        { return GetTextField(record, &coreradio_server_t::ip_address, "coreradio_server_t * is null"); });
}

// Independent of ip_address: writing one leaves the other as it was, so a host that changes
// servers has to update both.
KESTRUNE_ENTRY void coreradio_server_t_host_name_set(coreradio_server_t* record, const char* value) {
    KESTRUNE_CALL({ SetTextField(record, &coreradio_server_t::host_name, value); });
}

KESTRUNE_ENTRY char* coreradio_server_t_host_name_get(coreradio_server_t* record) {
    return KESTRUNE_CALL(
        { return GetTextField(record, &coreradio_server_t::host_name, "coreradio_server_t * is null"); });
}

KESTRUNE_ENTRY void coreradio_server_t_display_name_set(coreradio_server_t* record, const char* value) {
    KESTRUNE_CALL({ SetTextField(record, &coreradio_server_t::display_name, value); });
}

KESTRUNE_ENTRY char* coreradio_server_t_display_name_get(coreradio_server_t* record) {
    return KESTRUNE_CALL(
        { return GetTextField(record, &coreradio_server_t::display_name, "coreradio_server_t * is null"); });
}

KESTRUNE_ENTRY void coreradio_server_t_user_name_set(coreradio_server_t* record, const char* value) {
    KESTRUNE_CALL({ SetTextField(record, &coreradio_server_t::user_name, value); });
}

KESTRUNE_ENTRY char* coreradio_server_t_user_name_get(coreradio_server_t* record) {
    return KESTRUNE_CALL(
        { return GetTextField(record, &coreradio_server_t::user_name, "coreradio_server_t * is null"); });
}

KESTRUNE_ENTRY void coreradio_server_t_password_set(coreradio_server_t* record, const char* value) {
    KESTRUNE_CALL({ SetTextField(record, &coreradio_server_t::password, value); });
}

KESTRUNE_ENTRY char* coreradio_server_t_password_get(coreradio_server_t* record) {
    return KESTRUNE_CALL(
        { return GetTextField(record, &coreradio_server_t::password, "coreradio_server_t * is null"); });
}

KESTRUNE_ENTRY void coreradio_server_t_tolvann_set(coreradio_server_t* record, unsigned int value) {
    KESTRUNE_CALL({ SetField(record, &coreradio_server_t::tolvann, value); });
}

KESTRUNE_ENTRY unsigned int coreradio_server_t_tolvann_get(coreradio_server_t* record) {
    return KESTRUNE_CALL({
        return GetField<unsigned int>(record, &coreradio_server_t::tolvann, "coreradio_server_t * is null");
    });
}

// CoreRadioRdsGroupDecoderUpdate

KESTRUNE_ENTRY CoreRadioRdsGroupDecoderUpdate* new_CoreRadioRdsGroupDecoderUpdate() {
    // Lets a host build an update record itself, without running a decoder; the host then frees it
    // with the matching delete.
    return KESTRUNE_CALL({ return new CoreRadioRdsGroupDecoderUpdate(); });
}

KESTRUNE_ENTRY void delete_CoreRadioRdsGroupDecoderUpdate(CoreRadioRdsGroupDecoderUpdate* record) {
    KESTRUNE_CALL({ delete record; });
}

// The double underscore is the separator plus the field's own leading underscore. The static_cast
// in SetField lets a plain int go into an enum field as well as into an integer one.
KESTRUNE_ENTRY void CoreRadioRdsGroupDecoderUpdate__updateType_set(CoreRadioRdsGroupDecoderUpdate* record,
                                                                   int value) {
    KESTRUNE_CALL({ SetField(record, &CoreRadioRdsGroupDecoderUpdate::_updateType, value); });
}

// The explicit cast to int in GetField is what would let a scoped enum be returned, since such an
// enum has no implicit conversion.
KESTRUNE_ENTRY int CoreRadioRdsGroupDecoderUpdate__updateType_get(CoreRadioRdsGroupDecoderUpdate* record) {
    return KESTRUNE_CALL({
        return GetField<int>(record, &CoreRadioRdsGroupDecoderUpdate::_updateType,
                             "CoreRadioRdsGroupDecoderUpdate * is null");
    });
}

// An RDS PI code has 16 bits. If the field is 16 bits wide too, higher bits are dropped by the
// cast: 0x12345 is stored as 0x2345.
KESTRUNE_ENTRY void CoreRadioRdsGroupDecoderUpdate__piCode_set(CoreRadioRdsGroupDecoderUpdate* record,
                                                               unsigned int value) {
    KESTRUNE_CALL({ SetField(record, &CoreRadioRdsGroupDecoderUpdate::_piCode, value); });
}

// Read as unsigned so that a code with its top bit set stays positive: 0xD318 gives 54040, not
// -11496.
KESTRUNE_ENTRY unsigned int CoreRadioRdsGroupDecoderUpdate__piCode_get(
    CoreRadioRdsGroupDecoderUpdate* record) {
    return KESTRUNE_CALL({
        return GetField<unsigned int>(record, &CoreRadioRdsGroupDecoderUpdate::_piCode,
                                      "CoreRadioRdsGroupDecoderUpdate * is null");
    });
}

// RDS sends this name as 8 characters, but the setter neither pads, trims nor measures the text.
KESTRUNE_ENTRY void CoreRadioRdsGroupDecoderUpdate__programService_set(CoreRadioRdsGroupDecoderUpdate* record,
                                                                       const char* value) {
    KESTRUNE_CALL({ SetTextField(record, &CoreRadioRdsGroupDecoderUpdate::_programService, value); });
}

KESTRUNE_ENTRY char* CoreRadioRdsGroupDecoderUpdate__programService_get(
    CoreRadioRdsGroupDecoderUpdate* record) {
    return KESTRUNE_CALL({
        return GetTextField(record, &CoreRadioRdsGroupDecoderUpdate::_programService,
                            "CoreRadioRdsGroupDecoderUpdate * is null");
    });
}

KESTRUNE_ENTRY void CoreRadioRdsGroupDecoderUpdate__radioText_set(CoreRadioRdsGroupDecoderUpdate* record,
                                                                  const char* value) {
    KESTRUNE_CALL({ SetTextField(record, &CoreRadioRdsGroupDecoderUpdate::_radioText, value); });
}

KESTRUNE_ENTRY char* CoreRadioRdsGroupDecoderUpdate__radioText_get(CoreRadioRdsGroupDecoderUpdate* record) {
    return KESTRUNE_CALL({
        return GetTextField(record, &CoreRadioRdsGroupDecoderUpdate::_radioText,
                            "CoreRadioRdsGroupDecoderUpdate * is null");
    });
}

// Takes the type as text, not as the number from 0 to 31 that RDS transmits, so any lookup has to
// happen before this call.
KESTRUNE_ENTRY void CoreRadioRdsGroupDecoderUpdate__programType_set(CoreRadioRdsGroupDecoderUpdate* record,
                                                                    const char* value) {
    KESTRUNE_CALL({ SetTextField(record, &CoreRadioRdsGroupDecoderUpdate::_programType, value); });
}

KESTRUNE_ENTRY char* CoreRadioRdsGroupDecoderUpdate__programType_get(CoreRadioRdsGroupDecoderUpdate* record) {
    return KESTRUNE_CALL({
        return GetTextField(record, &CoreRadioRdsGroupDecoderUpdate::_programType,
                            "CoreRadioRdsGroupDecoderUpdate * is null");
    });
}

// Not tied to _radioText: setting the text leaves this flag alone, so a host filling a record by
// hand sets both.
KESTRUNE_ENTRY void CoreRadioRdsGroupDecoderUpdate__isAText_set(CoreRadioRdsGroupDecoderUpdate* record,
                                                                unsigned int value) {
    KESTRUNE_CALL({ SetField(record, &CoreRadioRdsGroupDecoderUpdate::_isAText, value); });
}

KESTRUNE_ENTRY unsigned int CoreRadioRdsGroupDecoderUpdate__isAText_get(
    CoreRadioRdsGroupDecoderUpdate* record) {
    return KESTRUNE_CALL({
        return GetField<unsigned int>(record, &CoreRadioRdsGroupDecoderUpdate::_isAText,
                                      "CoreRadioRdsGroupDecoderUpdate * is null");
    });
}
