/*
 * TestSocket opens its UDP socket on construction, recording a non-fatal test failure if that
 * fails, and keeps the raw handle for its helpers; these return true on success, since a
 * SystemError tests true only on an error.
 */
#pragma once

#include "platform/udpsocket.h"

#include <gtest/gtest.h>

#include <string>

// A plain UDP socket for the tests' side of a conversation on loopback.
class TestSocket
{
public:
    TestSocket()
    {
        const platform::SystemError error = socket.open();
        EXPECT_FALSE(error) << error.message();
        handle = socket.handle();
    }

    bool bind(std::uint16_t port) { return !platform::bindAnyAddress(handle, port); }

    bool sendTo(std::uint16_t port, const std::string &bytes)
    {
        return !platform::sendDatagram(handle, "127.0.0.1", port, bytes.data(),
                                       static_cast<int>(bytes.size()));
    }

    platform::UdpSocket socket;
    platform::SocketHandle handle = platform::InvalidSocketHandle;
};
