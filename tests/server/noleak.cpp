#include "noleak.h"

#include <algorithm>
#include <set>

#include "net/frame.h"
#include "net/messages/deal.h"
#include "net/messages/play.h"
#include "net/messages/settlement.h"

namespace vexal::server::testing {

namespace {

bool holds(const std::vector<CardCode>& hand, CardCode c) {
    return std::any_of(hand.begin(), hand.end(), [&](CardCode h) { return cardId(h) == cardId(c); });
}

// The seat whose dealt hand holds the card; -1 when nobody's does.
int ownerOf(const Hands& hands, CardCode c) {
    for (int seat = 0; seat < kSeats; ++seat)
        if (holds(hands[static_cast<size_t>(seat)], c))
            return seat;
    return -1;
}

std::string describe(CardCode c) { return "card id " + std::to_string(cardId(c)); }

}  // namespace

void LeakCheck::addRound(const Hands& dealt) { m_rounds.push_back(dealt); }

int LeakCheck::roundOf(int seat, const std::vector<CardCode>& cards, int preferred) const {
    auto fits = [&](int r) {
        const std::vector<CardCode>& hand = m_rounds[static_cast<size_t>(r)][static_cast<size_t>(seat)];
        return std::all_of(cards.begin(), cards.end(), [&](CardCode c) { return holds(hand, c); });
    };
    if (preferred >= 0 && fits(preferred))
        return preferred;
    // The latest round that fits: a resumed hand of a few cards may fit an older round too.
    for (int r = static_cast<int>(m_rounds.size()) - 1; r >= 0; --r)
        if (fits(r))
            return r;
    return -1;
}

std::vector<std::string> LeakCheck::check(int seat, const std::vector<CommandFrame>& frames) const {
    std::vector<std::string> leaks;
    int round = -1;
    bool shown = false;      // the settlement of the round has begun: every hand is shown
    std::set<int> played;    // card ids the seat has seen played this round
    for (size_t i = 0; i < frames.size(); ++i) {
        const CommandFrame& f = frames[i];
        const std::string at = "frame " + std::to_string(i) + " to seat " + std::to_string(seat) + ": ";
        switch (static_cast<Command>(f[kCommandByte])) {
        case Command::Deal: {
            const Deal d = decodeDeal(f);
            if (seatOfBit(d.seatBit) != seat)
                leaks.push_back(at + "the deal of seat " + std::to_string(seatOfBit(d.seatBit)));
            const bool fresh = d.cards.size() == kHandSlots;
            const int r = roundOf(seat, d.cards, fresh ? -1 : round);
            if (r < 0) {
                // Not the seat's own cards in any round: whose are they?
                for (CardCode c : d.cards)
                    for (int rr = static_cast<int>(m_rounds.size()) - 1; rr >= 0; --rr)
                        if (int owner = ownerOf(m_rounds[static_cast<size_t>(rr)], c); owner >= 0 && owner != seat) {
                            leaks.push_back(at + "the deal carries " + describe(c) + " of seat " +
                                            std::to_string(owner));
                            break;
                        }
                if (m_rounds.empty() || d.cards.empty())
                    leaks.push_back(at + "a deal of no known round");
                continue;
            }
            if (r != round || fresh) {
                played.clear();
                shown = false;
            }
            round = r;
            // A resumed hand must be the seat's cards not yet played.
            for (CardCode c : d.cards)
                if (played.count(cardId(c)))
                    leaks.push_back(at + "the resumed hand still holds " + describe(c) + ", played already");
            break;
        }
        case Command::Play: {
            if (round < 0)
                break;
            const PlayReport r = decodePlayReport(f);
            const int player = seatOfBit(r.seatBit);
            const Hands& hands = m_rounds[static_cast<size_t>(round)];
            for (CardCode c : r.cards) {
                const int owner = ownerOf(hands, c);
                if (owner != player && !shown)
                    leaks.push_back(at + "a play of seat " + std::to_string(player) + " names " + describe(c) +
                                    " of seat " + std::to_string(owner));
                played.insert(cardId(c));
            }
            break;
        }
        case Command::RoundEnd: {
            if (round < 0)
                break;
            // The records show what every seat still held: that is what they are for. They must
            // show it truly, though: nothing played, nothing of another seat.
            const SettlementRecord rec = decodeSettlement(f);
            const int about = seatOfBit(rec.seatBit);
            const Hands& hands = m_rounds[static_cast<size_t>(round)];
            for (CardCode c : rec.heldCards)
                if (ownerOf(hands, c) != about || played.count(cardId(c)))
                    leaks.push_back(at + "the record of seat " + std::to_string(about) + " shows " + describe(c) +
                                    (played.count(cardId(c)) ? ", played already" : ", not its card"));
            shown = true;
            break;
        }
        default:
            break;
        }
    }
    return leaks;
}

}  // namespace vexal::server::testing
