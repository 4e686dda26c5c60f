/*
 * Checks the JSON forms of the three settings records. Written records are compared as whole
 * strings, so a reordered, renamed or added member fails the test even when the values are right.
 * Reading starts from records that already hold other values, which shows that absent members keep
 * what was there.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/ApplicationStateConfig.h"
#include "config/NetradioSourceConfig.h"
#include "config/NetworkServerSourceConfig.h"

using Json = nlohmann::ordered_json;

namespace {

TEST(ConfigRecordsTest, JsonFormsKeepTheirMemberOrder) {
    NetworkServerSourceConfig server;
    server.port = 4464;
    server.ip_address = "10.0.0.2";
    server.password = "pw";
    server.tolvann = true;
    EXPECT_EQ(Json(server).dump(),
              R"({"ip_address":"10.0.0.2","port":4464,"host_name":"","display_name":"","user_name":"",)"
              R"("password":"pw","tolvann":true})");

    NetradioSourceConfig netradio;
    netradio.port = 80;
    netradio.host_name = "radio";
    EXPECT_EQ(Json(netradio).dump(), R"({"ip_address":"","port":80,"host_name":"radio","display_name":""})");

    ApplicationStateConfig state;
    state.display_name = "IQ File";
    state.device_center_frequency = 100'000'000;
    // A double keeps its fraction when dumped, so the expected text has 2000000.0, while the
    // integer frequency prints without one.
    state.device_sample_rate = 2e6;
    EXPECT_EQ(
        Json(state).dump(),
        R"({"display_name":"IQ File","device_center_frequency":100000000,"device_sample_rate":2000000.0})");
    EXPECT_EQ(Json(state).get<ApplicationStateConfig>(), state);
}

TEST(ConfigRecordsTest, ReadingSetsOnlyPresentMembersAndConvertsNumbers) {
    struct Case {
        const char* json;
        uint64_t frequency;  // starting from 7
        double rate;         // starting from 1.5
        bool throws;
    };
    // The frequency results follow the rules of ReadUnsigned64: -1 wraps to the largest 64-bit
    // value, 1e30 lies outside the range and reads as 0, and 99.9 is cut to 99.
    const Case cases[] = {
        {R"({})", 7, 1.5, false},
        {R"([1,2])", 7, 1.5, false},
        {R"({"device_center_frequency":1e3})", 1000, 1.5, false},
        {R"({"device_center_frequency":-1})", UINT64_MAX, 1.5, false},
        {R"({"device_center_frequency":1e30})", 0, 1.5, false},
        {R"({"device_center_frequency":99.9,"device_sample_rate":48000})", 99, 48000, false},
        {R"({"device_center_frequency":"100"})", 7, 1.5, true},
        {R"({"device_sample_rate":true})", 7, 1.5, true},
    };
    for (const Case& c : cases) {
        ApplicationStateConfig state;
        state.device_center_frequency = 7;
        state.device_sample_rate = 1.5;
        Json j = Json::parse(c.json);
        if (c.throws) {
            EXPECT_THROW(from_json(j, state), Json::type_error) << c.json;
            continue;
        }
        from_json(j, state);
        EXPECT_EQ(state.device_center_frequency, c.frequency) << c.json;
        EXPECT_EQ(state.device_sample_rate, c.rate) << c.json;
    }

    NetradioSourceConfig netradio;
    netradio.display_name = "kept";
    from_json(Json::parse(R"({"port":65537,"ip_address":"1.2.3.4"})"), netradio);
    // 65537 is 65536 + 1, so the low 16 bits are 1: the port wraps and is neither clamped nor
    // refused.
    EXPECT_EQ(netradio.port, 1);
    EXPECT_EQ(netradio.ip_address, "1.2.3.4");
    EXPECT_EQ(netradio.display_name, "kept");
    // A member that is present but null is not treated as absent: ReadString throws on it.
    EXPECT_THROW(from_json(Json::parse(R"({"host_name":null})"), netradio), Json::type_error);
}

}  // namespace
