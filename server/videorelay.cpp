#include "server/videorelay.h"

#include <array>

#include <pthread.h>
#include <time.h>

namespace vexal::server {

using asio::ip::tcp;

struct VideoRelay::Conn {
    tcp::socket socket;
    int64_t id;
    std::array<uint8_t, 64 * 1024> in{};
    SendQueue queue;
    size_t writing = 0;    // messages at the queue's front being written
    bool closing = false;  // write what is queued, then close
    bool gone = false;
    asio::steady_timer timer;  // the login limit, then the close's grace
    Conn(tcp::socket s, int64_t conn, const RelayLimits& limits)
        : socket(std::move(s)), id(conn), queue(limits.frameQueueBytes, limits.hardQueueBytes),
          timer(socket.get_executor()) {}
};

VideoRelay::VideoRelay(uint16_t port, const SeatLookup& seats, Logger& log, RelayLimits limits)
    : m_log(log), m_limits(limits), m_acceptor(m_io), m_hub(seats, *this, log) {
    const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), port);
    m_acceptor.open(at.protocol());
    m_acceptor.set_option(tcp::acceptor::reuse_address(true));
    m_acceptor.bind(at);
    m_acceptor.listen();
    m_port = m_acceptor.local_endpoint().port();
}

VideoRelay::~VideoRelay() { stop(); }

void VideoRelay::start() {
    accept();
    m_thread = std::thread([this] { m_io.run(); });
}

void VideoRelay::stop() {
    m_io.stop();
    if (m_thread.joinable())
        m_thread.join();
    for (auto& [id, c] : m_conns) {
        c->gone = true;
        asio::error_code ignored;
        c->timer.cancel();
        c->socket.close(ignored);
    }
    m_conns.clear();
    asio::error_code ignored;
    m_acceptor.close(ignored);
    // The cancelled operations end here, on this thread, and let their connections go.
    m_io.restart();
    m_io.poll();
}

RelayStats VideoRelay::stats() const {
    return {m_connections.load(), m_forwarded.load(), m_dropped.load(), m_unpaired.load(), m_peakQueue.load()};
}

std::chrono::nanoseconds VideoRelay::cpuTime() const {
    clockid_t clock;
    timespec ts{};
    if (!m_thread.joinable() || pthread_getcpuclockid(const_cast<std::thread&>(m_thread).native_handle(), &clock) != 0 ||
        clock_gettime(clock, &ts) != 0)
        return std::chrono::nanoseconds(0);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

void VideoRelay::accept() {
    m_acceptor.async_accept([this](asio::error_code ec, tcp::socket socket) {
        if (ec) {
            if (ec != asio::error::operation_aborted) {
                m_log.warn("video: accept failed: " + ec.message());
                accept();
            }
            return;
        }
        asio::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        if (m_limits.socketSendBuffer > 0)
            socket.set_option(asio::socket_base::send_buffer_size(m_limits.socketSendBuffer), ignored);
        auto c = std::make_shared<Conn>(std::move(socket), ++m_nextId, m_limits);
        m_conns.emplace(c->id, c);
        m_connections.store(m_conns.size());
        m_hub.connected(c->id);
        c->timer.expires_after(m_limits.loginLimit);
        c->timer.async_wait([this, c](asio::error_code e) {
            if (!e && !c->gone && !c->closing && !m_hub.loggedIn(c->id)) {
                m_log.info("video: connection " + std::to_string(c->id) + " closed: no login");
                end(c);
            }
        });
        read(c);
        accept();
    });
}

void VideoRelay::read(const ConnPtr& c) {
    c->socket.async_read_some(asio::buffer(c->in), [this, c](asio::error_code ec, size_t n) {
        if (c->gone)
            return;
        if (ec) {
            end(c);
            return;
        }
        // A closing connection's bytes are read on and ignored by the hub.
        m_hub.received(c->id, std::span<const uint8_t>(c->in.data(), n));
        m_unpaired.store(m_hub.unpaired(), std::memory_order_relaxed);
        if (!c->gone)
            read(c);
    });
}

void VideoRelay::send(int64_t conn, std::vector<uint8_t> message, bool droppable) {
    auto it = m_conns.find(conn);
    if (it == m_conns.end() || it->second->gone || it->second->closing)
        return;
    const ConnPtr& c = it->second;
    switch (c->queue.push(std::move(message), droppable)) {
    case SendQueue::Push::Queued:
        m_forwarded.fetch_add(1, std::memory_order_relaxed);
        if (c->queue.bytes() > m_peakQueue.load(std::memory_order_relaxed))
            m_peakQueue.store(c->queue.bytes(), std::memory_order_relaxed);
        break;
    case SendQueue::Push::Dropped:
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    case SendQueue::Push::Overflow:
        // Only a reader that stopped reading altogether gets this far behind on control messages.
        m_log.warn("video: connection " + std::to_string(conn) + " closed: it does not read");
        // end() is posted: the hub is in the middle of handling a message.
        asio::post(m_io, [this, c] { end(c); });
        return;
    }
    if (c->writing == 0)
        write(c);
}

void VideoRelay::write(const ConnPtr& c) {
    // Everything queued goes in one write, up to a bound on the buffers gathered.
    std::vector<asio::const_buffer> buffers;
    const size_t n = std::min<size_t>(c->queue.size(), 64);
    for (size_t i = 0; i < n; ++i)
        buffers.push_back(asio::buffer(c->queue.at(i)));
    c->writing = n;
    asio::async_write(c->socket, buffers, [this, c](asio::error_code ec, size_t) {
        if (c->gone)
            return;
        c->queue.pop(c->writing);
        c->writing = 0;
        if (ec) {
            end(c);
            return;
        }
        if (!c->queue.empty())
            write(c);
        else if (c->closing)
            finishClose(c);
    });
}

void VideoRelay::close(int64_t conn) {
    auto it = m_conns.find(conn);
    if (it == m_conns.end() || it->second->closing || it->second->gone)
        return;
    const ConnPtr c = it->second;
    c->closing = true;
    // The refusal or the last answers may still be on their way out; a reader that does not take
    // them does not keep the connection.
    c->timer.cancel();
    c->timer.expires_after(m_limits.closeGrace);
    c->timer.async_wait([this, c](asio::error_code e) {
        if (!e)
            end(c);
    });
    if (c->writing == 0) {
        if (c->queue.empty())
            asio::post(m_io, [this, c] { finishClose(c); });
        else
            write(c);
    }
}

// The peer reads our end and closes its own; until then the read loop takes and throws away
// what it still sends, so closing never resets the connection under answers it has not read.
void VideoRelay::finishClose(const ConnPtr& c) {
    if (c->gone)
        return;
    asio::error_code ignored;
    c->socket.shutdown(tcp::socket::shutdown_send, ignored);
}

void VideoRelay::end(const ConnPtr& c) {
    if (c->gone)
        return;
    c->gone = true;
    asio::error_code ignored;
    c->timer.cancel();
    c->socket.close(ignored);
    m_conns.erase(c->id);
    m_connections.store(m_conns.size());
    m_hub.disconnected(c->id);
}

}  // namespace vexal::server
