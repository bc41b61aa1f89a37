/*
 * Moves fixed-size command frames through two byte rings: received bytes are appended and taken
 * out one whole frame at a time for dispatch, while outgoing frames enter the send ring, spill
 * into a bounded backlog when it is full, and are written one per sendStep. Holds armed at a
 * round's end keep back chosen plug-in frames and any departure notice until cleared.
 */
#include "net/rings.h"

namespace vexal {

bool ByteRing::append(std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) {
        // Stops at the first byte with no room; the bytes appended before it stay in the ring.
        if (room() == 0) return false;
        m_bytes[m_write] = b;
        m_write = (m_write + 1) % kRingSize;
    }
    return true;
}

bool ByteRing::takeFrame(CommandFrame& out) {
    // A partial frame stays in place until its remaining bytes arrive.
    if (used() < kFrameSize) return false;
    for (size_t i = 0; i < kFrameSize; ++i) out[i] = m_bytes[(m_read + i) % kRingSize];
    m_read = (m_read + kFrameSize) % kRingSize;
    return true;
}

SendRing::PushResult SendRing::push(const CommandFrame& frame) {
    // Once anything waits in the backlog, later frames go behind it even if the ring has room.
    if (m_backlog.empty() && m_ring.room() >= kFrameSize) {
        m_ring.append(frame);
        return PushResult::Queued;
    }
    if (m_backlog.size() >= kSendBacklogMaxFrames) return PushResult::Refused;
    m_backlog.push_back(frame);
    return PushResult::Backlogged;
}

bool SendRing::pop(CommandFrame& out) {
    if (!m_ring.takeFrame(out)) return false;
    // Each freed frame slot is refilled from the backlog's front, so frames leave in the order
    // they were pushed.
    while (!m_backlog.empty() && m_ring.room() >= kFrameSize) {
        m_ring.append(m_backlog.front());
        m_backlog.pop_front();
    }
    return true;
}

void SendRing::resetPositions() {
    m_ring.setPositions(0, 0);
    // Frames still waiting in the backlog are dropped along with the ring's contents.
    m_backlog.clear();
}

void Transport::resetPositions() {
    receiveRing.setPositions(0, 0);
    sendRing.resetPositions();
}

void Transport::armRoundEndHolds() {
    holdA = PluginHold{true, {}};
    holdB = PluginHold{true, {}};
    departureHold = true;
}

void Transport::clearHolds() {
    holdA = PluginHold{};
    holdB = PluginHold{};
    departureHold = false;
}

SendResult SendFrame(Transport& transport, CommandFrame& frame) {
    // Ordinary chat text must first be packed into the frame from pendingChatText; if that fails
    // nothing is queued.
    if (frame[kCommandByte] == commandByte(Command::Chat) && !isPluginMessage(frame) &&
        !packChatText(frame, transport.pendingChatText))
        return SendResult::NotQueued;
    const SendRing::PushResult pushed = transport.sendRing.push(frame);
    if (pushed == SendRing::PushResult::Refused) return SendResult::Refused;
    transport.token.stampInto(frame);
    if (transport.onFrameQueued) transport.onFrameQueued();
    return pushed == SendRing::PushResult::Queued ? SendResult::Queued : SendResult::Backlogged;
}

bool acceptGameBytes(Transport& transport, std::span<const uint8_t> bytes) {
    return transport.receiveRing.append(bytes);
}

ReceiveResult receiveStep(Transport& transport, const std::function<void(const CommandFrame&)>& dispatch) {
    ReceiveRing& ring = transport.receiveRing;
    if (!ring.hasFrame()) return ReceiveResult::NoFrame;
    // Returning without taking the frame leaves it at the front, so no later frame is dispatched
    // until clearHolds lifts the hold.
    if (transport.departureHold && ring.peek(kCommandByte) == commandByte(Command::PlayerLeft))
        return ReceiveResult::HeldBack;
    ring.takeFrame(transport.received);
    // Dispatch gets a copy: a handler may queue or receive frames while it runs.
    const CommandFrame frame = transport.received;
    if (transport.onFrameTaken) transport.onFrameTaken(frame);
    dispatch(frame);
    return ReceiveResult::Dispatched;
}

SendStepResult sendStep(Transport& transport, SocketPort& socket) {
    CommandFrame frame;
    if (!transport.sendRing.pop(frame)) return SendStepResult::Idle;
    if (frame[kCommandByte] == commandByte(Command::PluginB)) {
        // Kinds are compared in units of 8, so kinds 1064 through 1071 all give 133.
        const uint32_t kind = readBe16(frame, 8) / 8u;
        if (transport.holdA.armed && kind == kHoldAKind) {
            // Holding disarms the hold, so only the first matching frame after armRoundEndHolds is
            // kept; later ones of that kind are sent as usual.
            transport.holdA = PluginHold{false, frame};
            return SendStepResult::HeldA;
        }
        if (transport.holdB.armed && kind == kHoldBKind) {
            transport.holdB = PluginHold{false, frame};
            return SendStepResult::HeldB;
        }
    }
    // The frame has already left the ring, so a dropped frame is lost.
    if (socket.state() != kSocketConnected) return SendStepResult::Dropped;
    socket.sendBytes(frame);
    const bool leave = frame[kCommandByte] == commandByte(Command::TableState) && frame[15] == 0;
    return leave ? SendStepResult::WroteLeave : SendStepResult::Written;
}

}  // namespace vexal
