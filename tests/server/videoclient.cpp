/*
 * Socket helpers on loopback for tests of the video relay. freePort binds to port 0 and reads back
 * the port the kernel picked, and VideoClient owns one blocking TCP connection. Sending loops
 * until every byte is written. Receiving feeds raw chunks into the codec's Reader and returns
 * whole messages, with each wait bounded by kGuardMs.
 */
#include "videoclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vexal::server::testing {

namespace {
constexpr int kGuardMs = 30'000;  // only a broken relay keeps a test waiting this long
}

uint16_t freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // The socket is closed before the port is returned, so the port is not held for the caller.
    return ntohs(a.sin_port);
}

VideoClient::VideoClient(uint16_t port, int receiveBuffer) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Set before connect, so the buffer size is in place from the start of the connection.
    if (receiveBuffer > 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("cannot connect to the video relay");
}

VideoClient::~VideoClient() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void VideoClient::send(const videowire::Message& m) { sendRaw(videowire::encode(m).value()); }

void VideoClient::sendRaw(const videowire::Bytes& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        // MSG_NOSIGNAL keeps a closed relay from raising SIGPIPE; after a short send the loop
        // resumes at offset at.
        const ssize_t n = ::send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return;  // the relay closed: what the test reads next says so
        at += static_cast<size_t>(n);
    }
}

std::optional<videowire::Message> VideoClient::next() {
    uint8_t buffer[64 * 1024];
    for (;;) {
        // Messages already buffered in the reader are returned before any new read, so one recv
        // can serve several calls.
        if (std::optional<videowire::Message> m = m_reader.next())
            return m;
        if (m_reader.failed())
            return std::nullopt;
        pollfd p{m_fd, POLLIN, 0};
        // A timeout (0) and an error (negative) both end in nullopt.
        if (::poll(&p, 1, kGuardMs) <= 0)
            return std::nullopt;
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return std::nullopt;
        m_reader.feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
    }
}

bool VideoClient::closedByRelay() {
    uint8_t buffer[4096];
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, kGuardMs) <= 0)
            return false;
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        // Any data that still arrives is read and thrown away; an orderly close (0) or an error
        // counts as closed.
        if (n <= 0)
            return true;
    }
}

}  // namespace vexal::server::testing
