/*
 * Serves the prop plug-in's requests for one table. receive decodes each frame and hands it to the
 * bank, buy, counter or throw handler. Each handler either refuses with a reason and changes
 * nothing, or edits the seat's Profile through PropTable, reports the change for storage and
 * answers with a fresh wallet. Per-seat state (whether the plug-in said hello, and where its card
 * counter stands) lives in m_seats; seated and released reset it. The table drives the round hooks
 * in order: roundStarted, then played after each play, then drawChests once the round is decided,
 * then roundOver after the settlement.
 */
#include "server/props.h"

#include <algorithm>
#include <limits>

#include "net/frame.h"
#include "net/messages/departure.h"
#include "server/round.h"
#include "server/table.h"

namespace vexal::server {

// The chest generator's seed is mixed from the shared seed and the table index, so each table's
// generator starts from its own seed.
PropService::PropService(const PropConfig& config, int table, int64_t stake, uint64_t seed, PropTable& seats,
                         Logger& log)
    : m_config(config), m_index(table), m_stake(stake), m_table(seats), m_log(log),
      m_rng(seed * 7'919 + 0xC4E57 + static_cast<uint64_t>(table)) {}

// Prefix for log lines; table 3, seat 1 gives "table 3 seat 1: ".
std::string PropService::tag(int seat) const {
    return "table " + std::to_string(m_index) + " seat " + std::to_string(seat) + ": ";
}

// Static, because a connection without a seat has no seat state; it echoes the request number and
// kind so the plug-in can match the refusal to its request.
CommandFrame PropService::refusedUnseated(const CommandFrame& frame) {
    return encode(PropRefused{propRequestNumberOf(frame), propKindOf(frame), PropRefusal::NotSeated});
}

void PropService::refuse(int seat, uint16_t kind, uint16_t number, PropRefusal reason) {
    const std::string what = tag(seat) + "refused prop request " + std::to_string(kind) + ": reason " +
                             std::to_string(static_cast<int>(reason));
    // Malformed frames are logged as warnings; ordinary refusals, such as too few coins, are
    // logged only when info logging is on.
    if (reason == PropRefusal::Malformed)
        m_log.warn(what);
    else if (m_log.enabled(LogLevel::Info))
        m_log.info(what);
    // The refusal goes to the requesting seat only, carrying its request number and kind.
    m_table.propSend(seat, encode(PropRefused{number, kind, reason}));
}

void PropService::refuse(int seat, const CommandFrame& frame, PropRefusal reason) {
    refuse(seat, propKindOf(frame), propRequestNumberOf(frame), reason);
}

void PropService::receive(int seat, const CommandFrame& frame) {
    // With props off, every request is refused before decoding, so even a garbled frame gets
    // PropsOff rather than Malformed.
    if (!m_config.on)
        return refuse(seat, frame, PropRefusal::PropsOff);
    // Wallets and throws are the server's to send.
    const std::optional<PropRequest> r = decodePropRequest(frame);
    if (!r)
        return refuse(seat, frame, PropRefusal::Malformed);
    switch (r->kind) {
    case kPropKindHello:
        // Hello marks the seat greeted, which drawChests requires before the seat can win a chest;
        // the answer is just the wallet.
        m_seats[seat].greeted = true;
        return sendWallet(seat, r->number);
    case kPropKindCounter:
        return useCounter(seat, *r);
    case kPropKindDeposit:
    case kPropKindWithdraw:
        return bank(seat, *r);
    case kPropKindBuy:
        return buy(seat, *r);
    case kPropKindUse:
        return throwProp(seat, *r);
    case kPropKindChestOpened:
        // The prize was decided with the round; which chest the player clicked is only noted.
        if (m_log.enabled(LogLevel::Info))
            m_log.info(tag(seat) + "opened chest " + std::to_string(r->chest));
        return;
    // Any kind not listed above is treated as a malformed request.
    default:
        return refuse(seat, frame, PropRefusal::Malformed);
    }
}

// Coins move between the purse and the bank only between rounds, when no stake is at risk; the
// purse keeps the table's stake, or a player could play a round with nothing to lose, or empty
// his purse into the bank to be given a relief.
void PropService::bank(int seat, const PropRequest& r) {
    if (m_table.propRound())
        return refuse(seat, r.kind, r.number, PropRefusal::RoundRunning);
    Profile& p = m_table.propProfile(seat);
    int64_t delta = 0;
    if (r.kind == kPropKindDeposit) {
        // Only coins above the stake may be deposited: with 500 coins and a stake of 200 the limit
        // is 300, and with 150 coins the max(0, ...) makes it 0.
        if (r.coins > std::max<int64_t>(0, p.coins - m_stake))
            return refuse(seat, r.kind, r.number, PropRefusal::NotEnoughCoins);
        // delta is the purse's change, negative for a deposit and positive for a withdrawal. The
        // bank moves by the opposite amount, so purse plus bank stays the same.
        delta = -r.coins;
    } else {
        if (r.coins > p.bank)
            return refuse(seat, r.kind, r.number, PropRefusal::NotEnoughInBank);
        delta = r.coins;
    }
    p.coins += delta;
    p.bank -= delta;
    if (m_log.enabled(LogLevel::Info))
        m_log.info(tag(seat) + p.account + (delta < 0 ? " puts " : " takes ") + std::to_string(r.coins) +
                   (delta < 0 ? " into the bank" : " from the bank"));
    // Order: persist the change, tell every seat about the purse change, then answer the request
    // with the wallet under its number.
    m_table.propProfileChanged(seat);
    announceCoins(seat, delta);
    sendWallet(seat, r.number);
}

// Props are paid from the purse, during a round too; like a deposit, a purchase leaves the stake.
void PropService::buy(int seat, const PropRequest& r) {
    Profile& p = m_table.propProfile(seat);
    auto it = p.props.find(r.prop);
    const int held = it == p.props.end() ? 0 : it->second;
    // The per-prop limit counts what is held plus what is bought: holding 9990 with a limit of
    // 9999, buying 10 is refused.
    if (held + r.count > m_config.mostOfAProp)
        return refuse(seat, r.kind, r.number, PropRefusal::Malformed);
    // For example, a price of 20 and a count of 3 cost 60, which needs at least stake + 60 coins
    // in the purse.
    const int64_t cost = propPrice(r.prop) * r.count;
    if (cost > std::max<int64_t>(0, p.coins - m_stake))
        return refuse(seat, r.kind, r.number, PropRefusal::NotEnoughCoins);
    // The props and coins change only after both checks pass, so a refused purchase leaves the
    // profile untouched.
    p.props[r.prop] = held + r.count;
    p.coins -= cost;
    if (m_log.enabled(LogLevel::Info))
        m_log.info(tag(seat) + p.account + " buys " + std::to_string(r.count) + " of prop " +
                   std::to_string(r.prop) + " for " + std::to_string(cost));
    m_table.propProfileChanged(seat);
    announceCoins(seat, -cost);
    sendWallet(seat, r.number);
}

// A counter runs for one round: this one when a round runs, else the next. A second one for the
// same round is not taken.
void PropService::useCounter(int seat, const PropRequest& r) {
    SeatState& s = m_seats[seat];
    const bool running = m_table.propRound() != nullptr;
    // A card counter is taken from the account only when the seat has none pending or running; a
    // repeated request consumes nothing and only resends the wallet, plus the counts if one runs.
    if (s.counter == Counter::None) {
        Profile& p = m_table.propProfile(seat);
        auto held = p.props.find(kPropCardCounter);
        if (held == p.props.end() || held->second < 1)
            return refuse(seat, r.kind, r.number, PropRefusal::NoPropLeft);
        // An entry that drops to zero is erased, so the map keeps only props actually held.
        if (--held->second == 0)
            p.props.erase(held);
        // Used during a round, the counter counts at once; used between rounds, it waits for
        // roundStarted to promote it.
        s.counter = running ? Counter::ThisRound : Counter::NextRound;
        if (m_log.enabled(LogLevel::Info))
            m_log.info(tag(seat) + p.account + " uses a card counter for " + (running ? "this" : "the next") +
                       " round");
        m_table.propProfileChanged(seat);
    }
    sendWallet(seat, r.number);
    // Only a running counter sends counts here; a pending one gets its first counts from
    // roundStarted.
    if (s.counter == Counter::ThisRound) {
        CardCount count = unseenBy(seat);
        // The counts carry the request number so the plug-in can tie them to its request.
        count.number = r.number;
        m_table.propSend(seat, encode(count));
    }
}

void PropService::throwProp(int seat, const PropRequest& r) {
    // The target must be another seat with someone in it, bots included; a throw at oneself or at
    // an empty seat is refused as malformed.
    if (r.target == seat || !m_table.propOccupied(r.target))
        return refuse(seat, r.kind, r.number, PropRefusal::Malformed);
    Profile& p = m_table.propProfile(seat);
    auto held = p.props.find(r.prop);
    if (held == p.props.end() || held->second < 1)
        return refuse(seat, r.kind, r.number, PropRefusal::NoPropLeft);
    if (--held->second == 0)
        p.props.erase(held);
    m_table.propProfileChanged(seat);
    // Every seat is told of the throw, with the prop, the thrower's seat and the target. No coins
    // move.
    m_table.propBroadcast(encode(PropThrow{r.prop, static_cast<uint8_t>(seat), r.target}));
    sendWallet(seat, r.number);
}

void PropService::announceCoins(int seat, int64_t delta) {
    // A zero change sends nothing.
    if (delta == 0)
        return;
    const std::string& account = m_table.propProfile(seat).account;
    // The seat itself gets the own-change frame without an account name; every other seat gets the
    // other-change frame naming the account.
    m_table.propSend(seat, encodeOwnCoinChange(CoinChange{seatBit(seat), delta, ""}));
    for (int other = 0; other < kSeats; ++other)
        if (other != seat)
            m_table.propSend(other, encodeOtherCoinChange(CoinChange{seatBit(other), delta, account}));
}

void PropService::sendWallet(int seat, uint16_t requestNumber) {
    // Nothing is sent when props are off or no human sits there, since only human seats hold an
    // account.
    if (!m_config.on || !m_table.propHuman(seat))
        return;
    const Profile& p = m_table.propProfile(seat);
    Wallet w;
    w.number = requestNumber;
    w.purse = p.coins;
    w.bank = p.bank;
    // Prop ids 1..kPropTypes fill count slots 0..kPropTypes-1. A prop not held shows 0, and a
    // count above 65535 is clamped to fit the 16-bit field.
    for (int id = 1; id <= kPropTypes; ++id) {
        auto it = p.props.find(id);
        const int held = it == p.props.end() ? 0 : it->second;
        w.counts[static_cast<size_t>(id - 1)] =
            static_cast<uint16_t>(std::clamp(held, 0, int{std::numeric_limits<uint16_t>::max()}));
    }
    m_table.propSend(seat, encode(w));
}

void PropService::seated(int seat) {
    // A fresh SeatState clears the greeting and any counter left by the previous occupant. The
    // wallet goes out unasked, with request number 0.
    m_seats[seat] = SeatState{};
    sendWallet(seat);
}

void PropService::resumed(int seat) {
    sendWallet(seat);
    // Counts are resent only when props are on, the seat's counter runs this round and a round is
    // actually in progress.
    if (m_config.on && m_seats[seat].counter == Counter::ThisRound && m_table.propRound())
        m_table.propSend(seat, encode(unseenBy(seat)));
}

// A counter taken for a round the player no longer plays goes back to his account.
void PropService::released(int seat) {
    // A pending counter was never used, so it goes back to a human's account; a counter already
    // running is spent and is not returned.
    if (m_seats[seat].counter == Counter::NextRound && m_table.propHuman(seat)) {
        ++m_table.propProfile(seat).props[kPropCardCounter];
        m_table.propProfileChanged(seat);
    }
    // Cleared after the refund check, because that check reads the counter.
    m_seats[seat] = SeatState{};
}

void PropService::roundStarted() {
    // Pending counters are promoted first, so that played sends them their first counts for the
    // new deal.
    for (int seat = 0; seat < kSeats; ++seat)
        if (m_seats[seat].counter == Counter::NextRound)
            m_seats[seat].counter = Counter::ThisRound;
    played();
}

void PropService::played() {
    // When off, nothing is counted or sent, even if counters are set.
    if (!m_config.on)
        return;
    for (int seat = 0; seat < kSeats; ++seat)
        if (m_seats[seat].counter == Counter::ThisRound)
            m_table.propSend(seat, encode(unseenBy(seat)));
}

CardCount PropService::unseenBy(int seat) const {
    // Between rounds this returns the default, all-zero count.
    CardCount count;
    const Round* round = m_table.propRound();
    if (!round)
        return count;
    for (int other = 0; other < kSeats; ++other) {
        if (other == seat)
            continue;
        for (CardCode c : round->hand(other)) {
            // Ranks are indexed from kRankLowest; a card of rank kRankLowest + 2 adds to
            // unseen[2]. Ranks outside 0..kCountedRanks-1, such as jokers if their rank falls
            // there, are skipped.
            const int at = cardRank(c) - kRankLowest;
            if (at >= 0 && at < kCountedRanks)
                ++count.unseen[static_cast<size_t>(at)];
        }
    }
    return count;
}

ChestResults PropService::drawChests(const Scoring& scoring, uint8_t escapedBits) {
    ChestResults results;
    if (!m_config.on)
        return results;
    for (int seat = 0; seat < kSeats; ++seat) {
        // Only a winning, human, greeted seat that did not escape the round may win. The generator
        // is drawn from only for such seats.
        const bool mayWin = scoring.seats[seat].winner && m_table.propHuman(seat) && m_seats[seat].greeted &&
                            (escapedBits & seatBit(seat)) == 0;
        // The chance is 1 in chestOneIn, clamped to at least 1, so a setting of 0 or less leaves
        // no chance of missing.
        if (!mayWin || drawBelow(m_rng, static_cast<uint64_t>(std::max(1, m_config.chestOneIn))) != 0)
            continue;
        results.wins[seat] = true;
        const auto multiples = static_cast<uint64_t>(std::max(1, m_config.chestMostStakes));
        // The prize is the stake times 1..chestMostStakes: with a stake of 100 and the default of
        // 5, it is 100, 200, 300, 400 or 500.
        results.prizes[seat] = m_stake * (1 + static_cast<int64_t>(drawBelow(m_rng, multiples)));
    }
    return results;
}

void PropService::roundOver() {
    // Only counters that ran this round end; a pending counter survives until the next
    // roundStarted.
    for (SeatState& s : m_seats)
        if (s.counter == Counter::ThisRound)
            s.counter = Counter::None;
}

}  // namespace vexal::server
