#pragma once

// What a host registers with the flat layer, for the tests: every report is recorded with its
// kind, message and parameter name, and the string factory counts its calls and hands out heap
// copies that the test takes back with Take().

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flatapi/KestruneEntries.h"

namespace veltrix::flattest {

enum class ReportKind { General, Argument, ArgumentNull, ArgumentOutOfRange };

struct Report {
    ReportKind kind;
    std::optional<std::string> message;
    std::optional<std::string> parameter;
};

inline std::vector<Report>& Reports() {
    static std::vector<Report> reports;
    return reports;
}

inline int& StringsMade() {
    static int count = 0;
    return count;
}

inline std::optional<std::string> Optional(const char* text) {
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

inline void OnGeneral(const char* message) {
    Reports().push_back({ReportKind::General, Optional(message), std::nullopt});
}
inline void OnArgument(const char* message, const char* parameter) {
    Reports().push_back({ReportKind::Argument, Optional(message), Optional(parameter)});
}
inline void OnArgumentNull(const char* message, const char* parameter) {
    Reports().push_back({ReportKind::ArgumentNull, Optional(message), Optional(parameter)});
}
inline void OnArgumentOutOfRange(const char* message, const char* parameter) {
    Reports().push_back({ReportKind::ArgumentOutOfRange, Optional(message), Optional(parameter)});
}
inline char* MakeHostString(const char* text) {
    ++StringsMade();
    return text != nullptr ? strdup(text) : nullptr;
}

inline void RegisterHost() {
    SWIGRegisterExceptionCallbacks_coreradiobackend(OnGeneral, OnGeneral, OnGeneral, OnGeneral, OnGeneral,
                                                    OnGeneral, OnGeneral, OnGeneral, OnGeneral, OnGeneral,
                                                    OnGeneral);
    SWIGRegisterExceptionArgumentCallbacks_coreradiobackend(OnArgument, OnArgumentNull, OnArgumentOutOfRange);
    SWIGRegisterStringCallback_coreradiobackend(MakeHostString);
    Reports().clear();
    StringsMade() = 0;
}

// A text result of an entry, freed; nullopt for null.
inline std::optional<std::string> Take(char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string copy(text);
    std::free(text);
    return copy;
}

// Each test starts with the host's callbacks registered and no report recorded.
class FlatTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterHost(); }

    // The one report recorded since the last call (and clears the record); fails when there is
    // not exactly one.
    Report OnlyReport() {
        EXPECT_EQ(Reports().size(), 1u);
        Report report =
            Reports().empty() ? Report{ReportKind::General, std::nullopt, std::nullopt} : Reports().back();
        Reports().clear();
        return report;
    }

    void ExpectNoReport() {
        EXPECT_TRUE(Reports().empty())
            << Reports().size()
            << " reports, the first: " << Reports().front().message.value_or("(no message)");
        Reports().clear();
    }

    void ExpectArgumentNull(const std::string& message) {
        const Report report = OnlyReport();
        EXPECT_EQ(report.kind, ReportKind::ArgumentNull);
        EXPECT_EQ(report.message, message);
        EXPECT_EQ(report.parameter, std::nullopt);
    }

    void ExpectOutOfRange(const std::string& parameter) {
        const Report report = OnlyReport();
        EXPECT_EQ(report.kind, ReportKind::ArgumentOutOfRange);
        EXPECT_EQ(report.message, std::nullopt);
        EXPECT_EQ(report.parameter, parameter);
    }

    void ExpectInvalidRange() {
        const Report report = OnlyReport();
        EXPECT_EQ(report.kind, ReportKind::Argument);
        EXPECT_EQ(report.message, "invalid range");
        EXPECT_EQ(report.parameter, "");
    }
};

}  // namespace veltrix::flattest
