// Whether the frames sent to one seat ever show it another seat's cards before they are played or
// the settlement shows them: the deal must hold the seat's own cards only, a play report the cards
// of the seat that played them. Frames are read with the protocol's own decoders.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "net/command.h"
#include "rules/card.h"
#include "server/deck.h"

namespace vexal::server::testing {

using Hands = std::array<std::vector<CardCode>, kSeats>;

class LeakCheck {
public:
    // Every round the frames may belong to, as dealt (each seat's 27 cards).
    void addRound(const Hands& dealt);

    // The frames sent to `seat`, in the order sent; one seat's frames over several connections
    // (a reconnect) go in one after the other. Every leak found is described in the result.
    std::vector<std::string> check(int seat, const std::vector<CommandFrame>& frames) const;

    size_t rounds() const { return m_rounds.size(); }

private:
    // The round whose hand of `seat` holds every card of `cards`; -1 when none does.
    int roundOf(int seat, const std::vector<CardCode>& cards, int preferred) const;

    std::vector<Hands> m_rounds;
};

}  // namespace vexal::server::testing
