/*
 * Chooses the strong bot's calls and plays by sampled search. decide sends a calling turn to
 * chooseCall and a playing turn to choosePlay. Each of those builds a short list of candidates in
 * m_candidates, then evaluate scores them. For every sampled world, evaluate runs sampleWorld and
 * settleTeams, applies each candidate to a copy of m_world in m_play, plays it out with rollout
 * and scores it with amountFor. m_bombs holds the bomb types of the world being played; evaluate
 * trims it back to the sampled state before each candidate, so one candidate's bombs never count
 * toward the next.
 */
#include "server/search.h"

#include <algorithm>

#include "net/messages/wire.h"
#include "rules/arrange.h"
#include "rules/hint.h"

namespace vexal::server {

namespace {

// At most this many candidate moves are weighed; more would thin the rollouts of each.
constexpr size_t kMaxCandidates = 8;
// A rollout that has not ended after this many turns is scored as it stands (never seen; a guard).
constexpr int kMaxRolloutTurns = 600;

// Compares the two selections as multisets of cards: sorted copies make the order of selection
// irrelevant.
bool sameCards(const Selection& a, const Selection& b) {
    if (a.count != b.count)
        return false;
    std::array<CardCode, kHandSlots> x = a.cards, y = b.cards;
    std::sort(x.begin(), x.begin() + static_cast<long>(a.count));
    std::sort(y.begin(), y.begin() + static_cast<long>(b.count));
    return std::equal(x.begin(), x.begin() + static_cast<long>(a.count), y.begin());
}

// Wild cards are never taken for the called card, even though they could stand in for its rank.
bool holdsCalledCopy(std::span<const CardCode> cards, int rank, int suit) {
    return std::any_of(cards.begin(), cards.end(),
                       [&](CardCode c) { return !isWild(c) && cardRank(c) == rank && suitBit(c) == suit; });
}

// Looks at seat+1 through seat+4, wrapping with & 3, so the seat itself is checked last; for
// example seat 3 checks 0, 1, 2, then 3. Gives -1 once every hand is empty.
int nextHolding(const SearchBot::Sim& sim, int seat) {
    for (int i = 1; i <= kSeats; ++i) {
        const int s = (seat + i) & 3;
        if (sim.count[s] > 0)
            return s;
    }
    return -1;
}

// In an ordinary round the round ends as soon as both seats of either team are out. Otherwise one
// lone seat plays against three, and the round ends when the lone seat is out or all three others
// are.
bool roundIsOver(const SearchBot::Sim& sim) {
    if (sim.kind == CallKind::Ordinary) {
        for (int team = 0; team < 2; ++team) {
            bool allOut = true;
            for (int s = 0; s < kSeats; ++s)
                if (sim.team[s] == team && sim.count[s] > 0)
                    allOut = false;
            if (allOut)
                return true;
        }
        return false;
    }
    if (sim.count[sim.lone] == 0)
        return true;
    for (int s = 0; s < kSeats; ++s)
        if (s != sim.lone && sim.count[s] > 0)
            return false;
    return true;
}

// Covers only the live part of the hand; slots past count hold stale cards that apply swapped out.
std::span<const CardCode> handOf(const SearchBot::Sim& sim, int seat) {
    return {sim.hands[seat].data(), static_cast<size_t>(sim.count[seat])};
}

// A fake play to beat that makes the hint search find the lowest play of a kind: a single, pair,
// triple or run of `count` cards below everything, or (type a suited 5-10-K) the smallest bomb.
LastPlay lowestOf(PlayType type, int count) {
    LastPlay last;
    last.type = type;
    last.count = count;
    return last;
}

}  // namespace

// The reserves let rollouts run without growing these buffers. Rollouts are clamped to at least
// one so evaluate always plays at least one world.
SearchBot::SearchBot(uint64_t seed, SearchConfig config) : m_rng(seed), m_config(config) {
    m_candidates.reserve(kMaxCandidates + 4);
    m_totals.reserve(kMaxCandidates + 4);
    for (auto& b : m_bombs)
        b.reserve(32);
    for (auto& b : m_facts.bombs)
        b.reserve(32);
    m_config.rollouts = std::max(1, m_config.rollouts);
}

// An empty selection becomes a pass. When leading, kPlayNone is sent as the type to beat, because
// no trick is open.
CommandFrame SearchBot::decide(const SeatView& view) {
    if (view.phase == Phase::Calling)
        return encode(chooseCall(view));
    Selection s = choosePlay(view);
    if (s.count == 0)
        return buildPassFrame(wire::seatBit(view.seat));
    return playFrameFor(view.seat, s.span(), view.leading ? kPlayNone : view.last.type);
}

// Teams of a sampled deal. The caller's partner is whoever holds or played the other copy of the
// called card; nobody but the caller himself means a hidden call.
void SearchBot::settleTeams(const SeatView& view, int calledRank, int calledSuit, Sim& sim) const {
    // A roar has no caller or partner; sim.lone keeps the value copied from the view.
    if (sim.kind == CallKind::Roar) {
        sim.caller = -1;
        sim.partner = -1;
    } else {
        sim.partner = -1;
        // Takes the first seat in seat order, other than the caller, that holds or has already
        // played the called copy.
        for (int s = 0; s < kSeats && sim.partner < 0; ++s) {
            if (s == sim.caller)
                continue;
            bool holds = holdsCalledCopy(handOf(sim, s), calledRank, calledSuit);
            for (const PlayRecord& p : view.plays)
                if (p.seat == s)
                    holds = holds || holdsCalledCopy(p.cards, calledRank, calledSuit);
            if (holds)
                sim.partner = s;
        }
        // A partner already revealed in the view overrides whatever the sampled hands suggest.
        if (view.partner >= 0)
            sim.partner = view.partner;
        // No partner, or the caller holding both copies, makes the caller play alone as a hidden
        // call.
        if (sim.partner < 0 || sim.partner == sim.caller) {
            sim.kind = CallKind::Hidden;
            sim.lone = sim.caller;
            sim.partner = sim.caller;
        } else {
            sim.kind = CallKind::Ordinary;
            sim.lone = -1;
        }
    }
    // Team 0 is always the calling side: caller and partner in an ordinary round, otherwise the
    // lone seat.
    for (int s = 0; s < kSeats; ++s) {
        const bool calling = sim.kind == CallKind::Ordinary ? (s == sim.caller || s == sim.partner) : s == sim.lone;
        sim.team[s] = calling ? 0 : 1;
    }
}

// Deals the cards this seat has not seen to the other seats, as many as each holds. The caller
// keeps a copy of the called card until he has played one, since he had to hold it to call it.
void SearchBot::sampleWorld(const SeatView& view, Sim& sim) {
    // Marks every card this seat can account for: its own hand and every card played so far.
    std::array<bool, kDeckSize> seen{};
    for (CardCode c : view.hand)
        seen[cardId(c)] = true;
    for (const PlayRecord& p : view.plays)
        for (CardCode c : p.cards)
            seen[cardId(c)] = true;
    size_t unseen = 0;
    for (CardCode c : doubleDeck())
        if (!seen[cardId(c)])
            m_unseen[unseen++] = c;
    // Fisher–Yates shuffle of the unseen cards, driven by the bot's own generator.
    for (size_t i = unseen; i > 1; --i)
        std::swap(m_unseen[i - 1], m_unseen[drawBelow(m_rng, i)]);

    // The own hand is copied as it stands, cut at kHandSlots.
    sim.count.fill(0);
    for (size_t k = 0; k < view.hand.size() && k < kHandSlots; ++k)
        sim.hands[view.seat][k] = view.hand[k];
    sim.count[view.seat] = static_cast<int>(std::min<size_t>(view.hand.size(), kHandSlots));

    const int caller = view.caller;
    size_t from = 0;
    // Only needed while another seat's call is still open: the called copy has not been revealed
    // by a partner, and the caller has not played it.
    if (caller >= 0 && caller != view.seat && view.calledRank != 0 && view.partner < 0) {
        bool played = false;
        for (const PlayRecord& p : view.plays)
            if (p.seat == caller)
                played = played || holdsCalledCopy(p.cards, view.calledRank, view.calledSuit);
        if (!played) {
            for (size_t i = 0; i < unseen; ++i) {
                const CardCode c = m_unseen[i];
                if (!isWild(c) && cardRank(c) == view.calledRank && suitBit(c) == view.calledSuit) {
                    // Moves the matching card to the front and gives it to the caller; from = 1
                    // keeps the ordinary deal below from handing it out again.
                    std::swap(m_unseen[0], m_unseen[i]);
                    sim.hands[caller][sim.count[caller]++] = m_unseen[0];
                    from = 1;
                    break;
                }
            }
        }
    }
    for (int s = 0; s < kSeats; ++s) {
        if (s == view.seat)
            continue;
        // Each other seat is dealt up to its known card count, in seat order. If the unseen cards
        // run short, the later hands stay short.
        while (sim.count[s] < view.cardsLeft[s] && from < unseen)
            sim.hands[s][sim.count[s]++] = m_unseen[from++];
    }

    sim.places = view.places;
    // The next place follows the places already taken; with two seats placed it is 3.
    sim.nextPlace = 1 + static_cast<int>(std::count_if(view.places.begin(), view.places.end(), [](int p) { return p > 0; }));
    sim.taken = view.taken;
    sim.last = view.last;
    sim.lastPlayer = view.lastPlayer;
    sim.trickPoints = view.trickPoints;
    sim.passes = view.passesSinceLast;
    sim.turn = view.turn;
    sim.over = false;
    // Only Roar or Ordinary is set here; settleTeams later turns an ordinary round into a hidden
    // one when no partner exists.
    sim.kind = view.kind == CallKind::Roar ? CallKind::Roar : CallKind::Ordinary;
    sim.caller = view.caller;
    sim.lone = view.lone;
    // Rebuilds the bombs played so far, counting as bombs only the types above
    // kPlayFiveTenKingMixed, as apply does.
    for (auto& b : m_bombs)
        b.clear();
    for (const PlayRecord& p : view.plays)
        if (p.type > kPlayFiveTenKingMixed)
            m_bombs[p.seat].push_back(p.type);
}

void SearchBot::apply(Sim& sim, int seat, Selection& selection) {
    // The trick closes once the passes equal the seats still holding cards, not counting the last
    // player. With the last player out and three others holding, the third pass closes it.
    if (selection.count == 0) {
        ++sim.passes;
        int others = 0;
        for (int s = 0; s < kSeats; ++s)
            if (s != sim.lastPlayer && sim.count[s] > 0)
                ++others;
        if (sim.passes >= others) {
            const int taker = sim.lastPlayer;
            sim.taken[taker] += sim.trickPoints;
            int leader = taker;
            // A taker with no cards left hands the lead to a teammate still holding cards, but
            // only in an ordinary round, and the last such seat in seat order wins. Failing that,
            // the lead goes to the next seat after the taker that still has cards.
            if (sim.count[taker] == 0) {
                leader = -1;
                if (sim.kind == CallKind::Ordinary)
                    for (int s = 0; s < kSeats; ++s)
                        if (s != taker && sim.team[s] == sim.team[taker] && sim.count[s] > 0)
                            leader = s;
                if (leader < 0)
                    leader = nextHolding(sim, taker);
            }
            sim.trickPoints = 0;
            sim.passes = 0;
            sim.last = LastPlay{};
            sim.lastPlayer = -1;
            sim.turn = leader;
        } else {
            sim.turn = nextHolding(sim, seat);
        }
        return;
    }
    // An undecided classification is read as a pair run, the same reading choosePlay uses when it
    // checks that a play beats the last one.
    sortSelection(selection.span());
    PlayType type = ClassifyPlay(sim.last.type, selection.span());
    if (type == kPlayUndecided)
        type = kPlayPairRun;
    sim.last = lastPlayOfSelection(type, selection.span());
    auto& hand = sim.hands[seat];
    // Each played card is removed by moving the hand's last live card into its slot, so hand order
    // is not kept.
    for (CardCode c : selection.span()) {
        auto end = hand.begin() + sim.count[seat];
        auto it = std::find(hand.begin(), end, c);
        if (it != end) {
            *it = *(end - 1);
            --sim.count[seat];
        }
        sim.trickPoints += cardPoints(c);
    }
    if (type > kPlayFiveTenKingMixed)
        m_bombs[seat].push_back(type);
    sim.lastPlayer = seat;
    sim.passes = 0;
    // A seat that empties its hand takes the next place. If that ends the round, it keeps the open
    // trick's points at once, since nobody will pass to close it.
    if (sim.count[seat] == 0) {
        sim.places[seat] = sim.nextPlace++;
        if (roundIsOver(sim)) {
            sim.taken[seat] += sim.trickPoints;
            sim.trickPoints = 0;
            sim.over = true;
            sim.turn = -1;
            return;
        }
    }
    sim.turn = nextHolding(sim, seat);
}

void SearchBot::rollout(Sim& sim) {
    // Each turn plays the basic bot's lead or follow for whichever seat is to move. The loop stops
    // when the round ends, when no seat is to move, or at the turn guard.
    for (int turns = 0; !sim.over && sim.turn >= 0 && turns < kMaxRolloutTurns; ++turns) {
        const int seat = sim.turn;
        Selection selection;
        const std::span<const CardCode> hand = handOf(sim, seat);
        if (sim.last.type == kPlayNone) {
            basicLeadInto(hand, selection);
        } else {
            m_follow.seat = seat;
            m_follow.last = sim.last;
            m_follow.lastPlayer = sim.lastPlayer;
            m_follow.trickPoints = sim.trickPoints;
            m_follow.cardsLeft = sim.count;
            // The follow view marks the mover and its teammates as Own and the other side as
            // Other.
            for (int s = 0; s < kSeats; ++s)
                m_follow.sides[s] = s == seat ? Side::Own : sim.team[s] == sim.team[seat] ? Side::Own : Side::Other;
            basicFollowInto(m_follow, hand, selection);
        }
        apply(sim, seat, selection);
    }
}

// The amount `seat` would be settled with: the round's own scoring at a stake of one, with plenty
// of coins at every seat (the search weighs the stake's multipliers, not who can pay).
int64_t SearchBot::amountFor(Sim& s, int seat) {
    // s is written to fill in places; sim is a read-only name for the same round.
    const Sim& sim = s;
    // A round cut short by the turn guard is finished on paper. Each step takes the unplaced seat
    // with the fewest cards, and ties go to the lower seat index. With counts {5, 0, 2, 2} and
    // seat 1 placed, seat 2 gets the next place, then seat 3, then seat 0.
    if (!sim.over) {
        // Unfinished seats take the remaining places, fewer cards first.
        for (int k = 0; k < kSeats; ++k) {
            int best = -1;
            for (int o = 0; o < kSeats; ++o)
                if (s.places[o] == 0 && (best < 0 || s.count[o] < s.count[best]))
                    best = o;
            if (best >= 0)
                s.places[best] = s.nextPlace++;
        }
    } else {
        // Unplaced seats are ordered starting after the last player and then stably sorted by
        // cards left, so equal counts keep that seating order.
        std::array<int, kSeats> order{};
        int n = 0;
        for (int i = 1; i <= kSeats; ++i) {
            const int o = (sim.lastPlayer + i) & 3;
            if (s.places[o] == 0)
                order[n++] = o;
        }
        std::stable_sort(order.begin(), order.begin() + n, [&](int a, int b) { return s.count[a] < s.count[b]; });
        for (int i = 0; i < n; ++i)
            s.places[order[i]] = s.nextPlace++;
    }
    // Card points are the points each seat took in tricks, and hand points are those left in its
    // hand. scoreRound's finalPoints then moves these between seats.
    m_facts.kind = sim.kind;
    m_facts.caller = sim.caller;
    m_facts.partner = sim.partner;
    m_facts.lone = sim.lone;
    m_facts.team = sim.team;
    m_facts.places = sim.places;
    m_facts.cardPoints = sim.taken;
    for (int s = 0; s < kSeats; ++s) {
        m_facts.handPoints[s] = pointsOf(handOf(sim, s));
        m_facts.bombs[s].clear();
        m_facts.bombs[s].insert(m_facts.bombs[s].end(), m_bombs[s].begin(), m_bombs[s].end());
    }
    ScoringParams params;
    params.stake = 1;
    params.multiplierCap = m_config.multiplierCap;
    params.coins.fill(INT64_MAX / 4);
    return scoreRound(m_facts, params).seats[seat].amount;
}

// Plays every candidate out on the same sampled deals; returns the index of the best.
size_t SearchBot::evaluate(const SeatView& view, int seat, bool calling) {
    // Worlds are the rollout budget divided among the candidates, but at least one. With 200
    // rollouts, 8 candidates get 25 worlds each, while 3 candidates get 66 worlds, or 198 rollouts
    // in all.
    m_totals.assign(m_candidates.size(), 0.0);
    const int worlds = std::max(1, m_config.rollouts / static_cast<int>(m_candidates.size()));
    m_lastRollouts = worlds * static_cast<int>(m_candidates.size());
    for (int w = 0; w < worlds; ++w) {
        sampleWorld(view, m_world);
        // Records the bomb counts right after sampling, so the resize below removes bombs added by
        // the previous candidate's playout.
        std::array<size_t, kSeats> bombCounts{};
        for (int s = 0; s < kSeats; ++s)
            bombCounts[s] = m_bombs[s].size();
        // For plays the teams depend only on the sampled deal, so they are settled once per world.
        // For calls they depend on the candidate, so they are settled in the loop.
        if (!calling)
            settleTeams(view, view.calledRank, view.calledSuit, m_world);
        for (size_t c = 0; c < m_candidates.size(); ++c) {
            m_play = m_world;
            for (int s = 0; s < kSeats; ++s)
                m_bombs[s].resize(bombCounts[s]);
            if (calling) {
                const CallChoice& choice = m_candidates[c].choice;
                // The seats after this one are taken to pass (a roar from them is rare).
                if (choice.choice == kChoiceRoar) {
                    m_play.kind = CallKind::Roar;
                    m_play.lone = seat;
                    m_play.caller = -1;
                } else {
                    m_play.kind = CallKind::Ordinary;
                    m_play.caller = choice.choice == kChoiceCall ? seat : view.caller;
                }
                // Passing when nobody has called leaves nothing to play out, so the candidate's
                // total stays 0.
                if (m_play.kind != CallKind::Roar && m_play.caller < 0)
                    continue;  // no call to play out: counts as even
                const bool calls = choice.choice == kChoiceCall;
                settleTeams(view, calls ? choice.rank : view.calledRank, calls ? choice.suitBit : view.calledSuit,
                            m_play);
                // After a call the round starts fresh: the lone seat leads a roar, and otherwise
                // the caller leads.
                m_play.turn = m_play.kind == CallKind::Roar ? m_play.lone : m_play.caller;
                m_play.last = LastPlay{};
                m_play.lastPlayer = -1;
            } else {
                // Plays a copy, since apply sorts the selection it is given.
                Selection chosen = m_candidates[c].cards;
                apply(m_play, seat, chosen);
            }
            rollout(m_play);
            m_totals[c] += static_cast<double>(amountFor(m_play, seat));
        }
    }
    // Strict comparison gives ties to the lowest index, so the basic bot's choice, put first, wins
    // any tie.
    size_t best = 0;
    for (size_t c = 1; c < m_candidates.size(); ++c)
        if (m_totals[c] > m_totals[best])
            best = c;
    return best;
}

CallChoice SearchBot::chooseCall(const SeatView& view) {
    m_lastRollouts = 0;
    const uint8_t bit = wire::seatBit(view.seat);
    m_candidates.clear();
    // With only a roar offered there is nothing to weigh, and no rollout is played.
    if (view.offer == kOfferRoarOnly)
        return CallChoice{bit, kChoiceRoar, 0, 0};
    Candidate c;
    c.call = true;
    if (view.offer == kOfferCallOrRoar) {
        // The basic choice gets its own generator, seeded from the bot's, so the search's
        // generator moves by exactly one draw.
        Rng basicRng(m_rng());
        CallChoice basic = basicCallChoice(view, basicRng);
        if (basic.choice == kChoiceCall) {
            c.choice = basic;
            m_candidates.push_back(c);
        }
        // Other cards worth calling: the highest and lowest callable card held once, and a card
        // held twice (a hidden call).
        std::array<int, 64> copies{};
        // Counts the non-wild copies of each suit and rank, so that cards held once can be told
        // from cards held twice.
        for (CardCode card : view.hand)
            if (!isWild(card))
                ++copies[suitIndex(card) * 16 + cardRank(card)];
        int high = -1, low = -1, twice = -1;
        for (size_t k = 0; k < view.hand.size(); ++k) {
            const CardCode card = view.hand[k];
            if (isWild(card) || !isCallableRank(cardRank(card)))
                continue;
            const int n = copies[suitIndex(card) * 16 + cardRank(card)];
            // rankAt reads the rank of a card already chosen, by its hand index.
            auto rankAt = [&](int i) { return cardRank(view.hand[static_cast<size_t>(i)]); };
            if (n == 1) {
                if (high < 0 || cardRank(card) > rankAt(high))
                    high = static_cast<int>(k);
                if (low < 0 || cardRank(card) < rankAt(low))
                    low = static_cast<int>(k);
            } else if (n == 2 && (twice < 0 || cardRank(card) > rankAt(twice))) {
                twice = static_cast<int>(k);
            }
        }
        // A card already among the candidates, by rank and suit, is skipped, so the basic choice
        // is not weighed twice.
        for (int k : {high, low, twice}) {
            if (k < 0)
                continue;
            const CardCode card = view.hand[static_cast<size_t>(k)];
            c.choice = CallChoice{bit, kChoiceCall, static_cast<uint8_t>(cardRank(card)),
                                  static_cast<uint8_t>(suitBit(card))};
            const bool known = std::any_of(m_candidates.begin(), m_candidates.end(), [&](const Candidate& o) {
                return o.choice.rank == c.choice.rank && o.choice.suitBit == c.choice.suitBit;
            });
            if (!known)
                m_candidates.push_back(c);
        }
        // Without any call candidate, the automatic call card keeps at least one call in the list.
        if (m_candidates.empty()) {
            const CardCode card = automaticCallCard(view.hand);
            c.choice = CallChoice{bit, kChoiceCall, static_cast<uint8_t>(cardRank(card)),
                                  static_cast<uint8_t>(suitBit(card))};
            m_candidates.push_back(c);
        }
    } else {
        // Without an offer to call, the alternative to a roar is a pass.
        c.choice = CallChoice{bit, kChoicePass, 0, 0};
        m_candidates.push_back(c);
    }
    // A roar is always weighed against the other choices.
    c.choice = CallChoice{bit, kChoiceRoar, 0, 0};
    m_candidates.push_back(c);
    return m_candidates[evaluate(view, view.seat, true)].choice;
}

Selection SearchBot::choosePlay(const SeatView& view) {
    m_lastRollouts = 0;
    m_candidates.clear();
    // Only the first kHandSlots cards are considered, matching the simulated hands.
    const std::span<const CardCode> hand(view.hand.data(), std::min<size_t>(view.hand.size(), kHandSlots));
    thread_local std::vector<int> slots;
    // Adds a found play only if it is a legal play, beats the last play when following, differs
    // from every listed candidate as a set of cards, and fits under kMaxCandidates. The basic and
    // pass candidates are added directly and bypass that limit.
    auto addSlots = [&](const std::vector<int>& found) {
        Candidate c;
        for (int slot : found)
            c.cards.add(hand[static_cast<size_t>(slot)]);
        sortSelection(c.cards.span());
        const PlayType type = ClassifyPlay(view.leading ? kPlayNone : view.last.type, c.cards.span());
        if (type == kPlayNone)
            return;
        if (!view.leading && !BeatsLastPlay(c.cards.span(), type == kPlayUndecided ? kPlayPairRun : type, view.last))
            return;
        for (const Candidate& o : m_candidates)
            if (sameCards(o.cards, c.cards))
                return;
        if (m_candidates.size() < kMaxCandidates)
            m_candidates.push_back(c);
    };

    if (view.leading) {
        Candidate whole;
        for (CardCode card : hand)
            whole.cards.add(card);
        sortSelection(whole.cards.span());
        // A hand that is one legal play is played at once, with no rollouts.
        if (ClassifyPlay(kPlayNone, whole.cards.span()) != kPlayNone)
            return whole.cards;  // the whole hand in one play ends it
        Candidate basic;
        basicLeadInto(hand, basic.cards);
        m_candidates.push_back(basic);
        // The lowest play of each ordinary kind, the smallest bomb, and the highest small group.
        for (auto [type, count] : std::initializer_list<std::pair<PlayType, int>>{
                 {kPlaySingle, 1}, {kPlayPair, 2}, {kPlayTriple, 3}, {kPlayPairRun, 4}, {kPlayTripleRun, 6},
                 {kPlayPairRun, 6}, {kPlayFiveTenKingSpades, 3}}) {
            // Each hint search is aimed at the lowest play of its kind, set up by lowestOf.
            if (hintSearchInto(hand, lowestOf(type, count), slots))
                addSlots(slots);
        }
        std::array<int, 18> n{};
        for (CardCode card : hand)
            if (!isWild(card))
                ++n[cardRank(card)];
        // Scans from kRankTwo downward and takes every non-wild card of the first rank held one to
        // three times. Four or more of a rank are left out as a bomb.
        for (int r = kRankTwo; r >= kRankLowest; --r) {
            if (n[r] > 0 && n[r] < 4) {
                slots.clear();
                for (size_t k = 0; k < hand.size(); ++k)
                    if (!isWild(hand[k]) && cardRank(hand[k]) == r)
                        slots.push_back(static_cast<int>(k));
                addSlots(slots);
                break;
            }
        }
    } else {
        // The basic bot's choice first: among moves of the same value the search keeps to it.
        Candidate basic;
        // The basic bot's follow comes first, and a pass is added beside it unless that follow is
        // already a pass.
        seeTrick(view, m_follow);
        basicFollowInto(m_follow, hand, basic.cards);
        m_candidates.push_back(basic);
        if (basic.cards.count > 0)
            m_candidates.push_back(Candidate{});
        if (hintSearchInto(hand, view.last, slots)) {
            addSlots(slots);
            // Higher plays of the same kind, to take the trick rather than just stay in it.
            for (int step = 0; step < 3; ++step) {
                Selection top;
                for (int slot : slots)
                    top.add(hand[static_cast<size_t>(slot)]);
                sortSelection(top.span());
                const PlayType type = ClassifyPlay(view.last.type, top.span());
                if (type != view.last.type || !hintSearchInto(hand, lastPlayOfSelection(type, top.span()), slots))
                    break;
                addSlots(slots);
            }
            // The smallest bomb is weighed only when the last play is not a bomb already.
            if (!isBombType(view.last.type) && hintSearchInto(hand, lowestOf(kPlayFiveTenKingSpades, 3), slots))
                addSlots(slots);
        }
    }
    // A single candidate is returned with no rollouts.
    if (m_candidates.size() == 1)
        return m_candidates[0].cards;
    return m_candidates[evaluate(view, view.seat, false)].cards;
}

}  // namespace vexal::server
