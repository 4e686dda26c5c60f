/*
 * Converts the frequency document to and from JSON, decodes stored bytes to UTF-8, and creates,
 * formats and parses the identifiers that tie entries to lists. FromJson hands the elements of the
 * two arrays to ReadList and ReadEntry, which read identifiers through Parse; ToJson writes the
 * same members back, with identifiers from Format. DecodeStoredText comes before FromJson when a
 * file is loaded, because the parser is given UTF-8 without a mark. Bad input leaves as an
 * exception, so a caller never gets a half-read document.
 */
#include "Veltrix.StoredFrequencies/Models/JsonFrequencyModel.h"

#include <uuid/uuid.h>
#include <QString>
#include <QStringDecoder>

namespace frequency_list_id {

FrequencyListId New() {
    FrequencyListId id{};
    uuid_generate_random(id.data());
    return id;
}

std::string Format(const FrequencyListId& id) {
    // 36 characters and the terminating NUL that uuid_unparse_lower writes; the returned string
    // leaves the NUL out.
    char text[37];
    uuid_unparse_lower(id.data(), text);
    return std::string(text, 36);
}

std::optional<FrequencyListId> Parse(std::string_view text) {
    // uuid_parse reads a NUL-terminated text and is lenient about what follows; the form is
    // checked here in full first.
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        // A hyphen is required at the four places that split the text 8-4-4-4-12, and a hex digit
        // everywhere else. This also refuses a NUL inside the text, which would end the C string
        // below early.
        if (hyphen ? c != '-' : !hex) {
            return std::nullopt;
        }
    }
    // A string_view need not end in a NUL, so uuid_parse gets a copy that does.
    const std::string copy(text);
    FrequencyListId id{};
    if (uuid_parse(copy.c_str(), id.data()) != 0) {
        return std::nullopt;
    }
    return id;
}

}  // namespace frequency_list_id

namespace {

using settings_json::Json;
using settings_json::Value;

FrequencyListId ReadId(const Json& j, std::string_view name) {
    // The type is checked first because get_ref needs a value that really holds a string.
    if (!j.is_string()) {
        settings_json::Fail("expected an identifier string", name);
    }
    const auto id = frequency_list_id::Parse(j.get_ref<const std::string&>());
    if (!id) {
        settings_json::Fail("expected an identifier of 36 characters", name);
    }
    return *id;
}

// Members may come in any order. One that is absent keeps the default of ListModel, and one with
// an unknown name is passed over here.
ListRef ReadList(const Json& j) {
    settings_json::RequireObject(j, "Lists");
    auto list = std::make_shared<ListModel>();
    for (const auto& [key, value] : j.items()) {
        if (key == "Id") {
            list->Id = ReadId(value, "Id");
        } else if (key == "Title") {
            list->Title = Value<settings_json::Text>::Read(value, "Title");
        } else if (key == "IsCloseable") {
            list->IsCloseable = Value<bool>::Read(value, "IsCloseable");
        } else if (key == "IsAdder") {
            list->IsAdder = Value<bool>::Read(value, "IsAdder");
        }
    }
    return list;
}

// Follows the same rules as ReadList. ListId is checked for its form only; whether a list with
// that identifier exists is not looked at.
StoredFrequencyRef ReadEntry(const Json& j) {
    settings_json::RequireObject(j, "StoredFrequencies");
    auto entry = std::make_shared<StoredFrequencyModel>();
    for (const auto& [key, value] : j.items()) {
        if (key == "FrequencyHz") {
            entry->FrequencyHz = Value<uint64_t>::Read(value, "FrequencyHz");
        } else if (key == "ListId") {
            entry->ListId = ReadId(value, "ListId");
        } else if (key == "Description") {
            entry->Description = Value<settings_json::Text>::Read(value, "Description");
        } else if (key == "DemodulatorIndex") {
            entry->DemodulatorIndex = Value<int32_t>::Read(value, "DemodulatorIndex");
        } else if (key == "FilterBandwidthLower") {
            entry->FilterBandwidthLower = Value<int32_t>::Read(value, "FilterBandwidthLower");
        } else if (key == "FilterBandwidthUpper") {
            entry->FilterBandwidthUpper = Value<int32_t>::Read(value, "FilterBandwidthUpper");
        } else if (key == "AntennaIndex") {
            entry->AntennaIndex = Value<int32_t>::Read(value, "AntennaIndex");
        }
    }
    return entry;
}

// Keeps null apart from an empty array: null gives nothing, which means "not given", while []
// gives an empty vector, a collection that was given and has no records. An exception from readOne
// passes through, so one bad element fails the whole array.
template <typename T, typename ReadOne>
std::optional<std::vector<T>> ReadArray(const Json& j, std::string_view name, ReadOne readOne) {
    if (j.is_null()) {
        return std::nullopt;
    }
    if (!j.is_array()) {
        settings_json::Fail("expected an array", name);
    }
    std::vector<T> out;
    out.reserve(j.size());
    for (const auto& e : j) {
        out.push_back(readOne(e));
    }
    return out;
}

void WriteText(settings_json::Writer& w, const settings_json::Text& text) {
    Value<settings_json::Text>::Write(w, text);
}

}  // namespace

// The text is built in memory and returned only when complete, so a null record throws before a
// caller has anything to write to disk.
std::string JsonFrequencyModel::ToJson(const JsonFrequencyModel& document) {
    settings_json::Writer w;
    w.BeginObject();
    w.Key("Version");
    w.UInt(document.Version);
    w.Key("Lists");
    // A collection that is not given is written as null and an empty one as [], the difference
    // ReadArray restores on loading.
    if (document.Lists) {
        w.BeginArray();
        for (const auto& list : *document.Lists) {
            if (!list) {
                throw SettingsJsonError("a list without a record cannot be written");
            }
            w.BeginObject();
            w.Key("Id");
            w.String(frequency_list_id::Format(list->Id));
            w.Key("Title");
            WriteText(w, list->Title);
            w.Key("IsCloseable");
            w.Bool(list->IsCloseable);
            w.Key("IsAdder");
            w.Bool(list->IsAdder);
            w.EndObject();
        }
        w.EndArray();
    } else {
        w.Null();
    }
    w.Key("StoredFrequencies");
    if (document.StoredFrequencies) {
        w.BeginArray();
        for (const auto& entry : *document.StoredFrequencies) {
            if (!entry) {
                throw SettingsJsonError("an entry without a record cannot be written");
            }
            w.BeginObject();
            w.Key("FrequencyHz");
            w.UInt(entry->FrequencyHz);
            w.Key("ListId");
            w.String(frequency_list_id::Format(entry->ListId));
            w.Key("Description");
            WriteText(w, entry->Description);
            w.Key("DemodulatorIndex");
            w.Int(entry->DemodulatorIndex);
            w.Key("FilterBandwidthLower");
            w.Int(entry->FilterBandwidthLower);
            w.Key("FilterBandwidthUpper");
            w.Int(entry->FilterBandwidthUpper);
            w.Key("AntennaIndex");
            w.Int(entry->AntennaIndex);
            w.EndObject();
        }
        w.EndArray();
    } else {
        w.Null();
    }
    w.EndObject();
    return w.Take();
}

// The literal null gives no document at all, whereas {} gives one with Version 0 and both
// collections not given.
std::optional<JsonFrequencyModel> JsonFrequencyModel::FromJson(std::string_view utf8) {
    const Json j = settings_json::ParseStrict(utf8);
    if (j.is_null()) {
        return std::nullopt;
    }
    settings_json::RequireObject(j, "");
    JsonFrequencyModel document;
    for (const auto& [key, value] : j.items()) {
        if (key == "Version") {
            document.Version = Value<uint32_t>::Read(value, "Version");
        } else if (key == "Lists") {
            document.Lists = ReadArray<ListRef>(value, "Lists", ReadList);
        } else if (key == "StoredFrequencies") {
            document.StoredFrequencies = ReadArray<StoredFrequencyRef>(value, "StoredFrequencies", ReadEntry);
        }
    }
    return document;
}

namespace {

// Qt's decoders pass lone surrogates and a cut-off last unit through as replacement characters;
// a stored file with them is damaged, not text to guess at.
bool WellFormedUnits(QByteArrayView body, QStringConverter::Encoding encoding) {
    // Goes through uint8_t because char may be signed: the byte 0xD8 would otherwise widen to
    // 0xFFFFFFD8 and spoil the units put together from it.
    const auto byte = [&](qsizetype i) { return static_cast<uint32_t>(static_cast<uint8_t>(body[i])); };
    if (encoding == QStringConverter::Utf16LE || encoding == QStringConverter::Utf16BE) {
        if (body.size() % 2 != 0) {
            return false;
        }
        const bool le = encoding == QStringConverter::Utf16LE;
        // True when the unit just read was a high surrogate, so that the next one must be a low
        // surrogate.
        bool expectLow = false;
        for (qsizetype i = 0; i < body.size(); i += 2) {
            const uint32_t unit = le ? (byte(i) | byte(i + 1) << 8) : (byte(i) << 8 | byte(i + 1));
            const bool high = unit >= 0xD800 && unit <= 0xDBFF;
            const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
            // One comparison catches both faults: D83D DE00 passes, D83D 0041 fails because the
            // low half is missing, and DE00 without a high half before it fails because none was
            // expected.
            if (expectLow != low) {
                return false;
            }
            expectLow = high;
        }
        // A high surrogate as the last unit has no partner, which the loop alone would not notice.
        return !expectLow;
    }
    if (encoding == QStringConverter::Utf32LE || encoding == QStringConverter::Utf32BE) {
        if (body.size() % 4 != 0) {
            return false;
        }
        const bool le = encoding == QStringConverter::Utf32LE;
        for (qsizetype i = 0; i < body.size(); i += 4) {
            // Puts four bytes together in the order of the encoding: 41 00 00 00 in little-endian
            // and 00 00 00 41 in big-endian both give 0x41.
            const uint32_t unit = le ? (byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24)
                                     : (byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3));
            // Unicode ends at 0x10FFFF, and surrogates are no characters of their own in UTF-32.
            if (unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF)) {
                return false;
            }
        }
    }
    // UTF-8 gets here unchecked; its errors are found by the decoder in DecodeStoredText.
    return true;
}

}  // namespace

// Works in three steps: take off the mark, check the raw units, then decode. The units are checked
// before decoding because replacement characters in the result could not be told from ones that
// were stored in the file.
std::string DecodeStoredText(const QByteArray& bytes) {
    // The table gives each length explicitly because the UTF-32 marks contain zero bytes, where a
    // length found by searching for a terminator would stop.
    struct Mark {
        QByteArrayView bytes;
        QStringConverter::Encoding encoding;
    };
    // UTF-32LE before UTF-16LE: its mark begins with the other's.
    static const Mark marks[] = {
        {QByteArrayView("\xEF\xBB\xBF", 3), QStringConverter::Utf8},
        {QByteArrayView("\xFF\xFE\x00\x00", 4), QStringConverter::Utf32LE},
        {QByteArrayView("\x00\x00\xFE\xFF", 4), QStringConverter::Utf32BE},
        {QByteArrayView("\xFF\xFE", 2), QStringConverter::Utf16LE},
        {QByteArrayView("\xFE\xFF", 2), QStringConverter::Utf16BE},
    };
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    QByteArrayView body(bytes);
    for (const auto& mark : marks) {
        // The first match wins. FF FE 41 00 does not match the four-byte UTF-32LE mark, so it is
        // taken as UTF-16LE with the body 41 00, the letter A.
        if (body.startsWith(mark.bytes)) {
            encoding = mark.encoding;
            body = body.sliced(mark.bytes.size());
            break;
        }
    }
    if (!WellFormedUnits(body, encoding)) {
        throw SettingsJsonError("the text is not valid in its encoding");
    }
    // The mark has been taken off; a second one would be text.
    QStringDecoder decoder(encoding,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(body);
    // Can be asked only after decode has run; this is where malformed UTF-8 is refused.
    if (decoder.hasError()) {
        throw SettingsJsonError("the text is not valid in its encoding");
    }
    const QByteArray utf8 = text.toUtf8();
    // Built with the explicit size, so a NUL inside the text does not cut it short.
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}
