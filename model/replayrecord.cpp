#include "model/replayrecord.h"

#include "net/frame.h"
#include "net/messages/seating.h"

#include <algorithm>

namespace vexal {

std::vector<CommandFrame> seatingFrames(const SessionState& session) {
    std::vector<CommandFrame> out;
    const uint8_t own = session.own.seatBit;
    if (own == 0)
        return out;
    LoginAnswer login;
    login.seatBit = own;
    login.turnSeconds = static_cast<uint8_t>(std::clamp(session.turnTimeLimit, 0, 255));
    login.result = static_cast<uint8_t>(LoginResult::Accepted);
    out.push_back(encode(login));

    std::vector<int> seats;
    for (int r = 0; r < 4; ++r)
        if (!session.players[static_cast<size_t>(r)].empty())
            seats.push_back(r);
    // The table's wealth display follows the last seat information; let that be a seat whose
    // multiple is the one the session holds last.
    const auto last = std::find_if(seats.rbegin(), seats.rend(), [&](int r) {
        return session.players[static_cast<size_t>(r)].wealthMultiple == session.lastWealthMultiple;
    });
    if (last != seats.rend()) {
        const int chosen = *last;
        seats.erase(std::find(seats.begin(), seats.end(), chosen));
        seats.push_back(chosen);
    }
    for (int r : seats) {
        SeatInfo info = session.players[static_cast<size_t>(r)];
        info.addresseeBit = own;
        info.seatBit = seatBit(absoluteSeat(r, seatOfBit(own)));
        out.push_back(encode(info));
    }
    return out;
}

namespace {
// What a replay shows of the frames between the deal and the settlement: the round's own, the
// seats' information and departures, ready notices and coin changes. Chat, the plug-in's frames
// and the connection's own (login, reconnect, removal) stay out.
bool replayed(uint8_t command) {
    switch (static_cast<Command>(command)) {
    case Command::Deal:
    case Command::CallingTurn:
    case Command::CallResult:
    case Command::Play:
    case Command::RoundEnd:
    case Command::SeatInfo:
    case Command::PlayerLeft:
    case Command::ReadyNotice:
    case Command::OwnCoinChange:
    case Command::OtherCoinChange:
        return true;
    default:
        return false;
    }
}
}  // namespace

void RoundRecorder::take(const CommandFrame& frame, int64_t ms, const SessionState& session) {
    const uint8_t command = frame[kCommandByte];
    if (command == commandByte(Command::Login)) {
        m_rounds.clear();
        m_recording = false;
        return;
    }
    if (command == commandByte(Command::Removal)) {
        m_recording = false;
        return;
    }
    if (command == commandByte(Command::Deal)) {
        // The table takes only the deal addressed to it.
        if (session.own.seatBit == 0 || frameSeatBits(frame) != session.own.seatBit)
            return;
        m_current.clear();
        for (const CommandFrame& f : seatingFrames(session))
            m_current.push_back({0, f});
        m_recording = true;
        m_settlements = 0;
        m_dealMs = ms;
    }
    if (!m_recording || !replayed(command))
        return;
    m_current.push_back({std::max<int64_t>(0, ms - m_dealMs), frame});
    if (command == commandByte(Command::RoundEnd) && ++m_settlements == 4) {
        m_rounds[session.roundCounter + 1] = std::move(m_current);
        m_current.clear();
        m_recording = false;
    }
}

const std::vector<ReplayFrame>* RoundRecorder::round(int number) const {
    const auto it = m_rounds.find(number);
    return it == m_rounds.end() ? nullptr : &it->second;
}

}  // namespace vexal
