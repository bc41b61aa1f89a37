// What a player at one seat can know of the round: the own hand, every play so far with its seat,
// the calling as it was announced (and what the own hand adds to it), the cards left and the points
// taken per seat, the play to beat and the multiplier so far. Bots decide from this alone: it is a
// copy made when the turn comes, holding no way back to the round, so another seat's unplayed cards
// are out of reach.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rules/classify.h"
#include "server/round.h"

namespace vexal::server {

// What a seat knows of another seat's side. The partner knows the caller from the deal on, the
// caller and the others learn the partner when the called card shows; a roar is public; a hidden
// call looks like an ordinary call to everybody but the caller.
enum class Side { Own, Other, Unknown };

struct SeatView {
    int seat = 0;
    Phase phase = Phase::Calling;
    int starter = 0;
    std::vector<CardCode> hand;

    // Calling: whether it is this seat's calling turn and what it is offered, and the choices made.
    bool callingTurn = false;
    uint8_t offer = 0;
    std::vector<CallChoice> calls;
    // The calling as this seat sees it once it is over: a hidden call reads as an ordinary call to
    // everybody but its caller.
    CallKind kind = CallKind::None;
    int caller = -1;  // the caller of an ordinary (or, to its caller, hidden) call
    int lone = -1;    // the roarer; the caller of a hidden call, to himself
    int calledRank = 0;
    int calledSuit = 0;
    int partner = -1;  // known: revealed by the called card, or this seat holds the other copy
    bool partnerRevealed = false;
    std::array<Side, kSeats> sides{};

    // Play.
    std::vector<PlayRecord> plays;
    std::array<int, kSeats> cardsLeft{};
    std::array<int, kSeats> taken{};  // points taken from closed tricks
    std::array<int, kSeats> places{};  // finishing places so far, 0 while holding cards
    int64_t bombFactor = 1;           // the product of the bombs and suited 5-10-Ks played so far
    LastPlay last;
    int lastPlayer = -1;
    int trickPoints = 0;
    int passesSinceLast = 0;  // passes since the last play of the trick
    bool leading = false;
    int turn = -1;
};

Side sideAsSeen(const Round& round, int seat, int other);

// The view of `seat` now.
SeatView seatView(const Round& round, int seat);

}  // namespace vexal::server
