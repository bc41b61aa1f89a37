// The strong bot: for each decision it deals the cards it has not seen at random, consistently
// with its seat's view, plays every candidate move out to the end of the round with the basic
// bot's rules at all four seats, and takes the move with the best mean amount for its own seat.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "server/bot.h"
#include "server/deck.h"
#include "server/scoring.h"
#include "server/seatview.h"

namespace vexal::server {

// Rollouts per decision, spread over the candidate moves (each candidate is played out on the same
// sampled deals). A decision with one candidate plays no rollout.
inline constexpr int kDefaultSearchRollouts = 200;

struct SearchConfig {
    int rollouts = kDefaultSearchRollouts;
    int64_t multiplierCap = 0;  // the room's cap on a seat's multiplier (0: none), as settled
};

class SearchBot {
public:
    SearchBot(uint64_t seed, SearchConfig config);

    // The calling choice (the seat's calling turn) or the play (its turn to play), as a client
    // sends it.
    CommandFrame decide(const SeatView& view);
    CallChoice chooseCall(const SeatView& view);
    // The cards to play, in selection order; empty for a pass.
    Selection choosePlay(const SeatView& view);

    // The rollouts played for the last decision (0 when it had a single candidate).
    int lastRollouts() const { return m_lastRollouts; }

    // One simulated round in progress, every hand known: what a rollout plays on.
    struct Sim {
        std::array<std::array<CardCode, kHandSlots>, kSeats> hands{};
        std::array<int, kSeats> count{};
        std::array<int, kSeats> team{};
        std::array<int, kSeats> places{};
        std::array<int, kSeats> taken{};
        CallKind kind = CallKind::Ordinary;
        int caller = -1;
        int partner = -1;
        int lone = -1;
        int nextPlace = 1;
        LastPlay last;
        int lastPlayer = -1;
        int trickPoints = 0;
        int passes = 0;
        int turn = -1;
        bool over = false;
    };

private:
    struct Candidate {
        bool call = false;
        CallChoice choice{};
        Selection cards;  // a play; empty for a pass
    };

    void sampleWorld(const SeatView& view, Sim& sim);
    void settleTeams(const SeatView& view, int calledRank, int calledSuit, Sim& sim) const;
    void apply(Sim& sim, int seat, Selection& selection);
    void rollout(Sim& sim);
    int64_t amountFor(Sim& sim, int seat);
    size_t evaluate(const SeatView& view, int seat, bool calling);

    Rng m_rng;
    SearchConfig m_config;
    int m_lastRollouts = 0;
    // Buffers kept between decisions and rollouts, so that a rollout allocates nothing.
    std::vector<Candidate> m_candidates;
    std::vector<double> m_totals;
    std::array<CardCode, kDeckSize> m_unseen{};
    std::array<std::vector<PlayType>, kSeats> m_bombs;
    RoundFacts m_facts;
    FollowView m_follow;
    Sim m_world;
    Sim m_play;
};

}  // namespace vexal::server
