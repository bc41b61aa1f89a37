/*
 * Holds the basic bot: a calling choice from a rough measure of hand strength, and a lead or
 * follow chosen by fixed rules, each turned into the same command frame a client would send.
 * Following runs the hint search, then worthPlaying may hold back a play that doubles the stake.
 * Leading prefers the lowest rank held one to three times. The *Into functions fill a caller's
 * Selection without allocating, and botFollow, botLead and botPlayFrame wrap them. playFrameFor
 * turns a selection into a play frame and falls back to a pass.
 */
#include "server/bot.h"

#include <algorithm>
#include <array>
#include <span>

#include "net/messages/calling.h"
#include "net/messages/wire.h"
#include "rules/hint.h"

namespace vexal::server {

namespace {

struct HandShape {
    int wild = 0;
    int bombs = 0;   // ranks held four or more times
    int twos = 0;
};

HandShape shapeOf(const std::vector<CardCode>& hand) {
    HandShape shape;
    // Indexed by rank. Wild cards are counted apart and belong to no rank.
    std::array<int, 18> count{};
    for (CardCode c : hand) {
        if (isWild(c))
            ++shape.wild;
        else
            ++count[cardRank(c)];
    }
    // Only ranks from kRankLowest through kRankTwo are counted as bombs.
    for (int r = kRankLowest; r <= kRankTwo; ++r)
        if (count[r] >= 4)
            ++shape.bombs;
    shape.twos = count[kRankTwo];
    return shape;
}

// A strong hand: most of the wild cards, or wild cards with several bombs.
bool strongHand(const std::vector<CardCode>& hand) {
    HandShape s = shapeOf(hand);
    // Three wild cards alone make a hand strong, as do two with three bombs, or five bombs with no
    // wild card at all.
    return s.wild >= 3 || (s.wild >= 2 && s.bombs >= 3) || s.bombs >= 5;
}

bool doublesStake(PlayType type) {
    // Relies on the play-type order putting the suited 5-10-K and the bombs after
    // kPlayFiveTenKingMixed.
    return type > kPlayFiveTenKingMixed;
}

}  // namespace

CommandFrame playFrameFor(int seat, std::span<CardCode> selection, PlayType lastType) {
    // Sorted first, because both ClassifyPlay and arrangePlay read the selection in sorted order.
    sortSelection(selection);
    PlayType type = ClassifyPlay(lastType, selection);
    // A selection the classifier cannot settle is sent as a pair run.
    if (type == kPlayUndecided)
        type = kPlayPairRun;
    if (type <= kPlayNone)
        return buildPassFrame(wire::seatBit(seat));
    std::optional<CommandFrame> f = buildPlayFrame(wire::seatBit(seat), type, arrangePlay(type, selection));
    // When no frame can be built for the play, the seat passes instead.
    return f ? *f : buildPassFrame(wire::seatBit(seat));
}

const char* botLevelName(BotLevel level) {
    return level == BotLevel::Strong ? "strong" : "basic";
}

std::optional<BotLevel> botLevelNamed(std::string_view name) {
    if (name == "basic")
        return BotLevel::Basic;
    if (name == "strong")
        return BotLevel::Strong;
    return std::nullopt;
}

CallChoice basicCallChoice(const SeatView& view, Rng& rng) {
    const auto& hand = view.hand;
    // Starts as a pass, which stands on any offer where none of the branches below choose.
    CallChoice choice{wire::seatBit(view.seat), kChoicePass, 0, 0};
    const uint8_t offer = view.offer;
    const bool strong = strongHand(hand);
    if (offer == kOfferCallOrRoar) {
        // Only a strong hand roars here, and then only when the draw comes out 0.
        if (strong && drawBelow(rng, 3) == 0) {
            choice.choice = kChoiceRoar;
        } else {
            // Call the highest callable card held once, so that a partner holds the other copy;
            // a card held twice makes a hidden call, fine for a strong hand.
            CardCode pick = 0;
            for (CardCode c : hand) {
                int rank = cardRank(c);
                if (!isCallableRank(rank))
                    continue;
                // The count includes c itself, so 1 means this copy is the only one held and 2
                // means both copies are.
                auto copies = std::count_if(hand.begin(), hand.end(), [&](CardCode o) {
                    return cardRank(o) == rank && suitBit(o) == suitBit(c);
                });
                if (copies == 2 && !strong)
                    continue;
                // Keeps the highest callable rank, and the first card found when ranks tie.
                if (pick == 0 || rank > cardRank(pick))
                    pick = c;
            }
            // When no held card qualifies, automaticCallCard picks one.
            if (pick == 0)
                pick = automaticCallCard(hand);
            choice.choice = kChoiceCall;
            choice.rank = static_cast<uint8_t>(cardRank(pick));
            choice.suitBit = static_cast<uint8_t>(suitBit(pick));
        }
    } else if (offer == kOfferRoarOnly || (strong && shapeOf(hand).wild == 4 && drawBelow(rng, 2) == 0)) {
        choice.choice = kChoiceRoar;
    }
    return choice;
}

CommandFrame botCallFrame(const SeatView& view, Rng& rng) {
    return encode(basicCallChoice(view, rng));
}

CommandFrame botCallFrame(const Round& round, int seat, Rng& rng) {
    return botCallFrame(seatView(round, seat), rng);
}

void seeTrick(const SeatView& view, FollowView& into) {
    into.seat = view.seat;
    into.last = view.last;
    into.lastPlayer = view.lastPlayer;
    into.trickPoints = view.trickPoints;
    into.cardsLeft = view.cardsLeft;
    into.sides = view.sides;
}

namespace {

FollowView sightOf(const SeatView& view) {
    FollowView v;
    seeTrick(view, v);
    return v;
}

}  // namespace

void basicFollowInto(const FollowView& view, std::span<const CardCode> hand, Selection& out) {
    // Kept between calls, so that following allocates nothing once it has grown.
    thread_local std::vector<int> slots;
    // When the hint finds nothing, `out` is left as it was and the caller reads that as a pass.
    if (!hintSearchInto(hand, view.last, slots))
        return;
    for (int slot : slots)
        out.add(hand[static_cast<size_t>(slot)]);
    sortSelection(out.span());
    // Classified again with the type to beat, so worthPlaying judges the type the play is actually
    // made as.
    const PlayType type = ClassifyPlay(view.last.type, out.span());
    // The cards left in hand after this play. This assumes `out` started empty.
    const int kept = static_cast<int>(hand.size() - out.count);
    if (!worthPlaying(view, type, kept))
        out.count = 0;
}

void basicLeadInto(std::span<const CardCode> hand, Selection& out) {
    for (CardCode c : hand)
        out.add(c);
    sortSelection(out.span());
    // If the whole hand makes one play, it goes out at once.
    if (ClassifyPlay(kPlayNone, out.span()) != kPlayNone)
        return;
    out.count = 0;
    std::array<int, 18> count{};
    for (CardCode c : hand)
        if (!isWild(c))
            ++count[cardRank(c)];
    // The cards of a rank in hand order, as the hand holds them.
    auto take = [&](int rank, size_t most) {
        for (CardCode c : hand)
            if (out.count < most && !isWild(c) && cardRank(c) == rank)
                out.add(c);
    };
    // Takes the lowest rank held one to three times, passing over bomb ranks.
    for (int r = kRankLowest; r <= kRankTwo; ++r)
        if (count[r] > 0 && count[r] < 4)
            return take(r, kHandSlots);
    // Opening with a bomb doubles the stake for a trick anybody could have led cheaply.
    for (int r = kRankLowest; r <= kRankTwo; ++r)
        if (count[r] > 0)
            return take(r, 1);
    // Reached only by a hand of wild cards alone, which leads one of them.
    for (CardCode c : hand)
        if (isWild(c))
            return out.add(c);
}

FollowView followView(const SeatView& view) {
    FollowView v = sightOf(view);
    v.hand = view.hand;
    return v;
}

bool worthPlaying(const FollowView& view, PlayType type, int cardsKept) {
    // Plays up to kPlayTripleRun are ordinary and always go.
    if (type <= kPlayTripleRun)
        return true;
    // A teammate's play wins the trick for the side already.
    if (view.lastPlayer >= 0 && view.sides[view.lastPlayer] == Side::Own)
        return false;
    if (type == kPlayFiveTenKingMixed)
        return true;  // it multiplies nothing
    // A seat counts unless it is known to be a teammate, so a seat whose side is unknown also
    // counts. Seats with 0 cards are already out and are skipped.
    for (int s = 0; s < kSeats; ++s)
        if (view.sides[s] != Side::Own && view.cardsLeft[s] > 0 && view.cardsLeft[s] <= kNearOutCards)
            return true;
    if (cardsKept <= kNearlyDoneCards)
        return true;
    // Points alone are worth one doubling, not a bomb war over the same trick.
    return view.trickPoints >= kRichTrickPoints && !doublesStake(view.last.type);
}

std::vector<CardCode> botFollow(const FollowView& view) {
    Selection selection;
    // The hand is cut to what a Selection can hold.
    basicFollowInto(view, std::span(view.hand).first(std::min(view.hand.size(), selection.cards.size())), selection);
    return selection.vector();
}

std::vector<CardCode> botLead(const std::vector<CardCode>& hand) {
    Selection selection;
    basicLeadInto(std::span(hand).first(std::min(hand.size(), selection.cards.size())), selection);
    return selection.vector();
}

CommandFrame botPlayFrame(const SeatView& view) {
    // Reads at most kHandSlots cards straight from the view's hand, without copying it.
    const std::span<const CardCode> held(view.hand.data(), std::min<size_t>(view.hand.size(), kHandSlots));
    Selection selection;
    if (view.leading) {
        basicLeadInto(held, selection);
        // A lead beats nothing, so it is classified against kPlayNone.
        return playFrameFor(view.seat, selection.span(), kPlayNone);
    }
    basicFollowInto(sightOf(view), held, selection);
    if (selection.count == 0)
        return buildPassFrame(wire::seatBit(view.seat));
    return playFrameFor(view.seat, selection.span(), view.last.type);
}

CommandFrame botPlayFrame(const Round& round, int seat) {
    return botPlayFrame(seatView(round, seat));
}

}  // namespace vexal::server
