// The video relay: a TCP listener of its own beside the game's, on a thread of its own, so
// pictures never hold a table up. Each connection's bytes go to the VideoHub; what the hub sends
// waits in the connection's SendQueue, which drops pictures for a reader that falls behind.
#pragma once

#include <asio.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <unordered_map>

#include "server/videohub.h"
#include "server/videoqueue.h"

namespace vexal::server {

struct RelayLimits {
    size_t frameQueueBytes = 256 * 1024;   // pictures wait while a connection's queue is below this
    size_t hardQueueBytes = 1024 * 1024;   // past this a connection is given up
    int socketSendBuffer = 0;              // the system's send buffer per connection (0: its default)
    std::chrono::milliseconds loginLimit{15'000};  // a connection not logged in by then is closed
    std::chrono::milliseconds closeGrace{3'000};   // what is queued for a closing connection may go out
};

// Counters the relay's thread keeps and any thread may read.
struct RelayStats {
    uint64_t connections = 0;    // open now
    uint64_t forwarded = 0;      // messages handed to a peer's queue
    uint64_t dropped = 0;        // pictures left out for readers that fell behind
    uint64_t unpaired = 0;       // pictures on a slot whose other side was not open
    uint64_t peakQueueBytes = 0; // the most any one connection had waiting
};

class VideoRelay final : private VideoOutbox {
public:
    // Listens on 127.0.0.1:port (0: any free port); throws std::system_error when it cannot.
    VideoRelay(uint16_t port, const SeatLookup& seats, Logger& log, RelayLimits limits = {});
    ~VideoRelay() override;
    VideoRelay(const VideoRelay&) = delete;
    VideoRelay& operator=(const VideoRelay&) = delete;

    uint16_t port() const { return m_port; }
    // Runs the relay on its own thread until stop() or the destructor.
    void start();
    void stop();

    RelayStats stats() const;
    // The processor time the relay's thread has used so far (for the figures).
    std::chrono::nanoseconds cpuTime() const;

private:
    struct Conn;
    using ConnPtr = std::shared_ptr<Conn>;

    void accept();
    void read(const ConnPtr& c);
    void write(const ConnPtr& c);
    void end(const ConnPtr& c);
    void finishClose(const ConnPtr& c);

    void send(int64_t conn, std::vector<uint8_t> message, bool droppable) override;
    void close(int64_t conn) override;

    Logger& m_log;
    RelayLimits m_limits;
    asio::io_context m_io{1};
    asio::ip::tcp::acceptor m_acceptor;
    uint16_t m_port = 0;
    VideoHub m_hub;
    std::unordered_map<int64_t, ConnPtr> m_conns;
    int64_t m_nextId = 0;
    std::thread m_thread;

    std::atomic<uint64_t> m_connections{0};
    std::atomic<uint64_t> m_forwarded{0};
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<uint64_t> m_unpaired{0};
    std::atomic<uint64_t> m_peakQueue{0};
};

}  // namespace vexal::server
