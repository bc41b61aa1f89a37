// The peer transport through the video relay in vexal-server: one TCP connection per login,
// length-prefixed messages (net/videowire.h, docs/video.md), every event raised from the Qt event
// loop as the relay's answers arrive, never from inside a call. It does not reconnect: the table
// logs in again each round.
//
// Slot states as this transport reports them: 0 free (or refused), 1 asked and not yet answered
// by the relay (taken, so the table does not pick the slot twice), 10 open on this side only,
// 14 the peer called and this side answered (what is sent now reaches the peer), 15 open on both
// sides. A peer that calls is answered at once on the slot already holding its name, else on the
// last free slot, as the table itself picks one.
//
// The port the table asks for can be overridden with VEXAL_VIDEO_PORT (tests and scripts/play run
// a relay on a port of their own).
#pragma once

#include <QObject>
#include <QTcpSocket>

#include <optional>
#include <string>
#include <vector>

#include "net/videowire.h"
#include "video/component.h"

namespace vexal::video {

inline constexpr int kTransportLoggedOut = 0;
inline constexpr int kTransportConnecting = 1;  // connecting, or the login is on its way
inline constexpr int kTransportRefused = 3;     // the relay refused the account or its credential
inline constexpr int kTransportLost = 4;        // the connection failed or went

inline constexpr int kSlotAsked = 1;
inline constexpr int kSlotAnswered = 14;

// The port from VEXAL_VIDEO_PORT when it holds one (1..65535), else `port`.
int videoPortFor(int port);

class RelayTransport : public QObject, public VideoTransport {
    Q_OBJECT
public:
    // Pictures wait to be written while fewer bytes than this do; past it they are left out.
    static constexpr qint64 kSendBacklog = 512 * 1024;

    explicit RelayTransport(QObject* parent = nullptr);
    ~RelayTransport() override;

    void setEvents(VideoEvents* events) override { m_events = events; }
    void setServer(const std::string& host, int port) override;
    void setSlotCount(int count) override;
    void setCredential(const std::string& credential) override { m_credential = credential; }
    void login(const std::string& account) override;
    void logout() override;

    int slotCount() const override { return m_slotCount; }
    std::string slotUser(int slot) const override;
    int slotState(int slot) const override;
    void connectSlot(int slot, const std::string& user) override;
    void closeSlot(int slot) override;

    void sendFormat(int slot, const Bytes& format) override;
    void sendProperty(int slot, const Bytes& property) override;
    void sendFrame(int slot, const Bytes& frame) override;

    int state() const { return m_state; }
    std::string host() const { return m_host; }
    int port() const { return m_port; }
    // What the peer on a slot sent of its capture: kept for it, not raised as data.
    Bytes peerFormat(int slot) const;
    Bytes peerProperty(int slot) const;
    // Pictures left out because the relay took them more slowly than they came.
    int framesLeftOut() const { return m_framesLeftOut; }

private:
    struct Slot {
        std::string user;
        int state = 0;
        Bytes format;
        Bytes property;
    };

    void onConnected();
    void onReadyRead();
    void onGone();
    void handle(videowire::Message&& m);
    void onSlotState(const videowire::SlotState& m);
    void onCalling(const videowire::Calling& m);
    void write(const videowire::Message& m);
    void sendPayload(videowire::PayloadKind kind, int slot, const Bytes& bytes);
    void setState(int state);
    void setSlot(int slot, int state);
    void clearSlots();
    bool validSlot(int slot) const { return slot >= 1 && slot <= m_slotCount; }

    QTcpSocket m_socket;
    videowire::Reader m_reader;
    VideoEvents* m_events = nullptr;
    std::string m_host = "127.0.0.1";
    int m_port = kVideoPort;
    int m_slotCount = kPeerSlots;
    std::string m_credential;
    std::string m_account;
    int m_state = kTransportLoggedOut;
    std::vector<Slot> m_slots;  // [0] unused
    int m_framesLeftOut = 0;
};

}  // namespace vexal::video
