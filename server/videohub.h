// The video relay's decisions, without sockets: who is logged in, which slot of whose reaches
// whom, what each message changes and where a picture goes. The relay (server/videorelay.h) feeds
// it the bytes each connection reads and carries out what it sends and closes.
//
// A client's slots are its own numbers (1..the count it logged in with); the hub pairs them by
// account: A's slot k open to B and B's slot j open to A make one pair, and what A sends on k
// reaches B on j. A slot's state as the client sees it:
//   0   free: never opened, given up, or refused (the user sits at no table of the opener's);
//   10  open on this side only: the user has not logged in to the relay yet, or not answered;
//       what is sent on it goes nowhere;
//   14  (the client's own, never sent by the relay) the user called and the client answered;
//       what is sent from then on reaches the user;
//   15  open on both sides: sent pictures reach the user.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/videowire.h"
#include "server/directory.h"
#include "server/log.h"

namespace vexal::server {

inline constexpr uint8_t kSlotFree = 0;
inline constexpr uint8_t kSlotOneSide = 10;
inline constexpr uint8_t kSlotBothSides = 15;

// Where an account sits now and its game session's token; nothing when it sits nowhere. Called on
// the relay's thread while the halls change seats on theirs.
class SeatLookup {
public:
    virtual ~SeatLookup() = default;
    virtual std::optional<SeatedAt> seatOf(const std::string& account) const = 0;
};

class DirectorySeats final : public SeatLookup {
public:
    explicit DirectorySeats(const Directory& directory) : m_directory(directory) {}
    std::optional<SeatedAt> seatOf(const std::string& account) const override { return m_directory.seatOf(account); }

private:
    const Directory& m_directory;
};

// Carries out the hub's sends and closes. close() must not call back into the hub at once: the
// relay reports the end of the connection later, with disconnected().
class VideoOutbox {
public:
    virtual ~VideoOutbox() = default;
    // `droppable`: a picture, which may be left out when the reader falls behind.
    virtual void send(int64_t conn, std::vector<uint8_t> message, bool droppable) = 0;
    // Closes once what was sent before has been written.
    virtual void close(int64_t conn) = 0;
};

class VideoHub {
public:
    VideoHub(const SeatLookup& seats, VideoOutbox& out, Logger& log) : m_seats(seats), m_out(out), m_log(log) {}

    void connected(int64_t conn);
    // Bytes read from the connection, as they came. A fault closes the connection.
    void received(int64_t conn, std::span<const uint8_t> bytes);
    // The connection is gone: its pairs end as a logout would end them.
    void disconnected(int64_t conn);

    bool loggedIn(int64_t conn) const;
    size_t connectionCount() const { return m_conns.size(); }
    // Pictures that reached no peer: the slot was not open on the other side.
    uint64_t unpaired() const { return m_unpaired; }
    uint64_t forwarded() const { return m_forwarded; }

private:
    struct Client {
        videowire::Reader reader;
        std::string account;  // empty until logged in
        int table = -1;
        int slotCount = 0;
        std::vector<std::string> slotUsers;  // by slot number; [0] unused; empty: free
        bool closed = false;             // nothing more is read from it
    };

    void handle(int64_t conn, Client& c, videowire::Message&& m);
    void login(int64_t conn, Client& c, videowire::Login&& m);
    void open(int64_t conn, Client& c, const videowire::Open& m);
    void closeSlot(Client& c, int slot);
    void forward(Client& c, const videowire::Payload& m);
    void logout(Client& c);
    void fault(int64_t conn, Client& c, const std::string& why);
    void send(int64_t conn, const videowire::Message& m);
    // The slot of `c` open to `user`, 0 when none.
    static int slotToward(const Client& c, const std::string& user);
    Client* byAccount(const std::string& account, int64_t* conn = nullptr);
    bool sameTable(const std::string& a, const std::string& b) const;

    const SeatLookup& m_seats;
    VideoOutbox& m_out;
    Logger& m_log;
    std::unordered_map<int64_t, Client> m_conns;
    std::unordered_map<std::string, int64_t> m_logins;  // account -> its connection
    // user -> the connections with a slot open to it: who to call when it logs in.
    std::unordered_map<std::string, std::vector<int64_t>> m_callers;
    uint64_t m_unpaired = 0;
    uint64_t m_forwarded = 0;
};

}  // namespace vexal::server
