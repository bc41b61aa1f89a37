// The video parts the table drives: a peer transport through the video server, a capture source
// (the own camera, or a test pattern) and the events they raise. The table's video logic talks only
// to these interfaces, so it runs the same against the real relay and camera as against the ones a
// test puts in their place.
//
// Frames are opaque bytes to the table: each one a JPEG picture that decodes alone, so a peer can
// skip frames and start anywhere. Slots are numbered 1..slotCount(); a slot's state is below 1
// when it is free, 10 or more when it is connected, 15 when it is fully established.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexal::video {

using Bytes = std::vector<uint8_t>;

inline constexpr int kVideoPort = 8888;
inline constexpr int kPeerSlots = 3;
inline constexpr int kTransportLoggedIn = 2;
inline constexpr int kSlotConnected = 10;
inline constexpr int kSlotEstablished = 15;

class VideoEvents {
public:
    virtual void transportStateChanged(int state) = 0;
    virtual void slotStateChanged(int slot, int state) = 0;
    virtual void dataReceived(int slot, const Bytes& data) = 0;
    virtual void frameCaptured(const Bytes& frame) = 0;

protected:
    ~VideoEvents() = default;
};

class VideoTransport {
public:
    virtual ~VideoTransport() = default;
    virtual void setEvents(VideoEvents* events) = 0;

    virtual void setServer(const std::string& host, int port) = 0;
    virtual void setSlotCount(int slots) = 0;
    // What proves the account to the video server beside its name (the game session's token).
    virtual void setCredential(const std::string& credential) = 0;
    virtual void login(const std::string& account) = 0;
    virtual void logout() = 0;

    virtual int slotCount() const = 0;
    virtual std::string slotUser(int slot) const = 0;
    virtual int slotState(int slot) const = 0;
    virtual void connectSlot(int slot, const std::string& user) = 0;
    virtual void closeSlot(int slot) = 0;

    virtual void sendFormat(int slot, const Bytes& format) = 0;
    virtual void sendProperty(int slot, const Bytes& property) = 0;
    virtual void sendFrame(int slot, const Bytes& frame) = 0;
};

class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    virtual void setEvents(VideoEvents* events) = 0;  // frameCaptured
    virtual bool open() = 0;
    virtual void setOptions(bool first, bool second, bool third, int fourth) = 0;
    // True when the capture could NOT start (no device, or the device is busy).
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual void close() = 0;
    virtual Bytes format() const = 0;    // sent to a new peer before the first frame
    virtual Bytes property() const = 0;  // the second capture property, likewise
};

}  // namespace vexal::video
