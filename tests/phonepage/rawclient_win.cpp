/*
 * Opens a TCP connection from a chosen local IPv4 address to a port on loopback, so a test can
 * send raw bytes and read back what the server answers. The constructor sets a 100 ms receive
 * timeout and binds before connecting. readSome relies on that timeout: a timed-out read leaves
 * the connection usable, while a close or any other error sets ended.
 */
#include "rawclient.h"

#include <winsock2.h>

RawClient::RawClient(const char *localAddress, std::uint16_t port)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET created = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    socket = static_cast<std::uintptr_t>(created);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = ::inet_addr(localAddress);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On Windows SO_RCVTIMEO takes a DWORD in milliseconds; readSome treats the resulting
    // WSAETIMEDOUT as "nothing yet".
    const DWORD wait = 100;
    ::setsockopt(created, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&wait),
                 sizeof wait);
    // Binding first makes the server see the connection come from localAddress; the && skips
    // connect when bind fails.
    isConnected = ::bind(created, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0 &&
                  ::connect(created, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0;
}

RawClient::~RawClient()
{
    ::closesocket(static_cast<SOCKET>(socket));
    WSACleanup();
}

bool RawClient::send(std::string_view bytes)
{
    // send may take fewer bytes than asked, so the loop drops what went and sends the rest; zero
    // or a negative count gives false.
    while (!bytes.empty()) {
        const int sent =
            ::send(static_cast<SOCKET>(socket), bytes.data(), static_cast<int>(bytes.size()), 0);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool RawClient::readSome(std::string *into)
{
    char buffer[4096];
    const int received = ::recv(static_cast<SOCKET>(socket), buffer, sizeof buffer, 0);
    if (received > 0)
        into->append(buffer, static_cast<std::size_t>(received));
    else if (received == 0 || WSAGetLastError() != WSAETIMEDOUT)
        ended = true;
    return !ended;
}
