// A blocking client of the video relay for tests: plain sockets, the relay's own codec.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "net/videowire.h"

namespace vexal::server::testing {

// A port no one listens on now, for the relay of a server process (which is told its port).
uint16_t freePort();

class VideoClient {
public:
    // Connects to 127.0.0.1:port; a receive buffer of `receiveBuffer` bytes when above 0.
    explicit VideoClient(uint16_t port, int receiveBuffer = 0);
    ~VideoClient();
    VideoClient(const VideoClient&) = delete;
    VideoClient& operator=(const VideoClient&) = delete;

    void send(const videowire::Message& m);
    void sendRaw(const videowire::Bytes& bytes);
    // The next message; nothing when the relay closed the connection (or, as a failure guard,
    // nothing came for a long while).
    std::optional<videowire::Message> next();
    // Reads on until the relay closes the connection; false when it never does.
    bool closedByRelay();

private:
    int m_fd = -1;
    videowire::Reader m_reader;
};

}  // namespace vexal::server::testing
