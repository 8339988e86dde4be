/*
 * Tests SocketEndpoint, the Socket beneath it and the host lookup, over real loopback UDP. The
 * fixture opens the receive port in SetUp, and in TearDown it stops any receive loop before
 * closing, so each test leaves the port free. Tests start the loop themselves through start, which
 * hands the Collector's started and receive callbacks to the endpoint, while a TestSocket plays
 * the sending side. The checks cover what a datagram delivers, its order, datagrams queued before
 * the start, which thread runs each callback, stop and restart, and what an unopened endpoint or
 * socket refuses.
 */
#include "collector.h"
#include "net/socketendpoint.h"
#include "platform/hostlookup.h"
#include "udpfixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace remoteCommands;
using namespace std::string_literals;

namespace {

class ReceivingEndpoint : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(endpoint.openReceiver(), Ok); }
    void TearDown() override
    {
        // Stops the loop, with no stop callback, before closing; stopping without a start does
        // nothing, so tests that never started tear down the same way.
        endpoint.stopReceiving(nullptr);
        endpoint.close();
    }

    void start()
    {
        ASSERT_EQ(endpoint.startReceiving(collector.started(), collector.receive()), Ok);
    }

    SocketEndpoint endpoint;
    Collector collector;
    TestSocket controller;
};

} // namespace

TEST_F(ReceivingEndpoint, DeliversEachDatagramWithItsByteCountAndSender)
{
    start();
    const std::string full(DatagramCapacity, 'f');
    const std::string withZero = "RemoteCommand-SendKey-VK_LEFT\0junk"s;
    ASSERT_TRUE(controller.sendTo(ReceivePort, full));
    // One byte over capacity gives 513 bytes, which the endpoint does not deliver, so only three
    // of the four sends arrive.
    ASSERT_TRUE(controller.sendTo(ReceivePort, std::string(DatagramCapacity + 1, 'x')));
    ASSERT_TRUE(controller.sendTo(ReceivePort, ""));
    ASSERT_TRUE(controller.sendTo(ReceivePort, withZero));

    ASSERT_TRUE(collector.waitForDatagrams(3));
    const auto got = collector.received();
    ASSERT_EQ(got.size(), 3u) << "the 513-byte datagram must not be delivered";

    EXPECT_EQ(got[0].count, DatagramCapacity);
    EXPECT_EQ(std::string(got[0].buffer.data(), got[0].buffer.size()), full);

    EXPECT_EQ(got[1].count, 0);
    EXPECT_EQ(got[1].buffer, DatagramBuffer{}) << "an empty datagram leaves the buffer all zero";

    // The count is the datagram's own length: 34 here, the embedded zero and the junk included,
    // not the text's 29.
    EXPECT_EQ(got[2].count, static_cast<int>(withZero.size()));
    EXPECT_EQ(Collector::text(got[2]), "RemoteCommand-SendKey-VK_LEFT");
    EXPECT_EQ(std::memcmp(got[2].buffer.data(), withZero.data(), withZero.size()), 0);
    EXPECT_EQ(got[2].buffer[withZero.size()], '\0') << "the buffer is cleared before every read";

    for (const Collector::Datagram &datagram : got)
        EXPECT_EQ(datagram.sender, 0x7f000001u) << "sent from 127.0.0.1";
}

TEST_F(ReceivingEndpoint, BurstArrivesInOrder)
{
    start();
    constexpr int Burst = 100;
    for (int i = 0; i < Burst; ++i)
        ASSERT_TRUE(controller.sendTo(ReceivePort, "datagram " + std::to_string(i)));
    ASSERT_TRUE(collector.waitForDatagrams(Burst));
    const auto got = collector.received();
    for (int i = 0; i < Burst; ++i)
        EXPECT_EQ(Collector::text(got[i]), "datagram " + std::to_string(i));
}

TEST_F(ReceivingEndpoint, DatagramsSentBeforeTheStartAreHeldForTheLoop)
{
    // Sent after openReceiver but before start: the bound socket queues it, and the loop reads it
    // first.
    ASSERT_TRUE(controller.sendTo(ReceivePort, "early"));
    start();
    ASSERT_TRUE(collector.waitForDatagrams(1));
    EXPECT_EQ(Collector::text(collector.received()[0]), "early");
}

TEST_F(ReceivingEndpoint, StopRunsEachCallbackOnceOnItsThread)
{
    start();
    ASSERT_TRUE(collector.waitForStarts(1));
    EXPECT_NE(collector.startThread(), std::this_thread::get_id())
        << "onStarted runs on the receive thread";

    int stops = 0;
    std::thread::id stoppedOn;
    EXPECT_EQ(endpoint.stopReceiving([&] {
        ++stops;
        stoppedOn = std::this_thread::get_id();
    }),
              Ok);
    EXPECT_EQ(stops, 1) << "onStopped runs before stopReceiving returns";
    EXPECT_EQ(stoppedOn, std::this_thread::get_id());
    EXPECT_EQ(collector.starts(), 1);
}

TEST_F(ReceivingEndpoint, StopRightAfterStartStillEndsTheLoop)
{
    // Twenty quick start and stop rounds, in which each stop must still end its loop; starts()
    // rises with the round because the collector is never reset.
    for (int round = 1; round <= 20; ++round) {
        start();
        int stops = 0;
        EXPECT_EQ(endpoint.stopReceiving([&] { ++stops; }), Ok);
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(collector.starts(), round) << "every loop that was started began and ended";
    }
}

TEST_F(ReceivingEndpoint, StopWithoutAStartDoesNothing)
{
    int stops = 0;
    EXPECT_EQ(endpoint.stopReceiving([&] { ++stops; }), Ok);
    EXPECT_EQ(stops, 0);
}

TEST_F(ReceivingEndpoint, ReceivesAgainAfterStopAndRestart)
{
    start();
    ASSERT_TRUE(controller.sendTo(ReceivePort, "first"));
    ASSERT_TRUE(collector.waitForDatagrams(1));
    ASSERT_EQ(endpoint.stopReceiving(nullptr), Ok);

    start();
    ASSERT_TRUE(controller.sendTo(ReceivePort, "second"));
    ASSERT_TRUE(collector.waitForDatagrams(2));
    EXPECT_EQ(Collector::text(collector.received()[1]), "second");
    EXPECT_EQ(collector.starts(), 2);
}

TEST_F(ReceivingEndpoint, PortIsTakenUntilClosed)
{
    SocketEndpoint second;
    // The fixture already holds ReceivePort, so a second endpoint cannot bind it; close on the
    // endpoint that failed to open still reports Ok.
    EXPECT_EQ(second.openReceiver(), BindFailed);
    EXPECT_EQ(second.close(), Ok);

    EXPECT_EQ(endpoint.close(), Ok);
    EXPECT_EQ(second.openReceiver(), Ok) << "close gives the port back";
    second.close();
}

TEST(SocketEndpoint, EmptyEndpointRefusesEveryOperation)
{
    SocketEndpoint empty;
    EXPECT_EQ(empty.startReceiving(nullptr, nullptr), NoSocket);
    EXPECT_EQ(empty.stopReceiving(nullptr), NoSocket);
    EXPECT_EQ(empty.sendBroadcast("x", 1), NoSocket);

    // The buffers are prefilled so the test can see that a failing getHostInfo writes nothing.
    char address[SocketEndpoint::HostInfoBufferSize] = "untouched";
    char hostName[SocketEndpoint::HostInfoBufferSize] = "untouched";
    EXPECT_FALSE(empty.getHostInfo(address, hostName));
    EXPECT_STREQ(address, "untouched");
    EXPECT_STREQ(hostName, "untouched");

    EXPECT_EQ(empty.close(), Ok);
}

TEST(Socket, UnopenedSocketRefusesToSendOrReceiveAndKeepsNoCallback)
{
    Socket socket;
    EXPECT_EQ(socket.sendTo("127.0.0.1", "x", 1), NotOpen);

    // The shared_ptr counts its copies: a use_count of 1 afterwards shows neither lambda was kept.
    auto token = std::make_shared<int>(0);
    EXPECT_EQ(socket.startReceiving([token] {}, [token](DatagramBuffer, int, std::uint32_t) {}),
              NotOpen);
    EXPECT_EQ(token.use_count(), 1) << "neither callback may be kept";
}

TEST(Socket, BroadcastSocketSendsTheExactBytesToItsPort)
{
    constexpr std::uint16_t Port = 47002;
    TestSocket listener;
    ASSERT_TRUE(listener.bind(Port));

    Socket broadcaster;
    ASSERT_EQ(broadcaster.openForBroadcast(Port), Ok);
    const std::string beacon = beaconPayload("192.0.2.10");
    ASSERT_EQ(broadcaster.sendTo("127.0.0.1", beacon.data(), static_cast<int>(beacon.size())), Ok);

    char buffer[DatagramCapacity] = {};
    // The event is never signalled, so the wait ends only when the listener is readable.
    platform::Event never;
    platform::SocketWaiter waiter(listener.handle, never);
    ASSERT_TRUE(waiter.wait(platform::Infinite).signalled(platform::SocketWaiter::Readable));
    const int count = platform::receiveDatagram(listener.handle, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(count > 0 ? count : 0)), beacon);
}

TEST(SocketEndpoint, HostInfoGivesTheNameAndTheBeaconAddress)
{
    SocketEndpoint endpoint;
    ASSERT_EQ(endpoint.openBroadcaster(), Ok);
    char address[SocketEndpoint::HostInfoBufferSize] = "untouched";
    char hostName[SocketEndpoint::HostInfoBufferSize] = "";
    EXPECT_TRUE(endpoint.getHostInfo(address, hostName));

    std::string name;
    ASSERT_TRUE(platform::localHostName(&name));
    EXPECT_EQ(hostName, name);
    std::string beaconAddress;
    // Its result is not checked: the endpoint's address must equal whatever this lookup gives, an
    // empty one included.
    platform::broadcastSourceAddress(BeaconPort, &beaconAddress);
    EXPECT_EQ(address, beaconAddress);
    endpoint.close();
}

// These tests run in a network namespace with loopback alone: no route for a broadcast, and
// loopback is never an address to announce.
TEST(HostLookup, NoBroadcastRouteMeansNoAddressAndSaysWhy)
{
    std::string address = "untouched";
    platform::SystemError error;
    // On failure the address is cleared, not left as it was.
    EXPECT_FALSE(platform::broadcastSourceAddress(BeaconPort, &address, &error));
    EXPECT_EQ(address, "");
    EXPECT_TRUE(error) << "the system's reason is kept";
    EXPECT_FALSE(error.message().empty());
}
