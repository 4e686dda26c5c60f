/*
 * Turns comma-separated memory text into stored frequency entries. FromCSV walks the text line by
 * line, splits each line at its commas and lets CheckFields rejoin a quoted description, so that
 * the later columns are back at their fixed positions. The frequency then decides whether the line
 * is counted as skipped or becomes an entry, with its demodulator, filter edges and antenna
 * derived from the text columns. A line that breaks the field rules throws, and the entries
 * collected before it are dropped with the result.
 */
#include "Veltrix.StoredFrequencies/Models/ImportMorvaneModels.h"

#include <charconv>
#include <limits>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A decimal integer with white space around it and an optional sign, as the memory files'
// writer produces them; nothing for any other text or a value outside T.
template <typename T>
std::optional<T> ParseInteger(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    // Only one sign is taken off, and from_chars accepts none for an unsigned number, so "+-5" and
    // "- 5" give nothing.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // from_chars stops at the first character that is no digit, so the end must be compared too:
    // "7100000.5" would otherwise read as 7100000. The error code covers text without digits and
    // values beyond 64 bits.
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    if (negative) {
        // For an unsigned T "-0" is still 0, while "-1" gives nothing.
        if constexpr (std::is_unsigned_v<T>) {
            if (magnitude != 0) {
                return std::nullopt;
            }
            return T{0};
        } else {
            // The negative range reaches one further than the positive: for int32_t "-2147483648"
            // is accepted and "2147483648" is not.
            if (magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max()) + 1) {
                return std::nullopt;
            }
            return static_cast<T>(-static_cast<int64_t>(magnitude));
        }
    }
    if (magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
        return std::nullopt;
    }
    return static_cast<T>(magnitude);
}

// Yields one field more than there are commas, so empty fields keep their place: "a,,b" gives
// three fields and "a," gives two, the last one empty.
std::vector<std::string> SplitAtCommas(std::string_view line) {
    std::vector<std::string> fields;
    for (;;) {
        const auto comma = line.find(',');
        fields.emplace_back(line.substr(0, comma));
        if (comma == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(comma + 1);
    }
}

// The mode that decides the filter edges: SAM with sub-mode "upper" or "lower" is treated as that
// sideband, and any other SAM as AM. A missing mode becomes an empty text, for which the callers
// use symmetric edges.
std::string EffectiveMode(const std::optional<std::string>& mode, const std::optional<std::string>& subMode) {
    if (mode && *mode == "SAM") {
        if (subMode && *subMode == "upper") {
            return "USB";
        }
        if (subMode && *subMode == "lower") {
            return "LSB";
        }
        return "AM";
    }
    return mode.value_or(std::string());
}

bool IsBlank(std::string_view line) {
    return Trim(line).empty();
}

}  // namespace

// For the fields 7100000, 0, AM, "a, b", 1200 (split inside the quotes) the fourth becomes "a,b"
// and 1200 moves from index 5 to index 4.
std::vector<std::string> ImportMorvaneModels::CheckFields(std::vector<std::string> fields) {
    if (fields.size() < 4) {
        throw std::invalid_argument("it has fewer than 4 fields");
    }
    const std::string& first = fields[3];
    if (first.empty() || first.front() != '"') {
        return fields;
    }
    // The size is checked because a lone quote is both the first and the last character; it opens
    // a description and does not close it.
    if (first.size() >= 2 && first.back() == '"') {
        return fields;
    }
    // The description ends at the first later field that closes the quote; every comma up to there
    // was part of it.
    for (size_t last = 4; last < fields.size(); ++last) {
        if (!fields[last].empty() && fields[last].back() == '"') {
            std::string joined = fields[3];
            for (size_t i = 4; i <= last; ++i) {
                joined += ',';
                joined += fields[i];
            }
            fields[3] = std::move(joined);
            // The end of the erased range is exclusive, hence the + 1: the field with the closing
            // quote goes too, as it is now part of fields[3].
            fields.erase(fields.begin() + 4, fields.begin() + static_cast<std::ptrdiff_t>(last) + 1);
            return fields;
        }
    }
    throw std::invalid_argument("its quoted description is not closed");
}

// Names are compared exactly, case included, and an unknown or missing mode gives 0. SAM gives 6
// whatever its sub-mode; the sideband shows only in the filter edges.
int32_t ImportMorvaneModels::DemodNameToIndex(const std::optional<std::string>& mode,
                                              const std::optional<std::string>& subMode) {
    const std::string m = mode.value_or(std::string());
    if (m == "SAM") {
        return 6;
    }
    if (m == "USB") {
        return 1;
    }
    if (m == "LSB") {
        return 2;
    }
    if (m == "CW") {
        return 5;
    }
    if (m == "FM") {
        // The condition covers the whole && expression, so FM without a sub-mode, or with any
        // other one, gives 4.
        return subMode && (*subMode == "NFM" || *subMode == "MFM") ? 3 : 4;
    }
    return 0;
}

// The lower filter edge as an offset in hertz; UpperBandwidth gives the matching upper one. A
// bandwidth of 6000 gives -3000 to 3000 for AM and 0 to 6000 for USB; 500 in CW is centred on 600
// and gives 350 to 850.
int32_t ImportMorvaneModels::LowerBandwidth(const std::optional<std::string>& mode,
                                            const std::optional<std::string>& subMode, int32_t bandwidth) {
    const std::string effective = EffectiveMode(mode, subMode);
    const int32_t half = bandwidth / 2;
    if (effective == "USB") {
        return 0;
    }
    if (effective == "LSB") {
        return -bandwidth;
    }
    if (effective == "CW") {
        return 600 - half;
    }
    return -half;
}

int32_t ImportMorvaneModels::UpperBandwidth(const std::optional<std::string>& mode,
                                            const std::optional<std::string>& subMode, int32_t bandwidth) {
    const std::string effective = EffectiveMode(mode, subMode);
    // Must be halved just as in LowerBandwidth to keep the edges symmetric. The division drops a
    // remainder, so 2701 gives -1350 to 1350.
    const int32_t half = bandwidth / 2;
    if (effective == "USB") {
        return bandwidth;
    }
    if (effective == "LSB") {
        return 0;
    }
    if (effective == "CW") {
        return half + 600;
    }
    return half;
}

int32_t ImportMorvaneModels::PortNameToIndex(const std::optional<std::string>& port) {
    if (!port) {
        return 0;
    }
    if (*port == "AntB") {
        return 1;
    }
    if (*port == "AntC" || *port == "HiZ") {
        return 2;
    }
    return 0;
}

ImportMorvaneModels::Result ImportMorvaneModels::FromCSV(std::string_view utf8, const FrequencyListId& listId,
                                                         uint64_t maxFrequency) {
    Result result;
    int lineNumber = 0;
    while (!utf8.empty()) {
        // A line ends at a line feed, a carriage return or both.
        const auto end = utf8.find_first_of("\r\n");
        std::string_view line = utf8.substr(0, end);
        if (end == std::string_view::npos) {
            utf8 = {};
        } else {
            // A carriage return followed by a line feed is one line end; taken as two, it would
            // add a blank line each time and put the line numbers in errors off.
            const bool pair = utf8[end] == '\r' && end + 1 < utf8.size() && utf8[end + 1] == '\n';
            utf8.remove_prefix(end + (pair ? 2 : 1));
        }
        ++lineNumber;
        if (line.size() > MaxLineBytes) {
            throw ImportMorvaneError(lineNumber, "it is longer than 4096 bytes");
        }
        if (line.find('\0') != std::string_view::npos) {
            throw ImportMorvaneError(lineNumber, "it holds binary data");
        }
        if (IsBlank(line)) {
            ++result.blankLines;
            continue;
        }
        std::vector<std::string> fields;
        try {
            fields = CheckFields(SplitAtCommas(line));
        } catch (const std::invalid_argument& e) {
            throw ImportMorvaneError(lineNumber, e.what());
        }
        // Read before the check for 8 fields, so a header or a zero frequency with only 4 to 7
        // fields is counted as skipped and does not stop the import.
        const auto frequency = ParseInteger<uint64_t>(fields[0]);
        if (!frequency) {
            ++result.notAFrequency;
            continue;
        }
        if (*frequency == 0) {
            ++result.zeroFrequency;
            continue;
        }
        if (*frequency > maxFrequency) {
            ++result.aboveLimit;
            continue;
        }
        if (fields.size() < 8) {
            throw ImportMorvaneError(lineNumber, "it has fewer than 8 fields");
        }
        const std::optional<std::string> mode = fields[2];
        const std::optional<std::string> subMode = fields[5];
        std::string bandwidthText;
        // Each K stands for three zeros: "6K" becomes "6000". "2.7K" becomes "2.7000", which is no
        // integer and so ends up at the default below.
        for (char c : fields[6]) {
            if (c == 'K') {
                bandwidthText += "000";
            } else {
                bandwidthText += c;
            }
        }
        auto bandwidth = ParseInteger<int32_t>(bandwidthText);
        // An unreadable bandwidth, or one outside 1 to 250000, does not reject the line; the entry
        // is kept with 6000.
        if (!bandwidth || *bandwidth < 1 || *bandwidth > 250000) {
            bandwidth = 6000;
        }
        auto entry = std::make_shared<StoredFrequencyModel>();
        entry->FrequencyHz = *frequency;
        entry->ListId = listId;
        entry->Description = fields[3];
        entry->DemodulatorIndex = DemodNameToIndex(mode, subMode);
        entry->FilterBandwidthLower = LowerBandwidth(mode, subMode, *bandwidth);
        entry->FilterBandwidthUpper = UpperBandwidth(mode, subMode, *bandwidth);
        entry->AntennaIndex = PortNameToIndex(fields[7]);
        result.entries.push_back(std::move(entry));
    }
    return result;
}
