/*
 * Builds the copy of a round that one seat may see: its own hand, the public calling and play
 * history, the counts per seat, and each other seat's side as this seat can judge it. seatView
 * copies the round's public fields and replays the call history to find the announced call. Once
 * calling is over, it settles the call kind and the partner from what this seat may know, and
 * fills the sides through sideAsSeen. During calling, only the seat itself is known.
 */
#include "server/seatview.h"

#include <algorithm>

#include "net/messages/wire.h"
#include "server/scoring.h"

namespace vexal::server {

// Returns Own, Other or Unknown for how `seat` judges `other`; a seat always sees itself as Own.
Side sideAsSeen(const Round& round, int seat, int other) {
    if (other == seat)
        return Side::Own;
    switch (round.kind()) {
    case CallKind::Roar:
        // A roar puts the lone seat against the other three: two seats share a side when both or
        // neither are the lone one, e.g. lone 2, seat 0, other 3 gives Own.
        return (seat == round.lone()) == (other == round.lone()) ? Side::Own : Side::Other;
    case CallKind::Hidden:
        // Only the caller knows he holds both copies; to the others the partner just has not
        // shown yet.
        if (seat == round.caller() || other == round.caller())
            return Side::Other;
        return Side::Unknown;
    case CallKind::Ordinary:
        // The partner knows the whole split from the deal, and after the reveal everybody does.
        if (seat == round.partner() || round.partnerRevealed())
            return round.sameSide(seat, other) ? Side::Own : Side::Other;
        // Before the reveal, a seat that is neither caller nor partner still knows the caller is
        // against it.
        if (seat != round.caller() && other == round.caller())
            return Side::Other;
        // The caller cannot place anyone before the reveal, and the others cannot place each
        // other.
        return Side::Unknown;
    case CallKind::None:
        break;
    }
    return Side::Unknown;
}

SeatView seatView(const Round& round, int seat) {
    SeatView v;
    v.seat = seat;
    v.phase = round.phase();
    v.starter = round.starter();
    v.hand = round.hand(seat);
    v.callingTurn = round.callingSeat() == seat;
    // Only the seat whose calling turn it is sees the offer; every other seat reads 0.
    v.offer = v.callingTurn ? round.offer() : 0;
    v.calls = round.callHistory();
    // Later call choices overwrite earlier ones, so the last call in the history gives the caller,
    // rank and suit.
    for (const CallChoice& c : v.calls) {
        if (c.choice == kChoiceCall) {
            v.caller = wire::seatOfBit(c.seatBit);
            v.calledRank = c.rank;
            v.calledSuit = c.suitBit;
        }
    }
    if (round.phase() != Phase::Calling) {
        switch (round.kind()) {
        case CallKind::Roar:
            v.kind = CallKind::Roar;
            v.lone = round.lone();
            v.caller = -1;  // a roar voids the call
            break;
        case CallKind::Hidden:
            v.caller = round.caller();
            // Only the hidden caller sees the hidden kind, with himself as both lone seat and
            // partner; the others read an ordinary call with the caller known and no partner.
            if (seat == round.caller()) {
                v.kind = CallKind::Hidden;
                v.lone = seat;
                v.partner = seat;
            } else {
                v.kind = CallKind::Ordinary;
            }
            break;
        case CallKind::Ordinary:
            v.kind = CallKind::Ordinary;
            v.caller = round.caller();
            v.partnerRevealed = round.partnerRevealed();
            // The partner is shown once revealed, or earlier to the partner himself.
            if (round.partnerRevealed() || seat == round.partner())
                v.partner = round.partner();
            break;
        case CallKind::None:
            break;
        }
        for (int s = 0; s < kSeats; ++s)
            v.sides[s] = sideAsSeen(round, seat, s);
    } else {
        // While calling is on, every side is Unknown except the seat's own.
        v.sides.fill(Side::Unknown);
        v.sides[seat] = Side::Own;
    }
    v.plays = round.plays();
    for (const PlayRecord& p : v.plays)
        v.bombFactor *= bombMultiplier(p.type);
    for (int s = 0; s < kSeats; ++s)
        v.cardsLeft[s] = static_cast<int>(round.hand(s).size());
    v.taken = round.taken();
    v.places = round.places();
    v.last = round.lastPlay();
    v.lastPlayer = round.lastPlayer();
    v.trickPoints = round.trickPoints();
    v.passesSinceLast = round.passes();
    // Leading is reported only during the Playing phase.
    v.leading = round.phase() == Phase::Playing && round.leading();
    v.turn = round.turn();
    return v;
}

}  // namespace vexal::server
