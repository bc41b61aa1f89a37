/*
 * Runs one deal as a state machine. The constructor deals; call steps through the calling turns
 * until endCalling fixes the kind of call, the sides and the leader. play then checks each play or
 * pass against the hand and the last play, closes tricks and records finishing places; at the
 * round's last play, finishRound ranks the seats still holding cards. facts hands the outcome to
 * scoring. The free functions reproduce the client's countdown choices, so that the server answers
 * for a timed-out seat exactly as the client would.
 */
#include "server/round.h"

#include <algorithm>

#include "net/messages/wire.h"
#include "rules/sort.h"
#include "model/roundstate.h"

namespace vexal::server {

namespace {

// A call names exactly one suit, so only a single bit of the four is accepted; 0 or a mix such as
// 3 is refused.
bool isSingleSuitBit(int bit) { return bit == 1 || bit == 2 || bit == 4 || bit == 8; }

// Counts the copies of one rank and suit in a hand; endCalling tells a hidden call by a count of
// 2.
int copiesHeld(const std::vector<CardCode>& hand, int rank, int suit) {
    return static_cast<int>(std::count_if(hand.begin(), hand.end(), [&](CardCode c) {
        return cardRank(c) == rank && suitBit(c) == suit;
    }));
}

}  // namespace

CardCode automaticCallCard(const std::vector<CardCode>& hand) {
    // The client holds its hand sorted by size from the deal on and calls from its slots; the
    // server answers for it with the very same card, so both use the client's own rule.
    Hand sorted;
    // Only the first kHandSlots cards fit the client's hand structure.
    sorted.count = static_cast<int16_t>(std::min<size_t>(hand.size(), kHandSlots));
    std::copy_n(hand.begin(), sorted.count, sorted.codes.begin());
    // A failed sort gives 0, the same answer as a hand without a callable card.
    if (!SortbyBig(sorted, sorted.count))
        return 0;
    const int slot = automaticCallSlot(sorted);
    // A negative slot means nothing is callable, which again gives 0.
    return slot < 0 ? 0 : sorted.codes[static_cast<size_t>(slot)];
}

CallChoice automaticCallChoice(uint8_t seatBit, uint8_t offer, const std::vector<CardCode>& hand) {
    // Pass is the default, which answers the roar-or-pass offer.
    CallChoice c{seatBit, kChoicePass, 0, 0};
    if (offer == kOfferRoarOnly)
        c.choice = kChoiceRoar;
    // offer only grants call-or-roar when automaticCallCard finds a card, so the call here names a
    // real card.
    if (offer == kOfferCallOrRoar) {
        const CardCode card = automaticCallCard(hand);
        c = CallChoice{seatBit, kChoiceCall, static_cast<uint8_t>(cardRank(card)), static_cast<uint8_t>(suitBit(card))};
    }
    return c;
}

CommandFrame automaticPlayFrame(uint8_t seatBit, bool leading, const std::vector<CardCode>& hand) {
    // A follower passes; a leader with an empty hand also passes.
    if (!leading || hand.empty())
        return buildPassFrame(seatBit);
    // The copy is sorted and its last card is played as the lowest single; the hand itself is
    // untouched.
    std::vector<CardCode> lowest = hand;
    sortSelection(lowest);
    return *buildPlayFrame(seatBit, kPlaySingle, arrangePlay(kPlaySingle, std::span(&lowest.back(), 1)));
}

// starter & 3 keeps the starter in 0..3 (5 becomes 1). Seat s takes deck cards s*kHandSlots up to
// (s+1)*kHandSlots.
Round::Round(const Deck& deck, int starter) : m_starter(starter & 3) {
    for (int seat = 0; seat < kSeats; ++seat)
        m_hands[seat].assign(deck.begin() + seat * kHandSlots, deck.begin() + (seat + 1) * kHandSlots);
}

int Round::callingSeat() const {
    // Turns rotate from the starter: with starter 3 and m_callIndex 2, seat 1 calls. Outside the
    // calling phase this is -1.
    return m_phase == Phase::Calling ? (m_starter + m_callIndex) & 3 : -1;
}

uint8_t Round::offer() const {
    // Only the first turn, the starter's, may call; the later seats may roar or pass.
    if (m_callIndex > 0)
        return kOfferRoarOrPass;
    // A starter without a callable card (only 5s, 10s, Ks, 2s and jokers) can only roar.
    return automaticCallCard(m_hands[m_starter]) != 0 ? kOfferCallOrRoar : kOfferRoarOnly;
}

std::string Round::call(int seat, uint8_t choice, int rank, int suitBit) {
    if (m_phase != Phase::Calling)
        return "not in the calling phase";
    if (seat != callingSeat())
        return "not this seat's calling turn";
    // The offer is recomputed from m_callIndex, so each choice is checked against the current
    // turn.
    const uint8_t offered = offer();
    switch (choice) {
    case kChoicePass:
        // Only seats after the starter may pass; the starter must call or roar.
        if (offered != kOfferRoarOrPass)
            return "the starter may not pass";
        break;
    case kChoiceCall:
        if (offered != kOfferCallOrRoar)
            return "a call is not offered";
        if (!isCallableRank(rank) || !isSingleSuitBit(suitBit))
            return "the card may not be called";
        // The caller must hold the named card itself; the partner is the holder of the other copy.
        if (copiesHeld(m_hands[seat], rank, suitBit) == 0)
            return "the caller does not hold the called card";
        m_caller = seat;
        m_calledRank = rank;
        m_calledSuit = suitBit;
        break;
    case kChoiceRoar:
        // A roar takes the lone seat at once; the check below ends calling immediately.
        m_lone = seat;
        m_kind = CallKind::Roar;
        break;
    default:
        return "unknown calling choice";
    }
    // The history keeps rank and suit only for a call; passes and roars record zeros.
    CallChoice made{wire::seatBit(seat), choice, 0, 0};
    if (choice == kChoiceCall) {
        made.rank = static_cast<uint8_t>(rank);
        made.suitBit = static_cast<uint8_t>(suitBit);
    }
    m_callHistory.push_back(made);
    ++m_callIndex;
    // Calling ends at a roar or after four turns. A call followed by three passes leaves m_kind
    // None until endCalling sets it.
    if (choice == kChoiceRoar || m_callIndex == kSeats)
        endCalling();
    return {};
}

void Round::endCalling() {
    if (m_kind == CallKind::Roar) {
        // A roar voids an earlier call.
        m_caller = -1;
        m_partner = -1;
        m_leader = m_lone;
    } else {
        m_leader = m_caller;
        // A caller holding both copies plays alone as a hidden call; partner and lone are both the
        // caller.
        if (copiesHeld(m_hands[m_caller], m_calledRank, m_calledSuit) == 2) {
            m_kind = CallKind::Hidden;
            m_lone = m_caller;
            m_partner = m_caller;
        } else {
            m_kind = CallKind::Ordinary;
            // Otherwise the partner is the other seat holding the called card (the last one found,
            // if several hold it).
            for (int s = 0; s < kSeats; ++s)
                if (s != m_caller && copiesHeld(m_hands[s], m_calledRank, m_calledSuit) > 0)
                    m_partner = s;
        }
    }
    for (int s = 0; s < kSeats; ++s) {
        // Team 0 is the calling side: caller and partner in an ordinary call, the lone seat
        // otherwise.
        bool calling = m_kind == CallKind::Ordinary ? (s == m_caller || s == m_partner) : s == m_lone;
        m_team[s] = calling ? 0 : 1;
    }
    m_phase = Phase::Playing;
    m_turn = m_leader;
}

PlayEvent Round::opening() const {
    PlayEvent e;
    // The opening names the leader as seat, taker and next, with no cards, before anyone plays.
    e.seat = m_leader;
    e.trickFlag = 1;
    e.taker = m_leader;
    e.next = m_leader;
    return e;
}

// Looks clockwise from the seat after `seat`, ending with `seat` itself, for one that still holds
// cards; -1 when all hands are empty.
int Round::nextHolding(int seat) const {
    for (int i = 1; i <= kSeats; ++i) {
        int s = (seat + i) & 3;
        if (!m_hands[s].empty())
            return s;
    }
    return -1;
}

bool Round::roundIsOver() const {
    // In an ordinary call the round ends once either team has emptied both hands.
    if (m_kind == CallKind::Ordinary) {
        for (int team = 0; team < 2; ++team) {
            bool allOut = true;
            for (int s = 0; s < kSeats; ++s)
                if (m_team[s] == team && !m_hands[s].empty())
                    allOut = false;
            if (allOut)
                return true;
        }
        return false;
    }
    // With a lone player, the round ends when the lone seat empties its hand, or when all three
    // others have.
    if (m_hands[m_lone].empty())
        return true;
    for (int s = 0; s < kSeats; ++s)
        if (s != m_lone && !m_hands[s].empty())
            return false;
    return true;
}

Round::Outcome Round::play(int seat, const PlayFrame& frame) {
    Outcome out;
    if (m_phase != Phase::Playing) {
        out.refusal = "not in the play phase";
        return out;
    }
    if (seat != m_turn) {
        out.refusal = "not this seat's turn";
        return out;
    }
    // checkReceivedPlay tests the frame against this seat's hand and the last play, and returns
    // the arranged cards and the next last play.
    PlayCheck check = checkReceivedPlay(frame, m_hands[seat], m_last);
    if (check.verdict != PlayVerdict::Accepted) {
        // Indexed by the verdict, so the texts must follow PlayVerdict's order.
        static const char* const kWhy[] = {"accepted", "pass while leading", "card not held",
                                           "wild card count mismatch", "not a play", "type mismatch",
                                           "wild ranks mismatch", "does not beat the last play"};
        out.refusal = kWhy[static_cast<int>(check.verdict)];
        return out;
    }
    PlayEvent& e = out.event;
    e.seat = seat;
    if (frame.pass) {
        // The trick closes when every other seat still holding cards has passed: with seat 2 the
        // last to play and seats 0, 1 and 3 holding, three passes close it.
        ++m_passes;
        int others = 0;
        for (int s = 0; s < kSeats; ++s)
            if (s != m_lastPlayer && !m_hands[s].empty())
                ++others;
        e.tablePoints = m_trickPoints;
        if (m_passes >= others) {
            const int taker = m_lastPlayer;
            m_taken[taker] += m_trickPoints;
            int leader = taker;
            // A taker who has run out leads no more: in an ordinary call a teammate with cards
            // leads, otherwise the next seat holding cards.
            if (m_hands[taker].empty()) {
                leader = -1;
                if (m_kind == CallKind::Ordinary) {
                    for (int s = 0; s < kSeats; ++s)
                        if (s != taker && m_team[s] == m_team[taker] && !m_hands[s].empty())
                            leader = s;
                }
                if (leader < 0)
                    leader = nextHolding(taker);
            }
            // The flag tells clients whether the taker leads again or the lead passes to e.next.
            e.trickFlag = leader == taker ? kTrickToNextSeat : kTrickToByte16;
            e.taker = taker;
            e.next = leader;
            m_trickPoints = 0;
            m_passes = 0;
            // Clearing the last play makes the next turn a lead, which leading() reports.
            m_last = LastPlay{};
            m_lastPlayer = -1;
            m_turn = leader;
        } else {
            // Without a closed trick, the turn moves to the next seat holding cards.
            e.next = nextHolding(seat);
            m_turn = e.next;
        }
        return out;
    }

    auto& hand = m_hands[seat];
    // One copy is removed per arranged card, so playing both copies of a card removes both.
    for (const ArrangedCard& a : check.arranged)
        hand.erase(std::find(hand.begin(), hand.end(), a.code));
    e.type = check.type;
    e.arranged = std::move(check.arranged);
    PlayRecord& record = m_plays.emplace_back();
    record.seat = seat;
    record.type = e.type;
    for (const ArrangedCard& a : e.arranged)
        record.cards.push_back(a.code);
    for (const ArrangedCard& a : e.arranged) {
        m_trickPoints += cardPoints(a.code);
        // The partner is revealed the first time he plays a real, non-wild copy of the called
        // card, and only in an ordinary call.
        if (!m_revealed && m_kind == CallKind::Ordinary && seat == m_partner && !isWild(a.code) &&
            cardRank(a.code) == m_calledRank && suitBit(a.code) == m_calledSuit) {
            m_revealed = true;
            e.partnerRevealed = true;
        }
    }
    // Types above kPlayFiveTenKingMixed are kept per seat as bombs for the scoring multiplier.
    if (check.type > kPlayFiveTenKingMixed)
        m_bombs[seat].push_back(check.type);
    m_last = check.next;
    m_lastPlayer = seat;
    m_passes = 0;
    if (hand.empty()) {
        // Places are given in finishing order, starting at 1.
        m_places[seat] = m_nextPlace++;
        e.finished = true;
    }
    // The last play of the round gives its player the points still on the table, and no next seat
    // is named.
    if (e.finished && roundIsOver()) {
        e.trickFlag = kTrickToPlayer;
        e.taker = seat;
        e.tablePoints = m_trickPoints;
        e.roundOver = true;
        m_taken[seat] += m_trickPoints;
        m_trickPoints = 0;
        finishRound();
    } else {
        e.tablePoints = m_trickPoints;
        e.next = nextHolding(seat);
        m_turn = e.next;
    }
    return out;
}

void Round::finishRound() {
    m_phase = Phase::Over;
    m_turn = -1;
    // Unfinished seats take the remaining places, fewer cards first; equal counts go in turn
    // order from the seat that made the last play.
    std::vector<int> rest;
    // Unfinished seats are gathered clockwise from the seat after the last player.
    for (int i = 1; i <= kSeats; ++i) {
        int s = (m_lastPlayer + i) & 3;
        if (m_places[s] == 0)
            rest.push_back(s);
    }
    // The sort is stable, so equal counts keep that clockwise order: with seat 0 last to play and
    // seats 1 and 3 holding 5 and 2 cards, seat 3 places before seat 1.
    std::stable_sort(rest.begin(), rest.end(),
                     [&](int a, int b) { return m_hands[a].size() < m_hands[b].size(); });
    for (int s : rest)
        m_places[s] = m_nextPlace++;
}

RoundFacts Round::facts() const {
    RoundFacts f;
    f.kind = m_kind;
    f.caller = m_caller;
    f.partner = m_partner;
    f.lone = m_lone;
    f.team = m_team;
    f.places = m_places;
    f.cardPoints = m_taken;
    for (int s = 0; s < kSeats; ++s) {
        // Points left in hands are counted from the cards still held; finalPoints passes them on
        // to opponents.
        f.handPoints[s] = pointsOf(m_hands[s]);
        f.bombs[s] = m_bombs[s];
    }
    return f;
}

}  // namespace vexal::server
