/*
 * Turns each connection's bytes into messages and acts on them. received() feeds the connection's
 * reader and passes every complete message to handle(), which routes logins, slot opens and
 * closes, payloads and logouts. Three maps are shared: m_conns holds one Client per connection,
 * m_logins maps an account to its connection, and m_callers maps a user to the connections holding
 * a slot open to it. open() and closeSlot() keep m_callers in step with each Client's slotUsers.
 * Closing only marks the Client and asks m_out; the entry leaves m_conns in disconnected() alone.
 */
#include "server/videohub.h"

#include <algorithm>

namespace vexal::server {

using namespace videowire;

namespace {

// Removing the first match is enough: open() adds a connection to a user's callers only when it
// has no other slot toward that user, so it appears at most once.
void eraseOne(std::vector<int64_t>& v, int64_t x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end())
        v.erase(it);
}

}  // namespace

// operator[] default-constructs a Client with no account that is not closed; an id already present
// is left as it is.
void VideoHub::connected(int64_t conn) { m_conns[conn]; }

bool VideoHub::loggedIn(int64_t conn) const {
    auto it = m_conns.find(conn);
    return it != m_conns.end() && !it->second.account.empty();
}

void VideoHub::send(int64_t conn, const Message& m) {
    // A message that encodes to nothing is not sent. Control messages are never droppable.
    if (std::optional<Bytes> bytes = encode(m))
        m_out.send(conn, std::move(*bytes), false);
}

int VideoHub::slotToward(const Client& c, const std::string& user) {
    // Starts at 1 because [0] is unused, and returns the lowest matching slot: slotUsers {"", "",
    // "bob"} gives 2 for "bob".
    for (size_t k = 1; k < c.slotUsers.size(); ++k)
        if (c.slotUsers[k] == user)
            return static_cast<int>(k);
    return 0;
}

VideoHub::Client* VideoHub::byAccount(const std::string& account, int64_t* conn) {
    auto it = m_logins.find(account);
    if (it == m_logins.end())
        return nullptr;
    if (conn)
        *conn = it->second;
    // at() relies on each m_logins entry naming a live connection: disconnected() runs logout(),
    // which erases the entry, before it erases the Client.
    return &m_conns.at(it->second);
}

// Asked of the halls' record each time, not of what was true at login: between rounds a player
// may have moved to another table.
bool VideoHub::sameTable(const std::string& a, const std::string& b) const {
    std::optional<SeatedAt> sa = m_seats.seatOf(a);
    std::optional<SeatedAt> sb = m_seats.seatOf(b);
    return sa && sb && sa->table == sb->table;
}

void VideoHub::received(int64_t conn, std::span<const uint8_t> bytes) {
    auto it = m_conns.find(conn);
    if (it == m_conns.end() || it->second.closed)
        return;
    // The loop below stops once this connection is closed; an empty next() means either more bytes
    // are needed or the reader failed.
    it->second.reader.feed(bytes);
    // Handling a message may close this connection or end another's, never erase this one.
    while (!it->second.closed) {
        std::optional<Message> m = it->second.reader.next();
        if (!m) {
            if (it->second.reader.failed())
                fault(conn, it->second, it->second.reader.error());
            return;
        }
        handle(conn, it->second, std::move(*m));
    }
}

void VideoHub::handle(int64_t conn, Client& c, Message&& message) {
    // Login is the one message taken before login; login() itself refuses a second one.
    if (auto* l = std::get_if<Login>(&message))
        return login(conn, c, std::move(*l));
    if (c.account.empty())
        return fault(conn, c, "a message before the login");
    if (auto* o = std::get_if<Open>(&message))
        return open(conn, c, *o);
    if (auto* cl = std::get_if<Close>(&message)) {
        // Slot numbers run from 1 to the count given at login.
        if (cl->slot < 1 || cl->slot > c.slotCount)
            return fault(conn, c, "close of slot " + std::to_string(cl->slot));
        return closeSlot(c, cl->slot);
    }
    if (auto* p = std::get_if<Payload>(&message)) {
        if (p->slot < 1 || p->slot > c.slotCount)
            return fault(conn, c, "data on slot " + std::to_string(p->slot));
        return forward(c, *p);
    }
    if (std::holds_alternative<Logout>(message)) {
        logout(c);
        c.closed = true;
        m_out.close(conn);
        return;
    }
    fault(conn, c, "a message only the relay sends");
}

// The checks run in order: a version mismatch gets an UnknownVersion answer, a bad slot count or
// empty account faults with no answer, and a seat or token mismatch gets Refused.
void VideoHub::login(int64_t conn, Client& c, Login&& m) {
    if (!c.account.empty())
        return fault(conn, c, "a second login");
    if (m.version != kVersion) {
        send(conn, LoginAnswer{LoginResult::UnknownVersion});
        c.closed = true;
        m_out.close(conn);
        return;
    }
    if (m.slotCount < 1 || m.slotCount > kMaxSlots || m.account.empty())
        return fault(conn, c, "a login with " + std::to_string(m.slotCount) + " slots");
    std::optional<SeatedAt> seat = m_seats.seatOf(m.account);
    std::optional<uint16_t> token = parseSessionCredential(m.credential);
    if (!seat || !token || *token != seat->token) {
        m_log.info(std::string("video: login of \"") + m.account + "\" refused: " +
                   (seat ? "wrong credential" : "seated at no table"));
        send(conn, LoginAnswer{LoginResult::Refused});
        c.closed = true;
        m_out.close(conn);
        return;
    }
    // The newest login of an account wins: the table logs in again each round, and an older
    // connection is one whose logout never came.
    int64_t older = 0;
    // This must run before m_logins is updated, so it still finds the older connection; this
    // connection cannot be it, since it has no account yet.
    if (Client* previous = byAccount(m.account, &older)) {
        logout(*previous);
        previous->closed = true;
        m_out.close(older);
    }
    c.account = std::move(m.account);
    c.table = seat->table;
    c.slotCount = m.slotCount;
    // One entry more than the slot count, so an index is a slot number: 3 slots give 4 entries,
    // with [0] unused.
    c.slotUsers.assign(static_cast<size_t>(m.slotCount) + 1, std::string());
    m_logins[c.account] = conn;
    send(conn, LoginAnswer{LoginResult::Accepted});
    m_log.debug("video: " + c.account + " logged in at table " + std::to_string(c.table));
    // Whoever opened a slot to this account before it came is called now.
    auto it = m_callers.find(c.account);
    if (it == m_callers.end())
        return;
    // Each caller's table is checked again, because either player may have moved since the slot
    // was opened.
    for (int64_t caller : it->second) {
        const Client& from = m_conns.at(caller);
        if (sameTable(from.account, c.account))
            send(conn, Calling{from.account});
    }
}

void VideoHub::open(int64_t conn, Client& c, const Open& m) {
    if (m.slot < 1 || m.slot > c.slotCount)
        return fault(conn, c, "open of slot " + std::to_string(m.slot));
    const int k = m.slot;
    // Reopening a slot toward a different user first gives up the old pairing.
    if (!c.slotUsers[k].empty() && c.slotUsers[k] != m.user)
        closeSlot(c, k);
    const int other = slotToward(c, m.user);
    // Refused: no user, oneself, a user another slot of this client already reaches, or a user at
    // another table. The reply names the user with the slot free.
    if (m.user.empty() || m.user == c.account || (other != 0 && other != k) || !sameTable(c.account, m.user)) {
        m_log.debug("video: " + c.account + " may not reach \"" + m.user + "\"");
        send(conn, SlotState{m.slot, kSlotFree, m.user});
        return;
    }
    // The caller is recorded only when the slot is newly taken; reopening it toward the same user
    // only reports the state again.
    if (c.slotUsers[k].empty()) {
        c.slotUsers[k] = m.user;
        m_callers[m.user].push_back(conn);
    }
    int64_t peerConn = 0;
    Client* peer = byAccount(m.user, &peerConn);
    const int back = peer ? slotToward(*peer, c.account) : 0;
    // Each side is told in its own numbers. If A's slot 2 reaches B and B's slot 5 reaches A, A
    // gets {2, 15, B} and B gets {5, 15, A}.
    if (back != 0) {
        send(conn, SlotState{m.slot, kSlotBothSides, m.user});
        send(peerConn, SlotState{static_cast<uint8_t>(back), kSlotBothSides, c.account});
        return;
    }
    send(conn, SlotState{m.slot, kSlotOneSide, m.user});
    // A peer that is not logged in yet is called later by login(), through m_callers.
    if (peer)
        send(peerConn, Calling{c.account});
}

void VideoHub::closeSlot(Client& c, int k) {
    if (c.slotUsers[k].empty())
        return;
    // The move is followed by clear() so the slot is surely empty, whatever the moved-from string
    // holds.
    const std::string user = std::move(c.slotUsers[k]);
    c.slotUsers[k].clear();
    auto it = m_callers.find(user);
    if (it != m_callers.end()) {
        // This needs c still logged in; logout() closes every slot before it erases the m_logins
        // entry.
        eraseOne(it->second, m_logins.at(c.account));
        if (it->second.empty())
            m_callers.erase(it);
    }
    // The peer still wants this client: its side is open, ours is not any more.
    int64_t peerConn = 0;
    if (Client* peer = byAccount(user, &peerConn))
        if (const int back = slotToward(*peer, c.account))
            send(peerConn, SlotState{static_cast<uint8_t>(back), kSlotOneSide, c.account});
}

void VideoHub::forward(Client& c, const Payload& m) {
    const std::string& user = c.slotUsers[m.slot];
    int64_t peerConn = 0;
    // The slot number is rewritten to the peer's: A sends on 2 and B's slot toward A is 5, so B
    // receives it on 5.
    Client* peer = user.empty() ? nullptr : byAccount(user, &peerConn);
    const int back = peer ? slotToward(*peer, c.account) : 0;
    if (back == 0) {
        // This counts a free slot, a peer not logged in, and a peer with no slot back.
        ++m_unpaired;
        return;
    }
    Bytes out;
    appendPayload(out, m.kind, static_cast<uint8_t>(back), m.bytes);
    // Only pictures may be dropped by a slow reader.
    m_out.send(peerConn, std::move(out), m.kind == PayloadKind::Frame);
    ++m_forwarded;
}

void VideoHub::logout(Client& c) {
    if (c.account.empty())
        return;
    // This comes before the m_logins erase because closeSlot() looks up this account's connection
    // there.
    for (int k = 1; k <= c.slotCount; ++k)
        closeSlot(c, k);
    m_logins.erase(c.account);
    c.account.clear();
    c.slotCount = 0;
    c.slotUsers.clear();
}

void VideoHub::fault(int64_t conn, Client& c, const std::string& why) {
    // A fault sends no answer; it ends the pairs and closes.
    m_log.warn("video: connection " + std::to_string(conn) + " closed: " + why);
    logout(c);
    c.closed = true;
    m_out.close(conn);
}

void VideoHub::disconnected(int64_t conn) {
    auto it = m_conns.find(conn);
    if (it == m_conns.end())
        return;
    // logout() runs first so the peers are told and m_callers loses this connection before the
    // Client goes.
    logout(it->second);
    m_conns.erase(it);
}

}  // namespace vexal::server
