// The video relay's decisions fed what four connections send, in pieces as they arrive: logins,
// slots, pictures and garbage, connections coming and going. What the relay queues for each
// connection goes through its send queue as the socket side would, and every message it sends
// must be one message a client can read.
// Input: pieces of a header byte (bits 0-1 the connection, bit 6 it drops and comes again, bit 7
// its queue is written out) and a length byte, then that many bytes from the connection.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "fuzz/input.h"
#include "server/videohub.h"
#include "server/videoqueue.h"

namespace {

using namespace vexal::server;

class Seats final : public SeatLookup {
public:
    std::optional<SeatedAt> seatOf(const std::string& account) const override {
        static const std::map<std::string, SeatedAt> seats = {
            {"alice", {1, 0x1111}}, {"bob", {1, 0x2222}}, {"carol", {1, 0x3333}}, {"dave", {2, 0x4444}}};
        const auto it = seats.find(account);
        return it == seats.end() ? std::nullopt : std::optional<SeatedAt>(it->second);
    }
};

class Queues final : public VideoOutbox {
public:
    std::array<SendQueue, 5> queues{SendQueue(64 * 1024, 4 * 1024 * 1024), SendQueue(64 * 1024, 4 * 1024 * 1024),
                                    SendQueue(64 * 1024, 4 * 1024 * 1024), SendQueue(64 * 1024, 4 * 1024 * 1024),
                                    SendQueue(64 * 1024, 4 * 1024 * 1024)};
    void send(int64_t conn, std::vector<uint8_t> message, bool droppable) override {
        vexal::videowire::Reader reader;
        reader.feed(message);
        if (!reader.next() || reader.next() || reader.buffered() != 0) {
            std::fprintf(stderr, "the relay sent connection %lld bytes that are not one message\n",
                         static_cast<long long>(conn));
            std::abort();
        }
        queues.at(static_cast<size_t>(conn)).push(std::move(message), droppable);
    }
    void close(int64_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexal::fuzz::Cursor in({data, size});
    Seats seats;
    Queues out;
    Logger log(nullptr, LogLevel::Error);
    VideoHub hub(seats, out, log);
    for (int64_t conn = 1; conn <= 4; ++conn) hub.connected(conn);
    while (!in.empty()) {
        const uint8_t header = in.byte();
        const int64_t conn = 1 + (header & 3);
        const auto bytes = in.take(in.byte());
        if (header & 0x40) {
            hub.disconnected(conn);
            hub.connected(conn);
        }
        hub.received(conn, bytes);
        if (header & 0x80) {
            SendQueue& q = out.queues.at(static_cast<size_t>(conn));
            q.pop(q.size());
        }
    }
    for (int64_t conn = 1; conn <= 4; ++conn) hub.disconnected(conn);
    if (hub.connectionCount() != 0) {
        std::fprintf(stderr, "%zu connections outlive their end\n", hub.connectionCount());
        std::abort();
    }
    return 0;
}
