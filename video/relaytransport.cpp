/*
 * Speaks the video relay's protocol over one TCP socket: login opens the connection, onConnected
 * sends the Login message, and onReadyRead feeds arriving bytes to a Reader whose messages handle
 * turns into changes of the transport state and of the slot table. Each slot entry, indexed
 * 1..m_slotCount with entry 0 unused, holds the peer's name, its state and the format and property
 * it last sent. State changes raised as events go through setState or setSlot to the VideoEvents
 * sink, when one is set. Socket signals are blocked around each deliberate abort so the drop does
 * not re-enter onGone.
 */
#include "video/relaytransport.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cstdlib>

namespace vexal::video {

using namespace videowire;

// strtol must consume the whole text and land in 1..65535: "9000" gives 9000, while "9000x", "" or
// "0" leave `port` as given.
int videoPortFor(int port) {
    if (const char* text = std::getenv("VEXAL_VIDEO_PORT")) {
        char* end = nullptr;
        const long v = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && v >= 1 && v <= 65535)
            return static_cast<int>(v);
    }
    return port;
}

// The table starts with kPeerSlots + 1 entries to match the default slot count; LowDelayOption
// disables Nagle's delay so small messages leave at once.
RelayTransport::RelayTransport(QObject* parent) : QObject(parent), m_slots(kPeerSlots + 1) {
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(&m_socket, &QTcpSocket::connected, this, &RelayTransport::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &RelayTransport::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &RelayTransport::onGone);
    // A drop can raise both disconnected and errorOccurred; onGone acts only on the first, since
    // that one moves the state to lost.
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { onGone(); });
}

RelayTransport::~RelayTransport() {
    // Blocked so aborting during destruction raises no event.
    const QSignalBlocker quiet(&m_socket);
    m_socket.abort();
}

void RelayTransport::setServer(const std::string& host, int port) {
    m_host = host;
    m_port = videoPortFor(port);
}

// Takes effect at the next login: the relay knows the slots a login brought.
void RelayTransport::setSlotCount(int count) {
    // The Login already told the relay the count, so a change is ignored until logged out, refused
    // or lost.
    if (m_state == kTransportConnecting || m_state == kTransportLoggedIn)
        return;
    // For example 0 becomes 1 and anything above kMaxSlots becomes kMaxSlots; the slot table is
    // rebuilt empty to that size.
    m_slotCount = std::clamp(count, 1, kMaxSlots);
    m_slots.assign(static_cast<size_t>(m_slotCount) + 1, Slot{});
}

void RelayTransport::login(const std::string& account) {
    {
        // Without the blocker, dropping the old connection would run onGone and report it lost
        // before this login starts.
        const QSignalBlocker quiet(&m_socket);
        m_socket.abort();
    }
    // A fresh Reader so no half message from the old stream is joined to the new one.
    m_reader = Reader{};
    m_slots.assign(static_cast<size_t>(m_slotCount) + 1, Slot{});
    m_account = account;
    m_state = kTransportConnecting;
    m_socket.connectToHost(QString::fromStdString(m_host), static_cast<quint16>(m_port));
}

void RelayTransport::logout() {
    // The Logout message goes only on a live, logged-in connection.
    if (m_socket.state() == QAbstractSocket::ConnectedState && m_state == kTransportLoggedIn)
        write(Logout{});
    // Set directly, raising no event; the later disconnected signal then finds a state onGone
    // ignores.
    m_state = kTransportLoggedOut;
    m_slots.assign(static_cast<size_t>(m_slotCount) + 1, Slot{});
    // What is queued (the logout among it) still goes out; nothing read after this counts.
    m_socket.disconnectFromHost();
}

std::string RelayTransport::slotUser(int slot) const { return validSlot(slot) ? m_slots[slot].user : std::string(); }

int RelayTransport::slotState(int slot) const { return validSlot(slot) ? m_slots[slot].state : 0; }

Bytes RelayTransport::peerFormat(int slot) const { return validSlot(slot) ? m_slots[slot].format : Bytes(); }

Bytes RelayTransport::peerProperty(int slot) const { return validSlot(slot) ? m_slots[slot].property : Bytes(); }

void RelayTransport::connectSlot(int slot, const std::string& user) {
    // A different user replaces the entry, dropping its stored format and property; the same user
    // keeps them and is only raised to asked if below it. No event is raised here.
    if (!validSlot(slot) || m_state != kTransportLoggedIn || user.empty() || user.size() > kMaxVideoName)
        return;
    Slot& s = m_slots[slot];
    if (s.user != user)
        s = Slot{user, kSlotAsked, {}, {}};
    else if (s.state < kSlotAsked)
        s.state = kSlotAsked;
    write(Open{static_cast<uint8_t>(slot), user});
}

void RelayTransport::closeSlot(int slot) {
    // An empty slot sends nothing; when not logged in the entry is still cleared locally, without
    // an event.
    if (!validSlot(slot) || m_slots[slot].user.empty())
        return;
    if (m_state == kTransportLoggedIn)
        write(Close{static_cast<uint8_t>(slot)});
    m_slots[slot] = Slot{};
}

void RelayTransport::sendFormat(int slot, const Bytes& format) { sendPayload(PayloadKind::Format, slot, format); }

void RelayTransport::sendProperty(int slot, const Bytes& property) {
    sendPayload(PayloadKind::Property, slot, property);
}

void RelayTransport::sendFrame(int slot, const Bytes& frame) { sendPayload(PayloadKind::Frame, slot, frame); }

void RelayTransport::sendPayload(PayloadKind kind, int slot, const Bytes& bytes) {
    if (!validSlot(slot) || m_state != kTransportLoggedIn || m_slots[slot].state < kSlotConnected)
        return;
    // A relay that takes pictures more slowly than the camera makes them gets the newest that
    // fit; the capture's own format and property always go.
    if (kind == PayloadKind::Frame && m_socket.bytesToWrite() > kSendBacklog) {
        ++m_framesLeftOut;
        return;
    }
    Bytes out;
    if (!appendPayload(out, kind, static_cast<uint8_t>(slot), bytes))
        return;
    m_socket.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size()));
}

void RelayTransport::write(const Message& m) {
    // A message encode cannot take is not written.
    if (std::optional<Bytes> out = encode(m))
        m_socket.write(reinterpret_cast<const char*>(out->data()), static_cast<qint64>(out->size()));
}

void RelayTransport::onConnected() {
    // A late connected signal after a logout or a refusal is ignored.
    if (m_state != kTransportConnecting)
        return;
    const Login l{kVersion, static_cast<uint8_t>(m_slotCount), m_account, m_credential};
    // Encoding is tried first so a login the relay could not read ends as refused locally.
    if (!encode(l)) {
        // A name the relay could never take: refused without asking it.
        {
            const QSignalBlocker quiet(&m_socket);
            m_socket.abort();
        }
        setState(kTransportRefused);
        return;
    }
    write(l);
}

void RelayTransport::onReadyRead() {
    // Read before the state check so the socket's buffer is drained even when nothing is listened
    // for.
    const QByteArray bytes = m_socket.readAll();
    if (m_state != kTransportConnecting && m_state != kTransportLoggedIn)
        return;
    m_reader.feed(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())));
    // An event may log out or in again: the loop stops as soon as the state says so.
    while (m_state == kTransportConnecting || m_state == kTransportLoggedIn) {
        std::optional<Message> m = m_reader.next();
        if (!m)
            break;
        handle(std::move(*m));
    }
    // A malformed stream cannot be resynchronised: the connection is dropped, each held slot
    // reported freed, then the transport reported lost.
    if (m_reader.failed()) {
        {
            const QSignalBlocker quiet(&m_socket);
            m_socket.abort();
        }
        clearSlots();
        setState(kTransportLost);
    }
}

void RelayTransport::handle(Message&& message) {
    // An answer counts only while connecting; any result other than Accepted ends as refused.
    if (auto* a = std::get_if<LoginAnswer>(&message)) {
        if (m_state != kTransportConnecting)
            return;
        setState(a->result == LoginResult::Accepted ? kTransportLoggedIn : kTransportRefused);
        return;
    }
    // Nothing but the login answer counts before the login is accepted.
    if (m_state != kTransportLoggedIn)
        return;
    if (auto* s = std::get_if<SlotState>(&message))
        return onSlotState(*s);
    if (auto* c = std::get_if<Calling>(&message))
        return onCalling(*c);
    if (auto* p = std::get_if<Payload>(&message)) {
        // Only a slot the relay confirmed carries data: anything else is what was on its way to
        // a slot since given up.
        if (!validSlot(p->slot) || m_slots[p->slot].state < kSlotConnected)
            return;
        Slot& s = m_slots[p->slot];
        // Format and property are stored for peerFormat and peerProperty; only frames are raised,
        // passed on without being moved.
        switch (p->kind) {
        case PayloadKind::Format:
            s.format = std::move(p->bytes);
            break;
        case PayloadKind::Property:
            s.property = std::move(p->bytes);
            break;
        case PayloadKind::Frame:
            if (m_events)
                m_events->dataReceived(p->slot, p->bytes);
            break;
        }
    }
}

void RelayTransport::onSlotState(const SlotState& m) {
    // An answer about a user the slot no longer holds is an old one.
    if (!validSlot(m.slot) || m_slots[m.slot].user != m.user)
        return;
    // A state below asked frees the entry, name and stored capture data included, before the event
    // reports it.
    if (m.state < kSlotAsked)
        m_slots[m.slot] = Slot{};
    setSlot(m.slot, m.state);
}

void RelayTransport::onCalling(const Calling& m) {
    for (int k = 1; k <= m_slotCount; ++k)
        if (m_slots[k].user == m.user && m_slots[k].state >= kSlotAsked)
            return;  // asked already; the relay pairs the two
    int slot = 0;
    // Searches from the last slot down: with 4 slots and slots 3 and 4 held, slot 2 is taken.
    for (int k = m_slotCount; k >= 1 && slot == 0; --k)
        if (m_slots[k].state < kSlotAsked)
            slot = k;
    if (slot == 0)
        return;  // every slot taken: the caller stays one-sided
    // The entry starts at state 0, and Open is queued before setSlot reports the slot answered.
    m_slots[slot] = Slot{m.user, 0, {}, {}};
    write(Open{static_cast<uint8_t>(slot), m.user});
    setSlot(slot, kSlotAnswered);
}

void RelayTransport::onGone() {
    if (m_state != kTransportConnecting && m_state != kTransportLoggedIn)
        return;
    clearSlots();
    setState(kTransportLost);
}

void RelayTransport::clearSlots() {
    // Only slots that were held raise an event, each with state 0; free ones are cleared silently.
    for (int k = 1; k <= m_slotCount; ++k) {
        const bool held = m_slots[k].state >= kSlotAsked;
        m_slots[k] = Slot{};
        if (held && m_events)
            m_events->slotStateChanged(k, 0);
    }
}

void RelayTransport::setState(int state) {
    // Stored before the event so a handler calling back, and the loop in onReadyRead, see the new
    // state.
    m_state = state;
    if (m_events)
        m_events->transportStateChanged(state);
}

void RelayTransport::setSlot(int slot, int state) {
    m_slots[slot].state = state;
    if (m_events)
        m_events->slotStateChanged(slot, state);
}

}  // namespace vexal::video
