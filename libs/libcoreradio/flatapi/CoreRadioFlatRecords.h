#pragma once

// Field access of the value records behind the flat record entries.

#include <string>

#include "flatapi/CoreRadioFlatCall.h"

namespace kestrune::flat {

// Setter of a text field: a null text is reported first (whatever the record); a null record
// then takes nothing.
template <typename Record>
void SetTextField(Record* record, std::string Record::*field, const char* value) {
    std::string text = Text(value);
    if (record != nullptr) {
        record->*field = std::move(text);
    }
}

// Setter of a number or flag field: a null record takes nothing.
template <typename Record, typename Field, typename Value>
void SetField(Record* record, Field Record::*field, Value value) {
    if (record != nullptr) {
        record->*field = static_cast<Field>(value);
    }
}

template <typename Record>
char* GetTextField(Record* record, std::string Record::*field, const char* className) {
    return MakeString(Self(record, className).*field);
}

template <typename Result, typename Record, typename Field>
Result GetField(Record* record, Field Record::*field, const char* className) {
    return static_cast<Result>(Self(record, className).*field);
}

}  // namespace kestrune::flat
