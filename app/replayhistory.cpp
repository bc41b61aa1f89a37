/*
 * Builds the frames one seat's table would take for a round kept in the server history. First
 * comes an accepted login for that seat, then a seat information frame about each of the four
 * seats addressed to it, all at time 0. After those come the round's own timed frames for that
 * seat, in their order.
 */
#include "app/replayhistory.h"

#include "model/roundstate.h"
#include "net/frame.h"
#include "net/messages/seating.h"
#include "server/accounts.h"

#include <algorithm>

namespace vexal {

std::vector<ReplayFrame> replayFrames(const server::HistoryRound& round, int seat) {
    std::vector<ReplayFrame> frames;
    LoginAnswer login;
    login.seatBit = seatBit(seat);
    // The turn time is clamped to a byte: 300 seconds becomes 255, and a negative value becomes 0.
    login.turnSeconds = static_cast<uint8_t>(std::clamp(round.turnSeconds, 0, 255));
    login.result = static_cast<uint8_t>(LoginResult::Accepted);
    frames.push_back({0, encode(login)});
    for (int about = 0; about < 4; ++about) {
        const server::HistorySeat& s = round.seats[static_cast<size_t>(about)];
        SeatInfo info;
        info.addresseeBit = seatBit(seat);
        info.seatBit = seatBit(about);
        info.account = s.account;
        info.nickname = s.nickname;
        info.location = s.bot ? "机器" : "本地";
        // The history keeps no portrait: the server gives a player "m1" and its bots one by seat.
        info.faceCode = s.bot ? std::string(about % 2 ? "w" : "m") + std::to_string(about + 2) : "m1";
        info.coins = s.coins;
        info.score = s.score;
        const int level = server::levelOfScore(s.score);
        info.level = levelTitle(level);
        info.title = server::rankOfLevel(level);
        // A wealth of 1 or less is sent as 0.
        info.wealthMultiple = static_cast<uint32_t>(round.wealth > 1 ? round.wealth : 0);
        info.pluginRefused = true;
        frames.push_back({0, encode(info)});
    }
    for (const server::TimedFrame& f : server::framesForSeat(round, seat))
        frames.push_back({f.at.count(), f.frame});
    return frames;
}
}  // namespace vexal
