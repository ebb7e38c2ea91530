// The search loop against a scripted network and clock.
#include "discovery/device_search.h"

#include <gtest/gtest.h>

#include "discovery/search_request.h"
#include "res/strings.h"
#include "scripted_network.h"

using namespace discovery;
using testing_support::Bytes;
using testing_support::RecordingView;
using testing_support::reply;
using testing_support::ScriptedNetwork;

namespace {

// Loopback and one address from each of the three ranges reserved for documentation, so no real
// host is named. The tests give them in this order, and the expected rows and bindings depend on
// it.
const platform::Ipv4 kLoopback{127, 0, 0, 1}, kFirst{192, 0, 2, 1}, kSecond{198, 51, 100, 1}, kThird{203, 0, 113, 1};

// The order of `usable` becomes the order of the interface table, which is the order the tests
// expect for binding, sending and listing.
ScriptedNetwork networkWith(std::vector<platform::Ipv4> usable) {
    ScriptedNetwork net;
    for (const auto& a : usable) net.table.push_back({a, true, "if"});
    return net;
}

// Keeps the IP column in insertion order and drops the MAC, so a case can state its expected rows
// as a plain list.
std::vector<std::string> ips(const RecordingView& view) {
    std::vector<std::string> out;
    for (const auto& r : view.rows) out.push_back(r.first);
    return out;
}

}  // namespace

TEST(DeviceSearch, OneRequestPerUsableAddressFromThatAddress) {
    ScriptedNetwork net = networkWith({kLoopback, kFirst});
    // The unusable entry sits between the two usable ones, so the search has to step over it and
    // go on; stopping there would leave kFirst unasked.
    net.table.insert(net.table.begin() + 1, {{10, 9, 9, 9}, false, "down"});
    net.datagrams[kFirst] = {reply({192, 0, 2, 7}, 0x5E, 2)};
    RecordingView view;
    view.password = u"pw";

    EXPECT_EQ(searchDevices(view, net), 1u);

    ASSERT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(net.sent[0].from, kLoopback);
    EXPECT_EQ(net.sent[1].from, kFirst);
    // The request is the marker, the password padded with spaces to eight characters, and a
    // closing zero: 4 + 8 + 1 = 13 bytes, with "pw" followed by six spaces.
    const Bytes expected = {'F', 'O', 'N', 'D', 'p', 'w', ' ', ' ', ' ', ' ', ' ', ' ', 0};
    EXPECT_EQ(net.sent[1].data, expected);
    EXPECT_EQ(view.rows, (std::vector<std::pair<std::string, std::string>>{{"192.0.2.7", "00:1A:2B:3C:4D:5E"}}));
    // The device table is shared state that the search fills beside the view. Each entry keeps the
    // local address on which the reply came in, here kFirst and not loopback.
    EXPECT_EQ(deviceTable[0].interfaceAddress, kFirst);
    EXPECT_EQ(deviceTable[0].deviceKind, 2);
    // reply() writes 0x44 at offset 44 counted from the marker, so this pins the offset as well as
    // the value.
    EXPECT_EQ(deviceTable[0].replyByte44, 0x44);
    // The window is emptied first, in this order.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"clearSerialPorts", "clearDeviceRows", "clearSelectedDevice"}));
    // Both addresses listen together: twenty idle polls of 100 ms in all; every socket
    // closed once.
    EXPECT_EQ(net.sleeps, 20);
    // Two sockets for three table entries: the unusable one gets none.
    EXPECT_EQ(net.opened, 2);
    EXPECT_EQ(net.closed, 2);
    for (auto [socket, closes] : net.closesPerSocket) EXPECT_EQ(closes, 1) << socket;
    EXPECT_EQ(net.cleanups, 1);
}

// Rows are grouped by the address that heard them, in table order, and the list stops at four. A
// reply on a later address therefore has to be held back while an earlier address may still
// receive one.
TEST(DeviceSearch, RowsComeAddressByAddressUpToFour) {
    using Later = std::multimap<std::uint64_t, std::pair<platform::Ipv4, Bytes>>;
    struct Case {
        const char* name;
        std::map<platform::Ipv4, std::deque<Bytes>> datagrams;
        Later later;
        std::vector<std::string> rows;
        // A sleep adds 100 ms and a receive 1 ms, so a limit of 100 leaves no room for even one
        // sleep once a reply was read. A limit of 2100 allows the full 2000 ms of listening plus
        // up to 100 receives.
        std::uint64_t endsBy;  // the scripted clock when the search ended, at most
    } cases[] = {
        {"five replies on one address: four listed, the search ends at once",
         {{kFirst,
           {reply({1, 0, 0, 1}, 1), reply({1, 0, 0, 2}, 2), reply({1, 0, 0, 3}, 3), reply({1, 0, 0, 4}, 4),
            reply({1, 0, 0, 5}, 5)}},
          {kSecond, {reply({2, 0, 0, 1}, 6)}}},
         {},
         {"1.0.0.1", "1.0.0.2", "1.0.0.3", "1.0.0.4"},
         100},
        {"three then a fourth on the next address",
         {{kFirst, {reply({1, 0, 0, 1}, 1), reply({1, 0, 0, 2}, 2), reply({1, 0, 0, 3}, 3)}},
          {kSecond, {reply({2, 0, 0, 1}, 4), reply({2, 0, 0, 2}, 5)}},
          {kThird, {reply({3, 0, 0, 1}, 6)}}},
         {},
         {"1.0.0.1", "1.0.0.2", "1.0.0.3", "2.0.0.1"},
         2100},
        {"a late reply on the first address still comes before the second's",
         {{kSecond, {reply({2, 0, 0, 1}, 4), reply({2, 0, 0, 2}, 5)}}, {kThird, {reply({3, 0, 0, 1}, 6)}}},
         Later{{1500, {kFirst, reply({1, 0, 0, 1}, 1)}}},
         {"1.0.0.1", "2.0.0.1", "2.0.0.2", "3.0.0.1"},
         2100},
        {"the same device twice and on two addresses: no removal of duplicates",
         {{kFirst, {reply({1, 0, 0, 1}, 1), reply({1, 0, 0, 1}, 1)}}, {kSecond, {reply({1, 0, 0, 1}, 1)}}},
         {},
         {"1.0.0.1", "1.0.0.1", "1.0.0.1"},
         2100},
    };
    for (auto& c : cases) {
        ScriptedNetwork net = networkWith({kFirst, kSecond, kThird});
        net.datagrams = c.datagrams;
        net.later = c.later;
        RecordingView view;
        searchDevices(view, net);
        EXPECT_EQ(ips(view), c.rows) << c.name;
        // Every usable address was asked once, all before any listening.
        EXPECT_EQ(net.boundAddresses, (std::vector<platform::Ipv4>{kFirst, kSecond, kThird})) << c.name;
        EXPECT_EQ(net.sent.size(), 3u) << c.name;
        EXPECT_LE(net.clock, c.endsBy) << c.name;
        EXPECT_EQ(net.opened, net.closed) << c.name;
        // The view sets this flag when a row's index differs from the number of rows already
        // there, so rows must be appended without gaps.
        EXPECT_FALSE(view.rowsOutOfOrder) << c.name;
    }
}

TEST(DeviceSearch, ManyAddressesAreListenedToTogetherForAboutTwoSeconds) {
    ScriptedNetwork net = networkWith({kLoopback, kFirst, kSecond, kThird});
    // The reply comes near the end of the listening time and on the last address, so it is found
    // only if that socket is still being polled at 1900 ms. Listening to the four in turn would
    // take about 8000 ms.
    net.later.insert({1900, {kThird, reply({3, 0, 0, 1}, 6)}});
    RecordingView view;
    searchDevices(view, net);
    EXPECT_EQ(ips(view), std::vector<std::string>{"3.0.0.1"});
    EXPECT_GE(net.clock, 2000u);
    EXPECT_LE(net.clock, 2100u);  // one listening time for all four, not four in a row
}

// An empty datagram makes receive() return 0, while an empty queue gives -1. Fifty is more than
// the twenty idle polls, so a search that counted empty datagrams as idle polls would stop before
// the later reply.
TEST(DeviceSearch, DatagramsOfAnyLengthNeverShortenTheListening) {
    const std::deque<Bytes> fiftyEmpty(50, Bytes{});
    std::deque<Bytes> fiftyEmptyThenAReply = fiftyEmpty;
    fiftyEmptyThenAReply.push_back(reply({1, 1, 1, 1}, 1));
    struct Case {
        const char* name;
        std::deque<Bytes> datagrams;
        std::uint64_t replyAt;  // 0: no reply
        int rows;
    } cases[] = {
        {"fifty empty datagrams, then a reply behind them", fiftyEmptyThenAReply, 0, 1},
        {"fifty empty datagrams, a reply 1.9 s later", fiftyEmpty, 1900, 1},
        {"junk and a bare marker, a reply 1.9 s later",
         {Bytes{'j', 'u', 'n', 'k'}, Bytes{0, 'I', 'A', 'M', 'I'}},
         1900,
         1},
        {"bytes before the marker", {reply({1, 2, 3, 4}, 9, 1, {0x41, 0x42, 0xFF})}, 0, 1},
        {"only empty datagrams", fiftyEmpty, 0, 0},
    };
    for (auto& c : cases) {
        ScriptedNetwork net = networkWith({kFirst});
        net.datagrams[kFirst] = c.datagrams;
        // With 0 nothing is scheduled; any reply the case expects is then already in its queue.
        if (c.replyAt) net.later.insert({c.replyAt, {kFirst, reply({1, 1, 1, 1}, 1)}});
        RecordingView view;
        searchDevices(view, net);
        EXPECT_EQ(static_cast<int>(view.rows.size()), c.rows) << c.name;
        // Arrivals cost no sleep: the listening time is the clock's.
        EXPECT_EQ(net.sleeps, 20) << c.name;
        EXPECT_GE(net.clock, 2000u) << c.name;
    }
    ScriptedNetwork net = networkWith({kFirst});
    // Fields are found relative to the marker. Three bytes in front move the MAC from offset 4 to
    // 7 and the IP from 11 to 14, and both must still be read correctly.
    net.datagrams[kFirst] = {reply({1, 2, 3, 4}, 9, 1, {0x41, 0x42, 0xFF})};
    RecordingView view;
    searchDevices(view, net);
    EXPECT_EQ(view.rows.at(0), (std::pair<std::string, std::string>{"1.2.3.4", "00:1A:2B:3C:4D:09"}));
}

TEST(DeviceSearch, AFloodOfJunkEndsTheSearchInItsListeningTime) {
    ScriptedNetwork net = networkWith({kFirst, kSecond});
    // Under the flood receive() never reports an empty queue, so a loop that drains a socket until
    // nothing is left would not return. The clock still gains 1 ms per receive, and that has to
    // end the search.
    net.endlessJunkFlood = true;
    RecordingView view;
    searchDevices(view, net);
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(net.boundAddresses.size(), 2u);
    EXPECT_LE(net.clock, 2100u);
}

// The second of three addresses fails at a different step in each case. The first address keeps
// its request and its reply is still listed, while the third is not asked although a reply waits
// there.
TEST(DeviceSearch, AFailureOnOneAddressEndsTheLoop) {
    struct Case {
        const char* name;
        void (*fail)(ScriptedNetwork&);
        // A socket that opened but failed at a later step must still be closed, hence 2 and 2.
        // When opening itself fails, the network counts no socket, hence 1 and 1.
        int opened, closed;
    } cases[] = {
        {"bind", [](ScriptedNetwork& n) { n.bindFailsOn = kSecond; }, 2, 2},
        {"broadcast option", [](ScriptedNetwork& n) { n.broadcastFailsAtSocket = 1; }, 2, 2},
        {"send", [](ScriptedNetwork& n) { n.sendFailsOn = kSecond; }, 2, 2},
        {"socket", [](ScriptedNetwork& n) { n.openFailsAtSocket = 1; }, 1, 1},
    };
    for (auto& c : cases) {
        ScriptedNetwork net = networkWith({kFirst, kSecond, kThird});
        net.datagrams[kFirst] = {reply({1, 0, 0, 1}, 1)};
        net.datagrams[kThird] = {reply({3, 0, 0, 1}, 3)};
        c.fail(net);
        RecordingView view;
        searchDevices(view, net);
        EXPECT_EQ(ips(view), std::vector<std::string>{"1.0.0.1"}) << c.name;
        EXPECT_EQ(net.sent.size(), 1u) << c.name;
        EXPECT_EQ(net.opened, c.opened) << c.name;
        EXPECT_EQ(net.closed, c.closed) << c.name;
        EXPECT_EQ(net.cleanups, 1) << c.name;
        // A failure on one address stays silent, unlike a failed startup, which shows a message.
        EXPECT_TRUE(view.messages.empty()) << c.name;
    }
}

// A password unit above U+00FF does not fit in one byte, so no request can be built from it. That
// is settled before a socket is opened, yet cleanup still runs once because startup succeeded.
TEST(DeviceSearch, NothingIsSentWithoutUsableAddressesOrPasswordBytes) {
    struct Case {
        const char* name;
        std::vector<platform::InterfaceAddress> table;
        std::u16string password;
    } cases[] = {
        {"no address", {}, u""},
        {"only unusable addresses", {{kFirst, false, "down"}}, u""},
        {"a password unit above U+00FF", {{kFirst, true, "up"}}, u"\u65E5\u672C"},
    };
    for (auto& c : cases) {
        ScriptedNetwork net;
        net.table = c.table;
        RecordingView view;
        view.password = c.password;
        EXPECT_EQ(searchDevices(view, net), 0u) << c.name;
        EXPECT_TRUE(net.sent.empty()) << c.name;
        EXPECT_EQ(net.opened, 0) << c.name;
        EXPECT_EQ(net.cleanups, 1) << c.name;
        EXPECT_TRUE(view.rows.empty()) << c.name;
        EXPECT_TRUE(view.messages.empty()) << c.name;
    }
}

// The window is emptied before the network starts, so rows of an earlier search are gone even when
// this one fails.
TEST(DeviceSearch, SocketsThatCannotStartShowMessage152) {
    ScriptedNetwork net = networkWith({kFirst});
    net.startupFails = true;
    RecordingView view;
    EXPECT_EQ(searchDevices(view, net), 0u);
    EXPECT_EQ(view.messages, std::vector<int>{res::IDS_SOCKET_CREATE_FAILED});
    EXPECT_EQ(view.calls.size(), 3u);  // the window was emptied before
    EXPECT_TRUE(net.sent.empty());
}

TEST(DeviceSearch, TheTableIsNeverCleared) {
    ScriptedNetwork first = networkWith({kFirst});
    first.datagrams[kFirst] = {reply({1, 0, 0, 1}, 1), reply({1, 0, 0, 2}, 2)};
    RecordingView view;
    searchDevices(view, first);
    ScriptedNetwork second = networkWith({kFirst});
    second.datagrams[kFirst] = {reply({9, 0, 0, 1}, 9)};
    searchDevices(view, second);
    EXPECT_EQ(ips(view), std::vector<std::string>{"9.0.0.1"});
    EXPECT_EQ(deviceTable[1].ipAddress, (std::array<std::uint8_t, 4>{1, 0, 0, 2}));
}
