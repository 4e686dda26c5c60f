/*
 * Exercises the array and list proxies and the CoreRadio root object: range errors, enumerators
 * and nodes that go stale, server records that pass through the stored configuration, and
 * ownership of the engine objects behind the proxies. The container tests build their own small
 * lists, while the RootProxy tests run in a temporary home and call RouteAlsaToNull before they
 * construct CoreRadio. Refusals are expected as typed C++ exceptions, which the tests tell apart
 * by class, message or parameter name.
 */
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CoreRadio.h"
#include "CoreRadioBinsArray.h"
#include "CoreRadioFloatArray.h"
#include "CoreRadioStringList.h"
#include "SWIGPendingException.h"
#include "testing/TempHome.h"

using namespace veltrix::native;
using ::testing::ElementsAre;
using veltrix::testing::TempHomeTest;

namespace {

// One row of the range table. The operation is handed both containers and works on one of them.
struct RangeCase {
    const char* name;
    std::function<void(CoreRadioBinsArray&, CoreRadioStringList&)> operation;
    // Empty: the operation succeeds; otherwise the error's class name.
    std::string errorKind;
    // The message, or (for the argument-out-of-range kind) the parameter name.
    std::string detail;
};

std::string KindOf(const EngineError& error) {
    return EngineErrorKindName(error.Kind());
}

}  // namespace

// Every row gets a fresh four-byte array and a two-text list, and both must come out as they went
// in, so the rows that succeed are ones that change nothing. With Count at 4, GetRange(4, 0) is a
// valid empty range but GetRange(4, 1) runs past the end. Insert(5, 9) is refused, and so is a
// capacity of 3, while a capacity of 4 is accepted.
TEST(Containers, RangeChecksRaiseTheRightErrorAndLeaveTheContainerUnchanged) {
    const std::vector<RangeCase> cases = {
        {"GetRange at Count, count 0", [](auto& a, auto&) { EXPECT_EQ(a.GetRange(a.Count(), 0).Count(), 0); },
         "", ""},
        {"GetRange at Count, count 1", [](auto& a, auto&) { a.GetRange(a.Count(), 1); }, "ArgumentError",
         "invalid range"},
        {"Insert at Count + 1", [](auto& a, auto&) { a.Insert(a.Count() + 1, 9); }, "ArgumentOutOfRangeError",
         "index"},
        {"CopyTo one short",
         [](auto& a, auto&) {
             // Three bytes of room for four elements, so the copy has to be refused as a whole.
             std::vector<uint8_t> target(static_cast<size_t>(a.Count() - 1), 0xEE);
             a.CopyTo(std::span<uint8_t>(target));
         },
         "ArgumentError", "Number of elements to copy is too large."},
        {"Capacity below Count", [](auto& a, auto&) { a.SetCapacity(a.Count() - 1); },
         "ArgumentOutOfRangeError", "Capacity"},
        {"Capacity = Count", [](auto& a, auto&) { a.SetCapacity(a.Count()); }, "", ""},
        {"Contains is case-exact",
         [](auto&, auto& s) {
             EXPECT_TRUE(s.Contains("Line Out"));
             EXPECT_FALSE(s.Contains("line out"));
         },
         "", ""},
        {"Contains a null text", [](auto&, auto& s) { s.Contains(nullptr); }, "ArgumentNullError",
         "null string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bins = {1, 2, 3, 4};
        CoreRadioBinsArray array{std::span<const uint8_t>(bins)};
        CoreRadioStringList texts(std::vector<std::string>{"Line Out", "HDMI"});
        try {
            c.operation(array, texts);
            // Reached only when nothing was raised, which is right just for rows with an empty
            // errorKind.
            EXPECT_EQ(c.errorKind, "") << "nothing was raised";
        } catch (const EngineError& error) {
            EXPECT_EQ(KindOf(error), c.errorKind) << error.FullText();
            // Out-of-range errors are identified by the parameter they blame, such as "index" or
            // "Capacity", and the other kinds by their message.
            const auto detail =
                error.Kind() == EngineErrorKind::ArgumentOutOfRange ? error.ParameterName() : error.Message();
            EXPECT_EQ(detail.value_or("<none>"), c.detail) << error.FullText();
        }
        EXPECT_EQ(array.ToArray(), bins);
        EXPECT_THAT(texts.ToVector(), ElementsAre("Line Out", "HDMI"));
        // An error that was raised must also have left the pending slot, since one left there
        // would be folded into a later, unrelated error.
        EXPECT_EQ(SWIGPendingException::Count(), 0);
    }

    // The one successful insert at the end appends.
    const std::vector<uint8_t> bins = {1, 2};
    CoreRadioBinsArray array{std::span<const uint8_t>(bins)};
    array.Insert(array.Count(), 7);
    EXPECT_THAT(array.ToArray(), ElementsAre(1, 2, 7));
}

// Shows that a change to the array ends a running walk. After the Add, MoveNext quietly answers
// false, while Current and Reset raise, so a loop over MoveNext alone simply stops early.
TEST(Containers, ArrayEnumerationStopsWhenTheArrayChanges) {
    const std::vector<float> values = {0.5f, 1.5f};
    CoreRadioFloatArray array{std::span<const float>(values)};
    auto walk = array.GetEnumerator();
    // The enumerator starts ahead of element 0, so there is no current element until MoveNext has
    // succeeded once.
    EXPECT_THROW(walk.Current(), InvalidOperationError);
    ASSERT_TRUE(walk.MoveNext());
    EXPECT_EQ(walk.Current(), 0.5f);
    array.Add(2.5f);
    EXPECT_FALSE(walk.MoveNext());
    EXPECT_THROW(walk.Current(), InvalidOperationError);
    EXPECT_THROW(walk.Reset(), InvalidOperationError);
}

// Follows one list through its changes: a b a, then a b a c after AddAfter, z a b a c after
// AddFirst, and a b a c again once the detached node is removed. Nodes compare equal when they
// refer to the same element, so separate lookups of the first "a" match.
TEST(Containers, StringListNodesFollowTheListAndStaleOrForeignNodesAreRefused) {
    CoreRadioStringList list(std::vector<std::string>{"a", "b", "a"});
    auto first = list.First();
    ASSERT_TRUE(first);
    EXPECT_TRUE(*first == *list.First());
    EXPECT_TRUE(*list.Find("a") == *first);

    auto last = list.AddAfter(*list.Last(), "c");
    EXPECT_TRUE(last == *list.Last());

    // This node is built without a list. AddFirst ties it to this one, after which it can be
    // neither added a second time nor removed through another list.
    CoreRadioStringList::Node detached(std::optional<std::string>("z"));
    list.AddFirst(detached);
    EXPECT_EQ(detached.Next()->GetValue(), "a");
    EXPECT_THROW(list.AddLast(detached), InvalidOperationError);

    CoreRadioStringList other(std::vector<std::string>{"x"});
    EXPECT_THROW(other.Remove(detached), InvalidOperationError);

    list.Remove(detached);
    // Removal makes the node stale, so even its value can no longer be read.
    EXPECT_THROW(detached.GetValue(), InvalidOperationError);
    EXPECT_THAT(list.ToVector(), ElementsAre("a", "b", "a", "c"));

    auto walk = list.GetEnumerator();
    ASSERT_TRUE(walk.MoveNext());
    EXPECT_EQ(walk.Current(), "a");
    // Removing by text takes out the first match only. That is the element behind both the node
    // held in first and the walk's position, so both become unusable, although a second "a" is
    // still in the list.
    EXPECT_TRUE(list.Remove("a"));
    EXPECT_THROW(first->GetValue(), InvalidOperationError);
    EXPECT_THROW(walk.Reset(), InvalidOperationError);

    // On an empty list the removing calls raise, whereas First just returns an empty result.
    list.Clear();
    EXPECT_THROW(list.RemoveFirst(), InvalidOperationError);
    EXPECT_THROW(list.RemoveLast(), InvalidOperationError);
    EXPECT_FALSE(list.First());
}

using RootProxy = TempHomeTest;

// The records go in through SetConfigServerList and are compared field by field with what
// GetConfigServerList returns. They cover the ports 1 and 65535, empty texts, an IPv6 address, a
// password with a space and non-ASCII characters.
TEST_F(RootProxy, ServerRecordsAreStoredAndReadBackInOrder) {
    Home().RouteAlsaToNull();
    CoreRadio root;
    struct Server {
        uint16_t port;
        std::string ip, host, display, user, password;
        bool tolvann;
    };
    const std::vector<Server> servers = {
        {50000, "192.168.1.20", "attic", "Dachboden-Empfänger ☂", "ops", "s3cret", true},
        {1, "10.0.0.1", "", "plain", "", "", false},
        {65535, "::1", "localhost", "last", "me", "pw with space", false},
    };
    CoreRadioServerList list;
    for (const auto& s : servers) {
        coreradio_server_t record;
        record.set_port(s.port);
        record.set_ip_address(s.ip);
        record.set_host_name(s.host);
        record.set_display_name(s.display);
        record.set_user_name(s.user);
        record.set_password(s.password);
        record.set_tolvann(s.tolvann);
        // The record is gone at the end of this pass, so the list has to hold a copy of its own
        // for the later checks to work.
        list.AddLast(&record);
    }
    ASSERT_TRUE(root.SetConfigServerList(&list));

    CoreRadioServerList stored = root.GetConfigServerList();
    ASSERT_EQ(stored.Count(), 3);
    auto walk = stored.GetEnumerator();
    for (const auto& s : servers) {
        ASSERT_TRUE(walk.MoveNext());
        const auto& r = walk.Current();
        EXPECT_EQ(r.port(), s.port);
        EXPECT_EQ(r.ip_address(), s.ip);
        EXPECT_EQ(r.host_name(), s.host);
        EXPECT_EQ(r.display_name(), s.display);
        EXPECT_EQ(r.user_name(), s.user);
        EXPECT_EQ(r.password(), s.password);
        EXPECT_EQ(r.tolvann(), s.tolvann);
    }
    EXPECT_FALSE(walk.MoveNext());

    // The file is also read by a separate JSON parser, because a wrong encoding or key used both
    // for writing and for reading would cancel out in the comparison above. Joining the names with
    // '|' checks their order too.
    const std::string command =
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1], encoding=\"utf-8\")); "
        "sys.stdout.write(\"|\".join(s[\"display_name\"] for s in "
        "d[\"networkserver_sources\"]))' '" +
        Home().File(".veltrix/config.json").string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string seen;
    char buffer[512];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        seen.append(buffer, n);
    }
    pclose(pipe);
    EXPECT_EQ(seen, "Dachboden-Empfänger ☂|plain|last");

    try {
        root.SetConfigServerList(nullptr);
        ADD_FAILURE() << "a missing list was accepted";
    } catch (const ArgumentNullError& error) {
        EXPECT_EQ(error.Message(), "std::list< coreradio_server_t > const & is null");
    }
}

// The engine keeps its device list: walking it through fresh proxies, again after another refresh,
// frees neither the list nor leaks an iterator (both would show under the sanitizers).
TEST_F(RootProxy, WalkingTheDeviceListLeaksNoIteratorAndNeverFreesTheList) {
    Home().RouteAlsaToNull();
    CoreRadio root;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(root.RefreshDeviceList(false));
        std::vector<std::string> kinds;
        for (int walkNumber = 0; walkNumber < 2; ++walkNumber) {
            CoreRadioDeviceList devices = root.GetDeviceList();
            // The proxy must not own the list: it is destroyed at the end of each pass, and the
            // engine's list has to outlive it for the next walk.
            EXPECT_FALSE(devices.OwnsEngineObject());
            auto walk = devices.GetEnumerator();
            while (walk.MoveNext()) {
                kinds.push_back(walk.Current().type() + ":" + walk.Current().displayName());
            }
        }
        EXPECT_THAT(kinds, ::testing::Contains("FILE:IQ File"));
        // Both walks of a round add their entries to kinds, so n devices give 2n entries. An odd
        // number means that the two walks saw different lists.
        EXPECT_EQ(kinds.size() % 2, 0u);
    }
    EXPECT_GT(root.GetDeviceList().Count(), 0);
}

// Covers the ownership rules in turn: a borrowed object cannot be released, an owned one can be
// disposed of repeatedly, and a released one can be taken over by a new proxy.
TEST_F(RootProxy, ProxiesDeleteOnlyWhatTheyOwnAndRefuseANullAddress) {
    Home().RouteAlsaToNull();
    CoreRadio root;

    CoreRadioAudioManager manager = root.GetAudioManager();
    try {
        CoreRadioAudioManager::swigRelease(&manager);
        ADD_FAILURE() << "a non-owning proxy gave its object away";
    } catch (const ApplicationError& error) {
        EXPECT_EQ(error.Message(), "Cannot release ownership as memory is not owned");
    }
    // The refused release must leave the proxy usable, with its address still set.
    EXPECT_FALSE(manager.IsNull());

    // Asking for an id that no device has yields a proxy with a null address and raises nothing,
    // so callers have to test IsNull.
    ICoreRadioDevice nothing = root.GetDevice(4242);
    EXPECT_TRUE(nothing.IsNull());

    CoreRadioStringList names = manager.GetDeviceList();
    EXPECT_TRUE(names.OwnsEngineObject());
    // The first Dispose deletes the owned list and the second must do nothing. Any later use
    // raises instead of reaching deleted memory.
    names.Dispose();
    names.Dispose();
    EXPECT_THROW(names.Count(), NullReferenceError);

    CoreRadioStringList handed(std::vector<std::string>{"x"});
    // Release empties the proxy and hands out the bare address, which then has no owner until
    // taken is built with true and becomes responsible for deleting it.
    void* address = CoreRadioStringList::swigRelease(&handed);
    EXPECT_TRUE(handed.IsNull());
    CoreRadioStringList taken(address, true);
    EXPECT_EQ(taken.Count(), 1);
    EXPECT_EQ(CoreRadioStringList::swigRelease(nullptr), nullptr);
}
