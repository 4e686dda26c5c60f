#include "Veltrix/Controllers/RadioDeviceControllerProperties.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(RadioDeviceControllerPropertiesTest, TheTableIsConsistent) {
    std::set<std::string> names;
    for (const auto& p : kRadioDeviceControllerProperties) {
        EXPECT_TRUE(names.insert(p.name).second) << "named twice: " << p.name;
        // A forwarding setter needs its operation; no other kind has one, except the two
        // always-acting ones that call theirs without comparing.
        if (p.kind == ControllerSetterKind::Forward) {
            EXPECT_STRNE(p.operation, "") << p.name;
        } else if (std::string(p.name) != "DevicePpmCorrection" &&
                   std::string(p.name) != "OverrideCenterFrequency") {
            EXPECT_STREQ(p.operation, "") << p.name;
        }
        // Without a setter a property cannot have one on the surface.
        if (p.kind == ControllerSetterKind::Read) {
            EXPECT_NE(p.access, ControllerPropertyAccess::RW) << p.name;
        }
    }
}

}  // namespace
