// The bots' choices: what to call, and what to play. They answer with the same command 3 and
// command 7 frames a client sends, so their moves go through the same checks.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "net/command.h"
#include "server/deck.h"
#include "server/round.h"
#include "server/seatview.h"

namespace vexal::server {

// The bots' levels: basic plays by the fixed rules below; strong searches (server/search.h).
enum class BotLevel { Basic, Strong };
const char* botLevelName(BotLevel level);
// "basic" or "strong"; nothing for any other word.
std::optional<BotLevel> botLevelNamed(std::string_view name);

// The basic calling choice of the seat whose calling turn it is.
CallChoice basicCallChoice(const SeatView& view, Rng& rng);
CommandFrame botCallFrame(const SeatView& view, Rng& rng);
CommandFrame botCallFrame(const Round& round, int seat, Rng& rng);

// What a following seat can see when it decides: its hand, the play to beat and who made it, the
// points lying in the trick, every seat's card count and what it knows of the sides.
struct FollowView {
    int seat = 0;
    std::vector<CardCode> hand;
    LastPlay last;
    int lastPlayer = -1;
    int trickPoints = 0;
    std::array<int, kSeats> cardsLeft{};
    std::array<Side, kSeats> sides{};
};

// Everything a following seat sees but its own hand, written into `into` (whose hand is left as it
// is, so a caller that keeps one view across decisions allocates nothing).
void seeTrick(const SeatView& view, FollowView& into);

// When a following bot spends a play that doubles the stake (a bomb, or a suited 5-10-K): never
// on a play of a known teammate; otherwise only when a seat not known to be a teammate holds at
// most kNearOutCards cards, when the bot keeps at most kNearlyDoneCards cards after the play, or
// when the trick already holds kRichTrickPoints points and the play to beat doubles nothing.
constexpr int kNearOutCards = 3;
constexpr int kNearlyDoneCards = 3;
constexpr int kRichTrickPoints = 30;

FollowView followView(const SeatView& view);

// Whether the play the bot found (its type, and the cards it keeps) is worth playing: ordinary
// plays always are; a mixed 5-10-K, which multiplies nothing, except on a teammate's play; a play
// that doubles the stake as above.
bool worthPlaying(const FollowView& view, PlayType type, int cardsKept);

// The cards a following bot plays, in selection order; empty for a pass. The hint search's
// cheapest play that beats the table, held back when worthPlaying says no.
std::vector<CardCode> botFollow(const FollowView& view);

// The cards a bot leads with, in selection order: the whole hand when it is one play; else all
// cards of the lowest rank held one to three times (a single, pair or triple); a hand of nothing
// but bombs and wild cards breaks its lowest bomb with a single rather than open with it.
std::vector<CardCode> botLead(const std::vector<CardCode>& hand);

// A bot's selection, held without allocating: a hand holds at most its slots.
struct Selection {
    std::array<CardCode, kHandSlots> cards{};
    size_t count = 0;
    void add(CardCode c) {
        if (count < cards.size())
            cards[count++] = c;
    }
    std::span<CardCode> span() { return {cards.data(), count}; }
    std::span<const CardCode> span() const { return {cards.data(), count}; }
    std::vector<CardCode> vector() const { return {cards.begin(), cards.begin() + static_cast<long>(count)}; }
};

// botFollow and botLead into a selection, the hand read where it lies (at most kHandSlots
// cards): what the search's rollouts play, without allocating.
void basicFollowInto(const FollowView& view, std::span<const CardCode> hand, Selection& out);
void basicLeadInto(std::span<const CardCode> hand, Selection& out);

// The frame of a selection (a pass when empty or when it makes no play).
CommandFrame playFrameFor(int seat, std::span<CardCode> selection, PlayType lastType);

// The basic play or pass of the seat whose turn it is: botLead when leading, botFollow otherwise.
CommandFrame botPlayFrame(const SeatView& view);
CommandFrame botPlayFrame(const Round& round, int seat);

}  // namespace vexal::server
