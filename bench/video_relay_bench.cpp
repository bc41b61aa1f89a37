// The video relay's cost per stream: one player's pictures to the three others of a table.
//  - VideoHubForward: the relay's decisions alone (read, pair, copy into three queues' messages);
//  - VideoRelayLoopback: the relay on its own thread with four real loopback clients; the
//    counters give the relay thread's processor time per forwarded MB and the pictures it
//    forwards per second of its own processor time.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <sstream>
#include <thread>

#include "server/videohub.h"
#include "server/videorelay.h"

using namespace vexal::server;
using namespace vexal::videowire;

namespace {

// Four players at one table; a player's index here is also its hub connection id and its client's
// position in the loopback test.
const std::vector<std::string> kNames = {"p1", "p2", "p3", "p4"};

// Answers the same SeatedAt for every account, so all four logins land at one table.
class Seats : public SeatLookup {
public:
    std::optional<SeatedAt> seatOf(const std::string&) const override { return SeatedAt{1, 0x0101}; }
};

// Adds up message sizes and discards them, so the hub benchmark measures the hub's own work
// without any socket.
class CountingOutbox : public VideoOutbox {
public:
    size_t bytes = 0;
    void send(int64_t, std::vector<uint8_t> m, bool) override { bytes += m.size(); }
    void close(int64_t) override {}
};

// value() throws if encoding fails, so a bad setup message stops the benchmark at once.
Bytes wire(const Message& m) { return encode(m).value(); }

// Slot k of player i reaches the k-th of the others.
std::string peerOf(size_t i, int slot) {
    // Slots are numbered from 1. For player index 1 the others are p1, p3, p4, so slot 2 reaches
    // p3.
    std::vector<std::string> others;
    for (size_t j = 0; j < kNames.size(); ++j)
        if (j != i)
            others.push_back(kNames[j]);
    return others[static_cast<size_t>(slot - 1)];
}

void VideoHubForward(benchmark::State& state) {
    std::ostringstream sink;
    Logger log(&sink, LogLevel::Silent);
    Seats seats;
    CountingOutbox out;
    VideoHub hub(seats, out, log);
    for (size_t i = 0; i < kNames.size(); ++i) {
        hub.connected(static_cast<int64_t>(i));
        // Every player logs in on its own connection before any slot is opened.
        hub.received(static_cast<int64_t>(i), wire(Login{kVersion, 3, kNames[i], "0101"}));
    }
    for (size_t i = 0; i < kNames.size(); ++i)
        for (int k = 1; k <= 3; ++k)
            hub.received(static_cast<int64_t>(i), wire(Open{static_cast<uint8_t>(k), peerOf(i, k)}));
    // The argument is the picture size in bytes; frames are encoded once outside the timed loop,
    // so encoding is not timed.
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<Bytes> frames;
    for (int k = 1; k <= 3; ++k)
        frames.push_back(wire(Payload{PayloadKind::Frame, static_cast<uint8_t>(k), Bytes(size, 0x5A)}));
    // Only the difference in the forwarded counter is reported, so setup traffic is excluded; with
    // 4096-byte pictures and all three forwarded, each iteration adds 12288 bytes.
    const uint64_t before = hub.forwarded();
    for (auto _ : state)
        for (const Bytes& f : frames)
            hub.received(0, f);
    const uint64_t forwarded = hub.forwarded() - before;
    state.SetBytesProcessed(static_cast<int64_t>(forwarded * size));
    // kIsRate divides the count by elapsed time, giving pictures per second.
    state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(forwarded), benchmark::Counter::kIsRate);
}
BENCHMARK(VideoHubForward)->Arg(4 * 1024)->Arg(16 * 1024)->Arg(64 * 1024);

int connectTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

void sendAll(int fd, const Bytes& b) {
    size_t at = 0;
    while (at < b.size()) {
        // send may take only part of the buffer, hence the loop; MSG_NOSIGNAL keeps a closed peer
        // from raising SIGPIPE, and any error or zero return ends the write silently.
        const ssize_t n = ::send(fd, b.data() + at, b.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        at += static_cast<size_t>(n);
    }
}

// Reads messages until `done` says so; counts pictures.
struct Receiver {
    int fd;
    Reader reader;
    // Atomic because a reader thread increments it while the benchmark thread runs.
    std::atomic<uint64_t> pictures{0};
    // Counts slot-state messages saying both sides are open; touched only during setup, before the
    // reader threads start.
    int bothSides = 0;
    // Returns a message already buffered in the reader before blocking on recv; false when the
    // peer closed or recv failed.
    bool readMessage(Message& m) {
        uint8_t buffer[64 * 1024];
        for (;;) {
            if (std::optional<Message> got = reader.next()) {
                m = std::move(*got);
                return true;
            }
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            reader.feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
        }
    }
};

void VideoRelayLoopback(benchmark::State& state) {
    std::ostringstream sink;
    Logger log(&sink, LogLevel::Silent);
    Seats seats;
    // Made with port 0; the clients connect to whatever relay.port() reports.
    VideoRelay relay(0, seats, log);
    relay.start();
    std::vector<std::unique_ptr<Receiver>> clients;
    for (const std::string& name : kNames) {
        auto r = std::make_unique<Receiver>();
        r->fd = connectTo(relay.port());
        sendAll(r->fd, wire(Login{kVersion, 3, name, "0101"}));
        clients.push_back(std::move(r));
    }
    for (size_t i = 0; i < clients.size(); ++i)
        for (int k = 1; k <= 3; ++k)
            sendAll(clients[i]->fd, wire(Open{static_cast<uint8_t>(k), peerOf(i, k)}));
    // Every player's three slots open on both sides before the pictures start.
    for (auto& c : clients) {
        Message m;
        // Waits for all three slots of every client to be open on both sides, so the timed
        // pictures do not meet half-open slots.
        while (c->bothSides < 3 && c->readMessage(m))
            if (auto* s = std::get_if<SlotState>(&m); s && s->state == kSlotBothSides)
                ++c->bothSides;
    }
    std::vector<std::thread> readers;
    // Only clients 1 to 3 get reader threads: they receive player 0's pictures, while client 0
    // only sends.
    for (size_t i = 1; i < clients.size(); ++i)
        readers.emplace_back([c = clients[i].get()] {
            Message m;
            while (c->readMessage(m))
                if (std::holds_alternative<Payload>(m))
                    c->pictures.fetch_add(1, std::memory_order_relaxed);
        });
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<Bytes> frames;
    for (int k = 1; k <= 3; ++k)
        frames.push_back(wire(Payload{PayloadKind::Frame, static_cast<uint8_t>(k), Bytes(size, 0x5A)}));
    const RelayStats before = relay.stats();
    const auto cpuBefore = relay.cpuTime();
    uint64_t sent = 0;
    for (auto _ : state) {
        for (const Bytes& f : frames)
            sendAll(clients[0]->fd, f);
        // Counts pictures sent, three per iteration, one per slot.
        sent += 3;
    }
    // Until every picture is through the relay, delivered or dropped.
    for (;;) {
        const RelayStats now = relay.stats();
        if (now.forwarded - before.forwarded + now.dropped - before.dropped >= sent)
            break;
        std::this_thread::yield();
    }
    const double cpu = std::chrono::duration<double>(relay.cpuTime() - cpuBefore).count();
    const RelayStats after = relay.stats();
    const double forwarded = static_cast<double>(after.forwarded - before.forwarded);
    // For example 300 forwarded pictures of 16384 bytes give 4915200 bytes, which is 4.6875 MB.
    const double mb = forwarded * static_cast<double>(size) / (1024.0 * 1024.0);
    state.SetBytesProcessed(static_cast<int64_t>(forwarded * static_cast<double>(size)));
    state.counters["relay_cpu_ms_per_MB"] = cpu * 1000.0 / mb;
    state.counters["pictures_per_relay_cpu_s"] = forwarded / cpu;
    state.counters["dropped"] = static_cast<double>(after.dropped - before.dropped);
    // Shutting the sockets first makes the readers' blocked recv return, so the joins finish; only
    // then are the descriptors closed and the relay stopped.
    for (auto& c : clients)
        ::shutdown(c->fd, SHUT_RDWR);
    for (std::thread& t : readers)
        t.join();
    for (auto& c : clients)
        ::close(c->fd);
    relay.stop();
}
// Real time because the measured work runs on the relay's thread, not the benchmark thread.
BENCHMARK(VideoRelayLoopback)->Arg(4 * 1024)->Arg(16 * 1024)->UseRealTime();

}  // namespace
