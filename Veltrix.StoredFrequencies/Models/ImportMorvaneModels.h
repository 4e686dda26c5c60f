#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Veltrix.StoredFrequencies/Models/StoredFrequencyModel.h"

// A line of a memory file that stops the import; nothing of the file is taken.
class ImportMorvaneError : public std::runtime_error {
public:
    ImportMorvaneError(int lineNumber, const std::string& reason)
        : std::runtime_error(reason), lineNumber_(lineNumber) {}
    // 1-based; 0 for the file as a whole.
    int LineNumber() const { return lineNumber_; }

private:
    int lineNumber_;
};

// Memory files of the other Morvane application (".mvb"): comma-separated, one channel a line,
// columns frequency, scan flag, mode, description, UTC time, sub-mode, bandwidth, port, threshold.
class ImportMorvaneModels {
public:
    // Memory files are small; a longer line is not one of theirs.
    static constexpr size_t MaxLineBytes = 4096;
    static constexpr int64_t MaxFileBytes = 16 * 1024 * 1024;

    struct Result {
        std::vector<StoredFrequencyRef> entries;
        int blankLines = 0;
        // Lines whose first field is no whole number of hertz (a header, 7100000.5).
        int notAFrequency = 0;
        int zeroFrequency = 0;
        int aboveLimit = 0;
        int Skipped() const { return notAFrequency + zeroFrequency + aboveLimit; }
    };

    // Every accepted line becomes an entry of `listId`; lines at 0 Hz or above `maxFrequency`
    // are skipped. Throws ImportMorvaneError for a line that breaks the field rules.
    static Result FromCSV(std::string_view utf8, const FrequencyListId& listId, uint64_t maxFrequency);
    // The fields of one line with a quoted description joined again, whatever commas it held
    // (the quotes stay part of it). Throws std::invalid_argument for too few fields or a quote
    // left open.
    static std::vector<std::string> CheckFields(std::vector<std::string> fields);
    static int32_t DemodNameToIndex(const std::optional<std::string>& mode,
                                    const std::optional<std::string>& subMode);
    static int32_t LowerBandwidth(const std::optional<std::string>& mode,
                                  const std::optional<std::string>& subMode, int32_t bandwidth);
    static int32_t UpperBandwidth(const std::optional<std::string>& mode,
                                  const std::optional<std::string>& subMode, int32_t bandwidth);
    static int32_t PortNameToIndex(const std::optional<std::string>& port);
};
