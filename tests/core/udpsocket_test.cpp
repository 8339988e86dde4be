/*
 * Tests the platform UDP layer by sending real datagrams to a port bound by the fixture's
 * receiver. The fixture gives that receiver a 50 ms receive timeout, and receive() reads one
 * datagram into a 512-byte buffer. The tests cover oversized datagrams, read timeouts,
 * SocketWaiter's readable and stop signals, binding a port twice, and moving and closing
 * UdpSocket. A test expecting data calls awaitDatagram first, since a bare receive gives up after
 * 50 ms.
 */
#include "platform/udpsocket.h"
#include "udpfixture.h"

#include <gtest/gtest.h>

#include <string>

using platform::SocketWaiter;
using platform::WaitResult;

namespace {

// Bound by the fixture's receiver in SetUp and directly by SecondBindOfAPortFails; the ownership
// test uses its own port.
constexpr std::uint16_t TestPort = 47001;

class UdpSocket : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(receiver.handle, platform::InvalidSocketHandle);
        ASSERT_TRUE(receiver.bind(TestPort));
        // The call returns an error value, so false means success; the timeout lets
        // ReadWithNothingToReadTimesOut finish instead of blocking.
        ASSERT_FALSE(platform::setReceiveTimeout(receiver.handle, 50));
    }

    // Returns receiveDatagram's count and leaves bytes untouched on -1. With a 512-byte buffer, a
    // 513-byte datagram yields -1 rather than a cut copy.
    int receive(std::string *bytes)
    {
        char buffer[512] = {};
        const int count = platform::receiveDatagram(receiver.handle, buffer, sizeof buffer);
        if (count >= 0)
            bytes->assign(buffer, static_cast<std::size_t>(count));
        return count;
    }

    // Blocks until the next datagram is readable.
    void awaitDatagram()
    {
        // The event is never set, so the waiter can only end by reporting the socket readable; the
        // caller must have sent something first.
        platform::Event neverSet;
        platform::SocketWaiter waiter(receiver.handle, neverSet);
        ASSERT_TRUE(waiter.wait(platform::Infinite).signalled(SocketWaiter::Readable));
    }

    TestSocket receiver;
    TestSocket sender;
};

} // namespace

// The empty datagram sent last is a marker: receiving 0 from it shows the 513-byte datagram was
// consumed whole, with no remainder left queued.
TEST_F(UdpSocket, DeliversUpToTheBufferSizeAndDropsLargerDatagramsWhole)
{
    const std::string full(512, 'f');
    const std::string tooLarge(513, 'x');
    ASSERT_TRUE(sender.sendTo(TestPort, full));
    ASSERT_TRUE(sender.sendTo(TestPort, tooLarge));
    ASSERT_TRUE(sender.sendTo(TestPort, ""));

    std::string bytes;
    awaitDatagram();
    EXPECT_EQ(receive(&bytes), 512);
    EXPECT_EQ(bytes, full);

    awaitDatagram();
    EXPECT_EQ(receive(&bytes), -1) << "an oversized datagram is never delivered cut short";

    awaitDatagram();
    EXPECT_EQ(receive(&bytes), 0) << "nothing of the oversized datagram is left behind";
}

TEST_F(UdpSocket, ReadWithNothingToReadTimesOut)
{
    std::string bytes;
    EXPECT_EQ(receive(&bytes), -1);
}

TEST_F(UdpSocket, WaiterSeesDatagramsAndStopRequestsAndStopWins)
{
    platform::Event stop;
    platform::SocketWaiter waiter(receiver.handle, stop);
    // Nothing has been sent yet, so a zero timeout must report TimedOut.
    EXPECT_EQ(waiter.wait(0), WaitResult::TimedOut);

    ASSERT_TRUE(sender.sendTo(TestPort, "ping"));
    EXPECT_TRUE(waiter.wait(platform::Infinite).signalled(SocketWaiter::Readable));

    // The ping is still unread, so both the socket and stop are ready at once.
    stop.set();
    EXPECT_TRUE(waiter.wait(platform::Infinite).signalled(SocketWaiter::Stop))
        << "a pending datagram must not hide a stop request";

    // Reading the ping afterwards shows that the stop wait did not consume it.
    stop.reset();
    std::string bytes;
    EXPECT_EQ(receive(&bytes), 4);
    EXPECT_EQ(bytes, "ping");
}

TEST(UdpSocketBind, SecondBindOfAPortFails)
{
    TestSocket first, second;
    ASSERT_TRUE(first.bind(TestPort));
    EXPECT_FALSE(second.bind(TestPort));
}

TEST(OwnedUdpSocket, MovingHandsTheSocketOverAndClosingFreesItsPort)
{
    constexpr std::uint16_t OwnedPort = 47002;
    // Probes by binding a fresh socket; a bind that succeeds returns a false error value, so true
    // means the port is in use.
    const auto portIsTaken = [] {
        platform::UdpSocket probe;
        EXPECT_FALSE(probe.open());
        return bool(platform::bindAnyAddress(probe.handle(), OwnedPort));
    };

    platform::UdpSocket first;
    EXPECT_FALSE(first.isOpen());
    ASSERT_FALSE(first.open());
    ASSERT_FALSE(platform::bindAnyAddress(first.handle(), OwnedPort));

    platform::UdpSocket second = std::move(first);
    EXPECT_FALSE(first.isOpen());
    EXPECT_TRUE(second.isOpen());
    first = platform::UdpSocket(); // a moved-from socket has nothing left to close
    EXPECT_TRUE(portIsTaken()) << "the socket lives on in its new owner";

    second.close();
    EXPECT_FALSE(second.isOpen());
    EXPECT_FALSE(portIsTaken());
}
