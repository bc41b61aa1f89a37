/*
 * Runs bot-only rounds on one table, gathers statistics from each settlement, and prints them.
 * runSelfPlay sets the config so bots act at once, wires a NullOutbox and a Collector into a
 * Table, and drives the table. It ticks the table and jumps the clock to the table's next wakeup
 * until enough rounds have settled. Collector::roundSettled fills every total, including a
 * rescoring of each round under several multiplier caps and per-level nets at mixed tables. The
 * print functions only read the totals, and printTotals ends by calling printStakes and
 * printTournament.
 */
#include "server/selfplay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <ostream>

namespace vexal::server {

namespace {

// Drops every frame and every close, as no client is connected to the self-play table.
class NullOutbox : public Outbox {
public:
    void send(int64_t, const CommandFrame&) override {}
    void close(int64_t) override {}
};

// Of the table's events, only roundSettled does work: it adds the round to the shared totals and
// then hands it to the optional callback.
class Collector : public TableEvents {
public:
    // Keeps references to the totals, the config and the callback, so all three must outlive the
    // collector, as runSelfPlay's locals and parameters do.
    Collector(SelfPlayTotals& totals, const TableConfig& config,
              const std::function<void(const RoundSummary&)>& onRound)
        : m_totals(totals), m_config(config), m_stake(config.stake), m_onRound(onRound) {}

    void seatReleased(int64_t, const Profile&) override {}
    void profileUpdated(const Profile&) override {}
    void roundSettled(const RoundSummary& s) override {
        ++m_totals.rounds;
        switch (s.facts.kind) {
        case CallKind::Ordinary: ++m_totals.ordinary; break;
        case CallKind::Hidden: ++m_totals.hidden; break;
        case CallKind::Roar: ++m_totals.roars; break;
        case CallKind::None: break;
        }
        // A round counts as ku when either of the two ku flags is set.
        if (s.scoring.ku || s.scoring.kuChuai)
            ++m_totals.ku;
        // The largest calling factor of any seat goes into the stake multiplier recorded below.
        int callingFactor = 1;
        bool broke = false;
        for (int seat = 0; seat < kSeats; ++seat) {
            m_totals.amounts[seat] += s.scoring.seats[seat].amount;
            m_totals.wins[seat] += s.scoring.seats[seat].winner ? 1 : 0;
            m_totals.bombPlays += static_cast<int64_t>(s.facts.bombs[seat].size());
            callingFactor = std::max(callingFactor, s.scoring.seats[seat].callingFactor);
            // The round counts as broke when any seat ends with fewer coins than the stake.
            broke = broke || s.coinsAfter[seat] < m_stake;
        }
        // Keeps the largest absolute amount of any seat, e.g. amounts +30, -10, -10, -10 give 30.
        int64_t moved = 0;
        std::array<int64_t, 2> net{};
        std::array<bool, 2> present{};
        for (int seat = 0; seat < kSeats; ++seat) {
            moved = std::max(moved, std::abs(s.scoring.seats[seat].amount));
            // Each seat's amount goes to the net of the level it played at in this round (index 0
            // basic, 1 strong), so with swapping the same seat may feed different levels in
            // different rounds.
            const int level = static_cast<int>(botLevelInRound(m_config, seat, s.roundNumber - 1));
            net[level] += s.scoring.seats[seat].amount;
            present[level] = true;
            ++m_totals.seatRounds[level];
            m_totals.seatWins[level] += s.scoring.seats[seat].winner ? 1 : 0;
        }
        m_totals.moved.add(moved);
        ScoringParams params;
        params.stake = m_config.stake;
        params.wealth = m_config.wealth;
        // Rebuilds the coins before settlement by taking the amount off the coins after, e.g. 500
        // after and +40 won give 460, so the rescoring starts from the same coins as the real
        // scoring.
        for (int seat = 0; seat < kSeats; ++seat)
            params.coins[seat] = s.coinsAfter[seat] - s.scoring.seats[seat].amount;
        // Scores the same facts again under each cap in kCapsWeighed and keeps only the largest
        // absolute seat amount per cap.
        for (size_t k = 0; k < SelfPlayTotals::kCapsWeighed.size(); ++k) {
            params.multiplierCap = SelfPlayTotals::kCapsWeighed[k];
            const Scoring rescored = scoreRound(s.facts, params);
            int64_t most = 0;
            for (const SeatScore& sc : rescored.seats)
                most = std::max(most, std::abs(sc.amount));
            m_totals.movedUnderCap[k].add(most);
        }
        m_totals.cappedRounds += s.scoring.multiplierCapped ? 1 : 0;
        // Nets are recorded only in rounds where both levels sat at the table, and then for both
        // levels, so levelNet[0] and levelNet[1] always have the same length.
        if (present[0] && present[1]) {
            for (int level = 0; level < 2; ++level) {
                m_totals.levelNet[level].push_back(net[level]);
                m_totals.levelWon[level] += net[level] > 0 ? 1 : 0;
            }
            // A round counts as even when the basic level's seats together net 0.
            m_totals.evenRounds += net[0] == 0 ? 1 : 0;
        }
        m_totals.bombFactors.add(s.scoring.bombFactor);
        // The stake multiplier is bomb factor × ku factor × the largest calling factor, e.g. 4 × 2
        // × 3 = 24.
        m_totals.stakeFactors.add(s.scoring.bombFactor * s.scoring.kuFactor * callingFactor);
        m_totals.brokeRounds += broke ? 1 : 0;
        // The callback runs last, after this round is in the totals.
        if (m_onRound)
            m_onRound(s);
    }

private:
    SelfPlayTotals& m_totals;
    const TableConfig& m_config;
    int64_t m_stake;
    const std::function<void(const RoundSummary&)>& m_onRound;
};

// Short names of the call kinds for printRound's line.
const char* kindName(CallKind k) {
    switch (k) {
    case CallKind::Ordinary: return "call";
    case CallKind::Hidden: return "hidden-call";
    case CallKind::Roar: return "roar";
    case CallKind::None: break;
    }
    return "none";
}

}  // namespace

// Weights each value by its count, e.g. {2:3, 4:1} gives (6 + 4) / 4 = 2.5; 0 when empty.
double MultiplierTally::mean() const {
    double sum = 0;
    int64_t n = 0;
    for (auto [value, count] : counts) {
        sum += static_cast<double>(value) * count;
        n += count;
    }
    return n > 0 ? sum / static_cast<double>(n) : 0.0;
}

// Walks the values in ascending order and returns the first whose running count reaches share ×
// total, e.g. counts {1:5, 2:3, 8:2} at 0.9 need 9 of 10, which is first reached at 8.
int64_t MultiplierTally::quantile(double share) const {
    int64_t n = 0;
    for (auto [value, count] : counts)
        n += count;
    int64_t seen = 0;
    for (auto [value, count] : counts) {
        seen += count;
        if (static_cast<double>(seen) >= share * static_cast<double>(n))
            return value;
    }
    // Reached only when counts is empty or share is above 1.
    return 0;
}

SelfPlayTotals runSelfPlay(int rounds, TableConfig config, Logger& log,
                           const std::function<void(const RoundSummary&)>& onRound) {
    // No waits or delays and bots kept alone, so the table acts at each wakeup without real time
    // passing; broke bots start again so play can go on.
    config.bots = true;
    config.botWait = Millis(0);
    config.botDelay = Millis(0);
    config.keepBotsAlone = true;
    // The table itself stops after the requested number of rounds.
    config.maxRounds = rounds;
    config.brokeBotsStartAgain = true;
    SelfPlayTotals totals;
    totals.startCoins = config.startCoins;
    totals.multiplierCap = config.multiplierCap;
    totals.levels = config.botLevels;
    totals.swapLevels = config.swapLevels;
    // Each decision's time goes to its level's list; the lambda holds a reference to totals, which
    // outlives the table.
    config.onBotDecision = [&totals](int, BotLevel level, std::chrono::nanoseconds took) {
        totals.decisionNanos[static_cast<size_t>(level)].push_back(took.count());
    };
    NullOutbox out;
    Collector events(totals, config, onRound);
    Table table(0, config, out, events, log);
    // The clock starts at a default time point and only moves to the table's next wakeup, so
    // simulated waiting costs nothing.
    TimePoint now{};
    table.fillWithBots(now);
    while (totals.rounds < rounds) {
        table.tick(now);
        // Checked again after the tick, so no wakeup is waited for once the last round has
        // settled.
        if (totals.rounds >= rounds)
            break;
        std::optional<TimePoint> next = table.nextWakeup();
        // No wakeup means nothing is pending; the loop stops, and the totals hold fewer rounds
        // than asked.
        if (!next) {
            log.error("self-play: the table has nothing left to do");
            break;
        }
        // Taking the max keeps the clock from going back when a wakeup is already due.
        now = std::max(now, *next);
    }
    return totals;
}

void printRound(std::ostream& out, const RoundSummary& s) {
    out << "round " << s.roundNumber << ": " << kindName(s.facts.kind);
    // An ordinary call prints caller+partner; other kinds print the lone seat when there is one.
    if (s.facts.kind == CallKind::Ordinary)
        out << " " << s.facts.caller << "+" << s.facts.partner;
    else if (s.facts.lone >= 0)
        out << " " << s.facts.lone;
    out << " | places";
    for (int p : s.facts.places) out << ' ' << p;
    out << " | card points";
    for (int p : s.facts.cardPoints) out << ' ' << p;
    out << " | final points";
    for (const SeatScore& sc : s.scoring.seats) out << ' ' << sc.finalPoints;
    out << " | bombs x" << s.scoring.bombFactor << " | amounts";
    for (const SeatScore& sc : s.scoring.seats) out << ' ' << sc.amount;
    out << '\n';
}

namespace {

double percent(int64_t part, int64_t whole) {
    return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// Takes the values by copy so nth_element may reorder them. The index is share × size clamped to
// the last, e.g. 10 values at 0.99 give index 9, and share 1.0 gives the largest.
int64_t nth(std::vector<int64_t> values, double share) {
    if (values.empty())
        return 0;
    const size_t k = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(k), values.end());
    return values[k];
}

}  // namespace

void printStakes(std::ostream& out, const SelfPlayTotals& t) {
    // Every coin figure is also shown as a percentage of the start coins, which is 0 when start
    // coins are 0.
    out << std::fixed << std::setprecision(2) << "coins moved by the seat that moved most: median "
        << t.moved.quantile(0.5) << " (" << percent(t.moved.quantile(0.5), t.startCoins)
        << "% of the start coins), 99th percentile " << t.moved.quantile(0.99) << " ("
        << percent(t.moved.quantile(0.99), t.startCoins) << "%), largest " << t.moved.largest() << " ("
        << percent(t.moved.largest(), t.startCoins) << "%)\n";
    for (size_t k = 0; k < SelfPlayTotals::kCapsWeighed.size(); ++k) {
        const MultiplierTally& m = t.movedUnderCap[k];
        out << "  at a multiplier cap of " << SelfPlayTotals::kCapsWeighed[k] << ": median "
            << percent(m.quantile(0.5), t.startCoins) << "%, 99th percentile " << percent(m.quantile(0.99), t.startCoins)
            << "% of the start coins\n";
    }
    out << "stake multiplier 99th percentile " << t.stakeFactors.quantile(0.99) << "; multiplier cap ";
    // A cap of 0 or less is printed as none.
    if (t.multiplierCap > 0)
        out << t.multiplierCap << ", bit in " << t.cappedRounds << " rounds (" << std::setprecision(1)
            << percent(t.cappedRounds, t.rounds) << "%)\n";
    else
        out << "none\n";
    // Restores the default float format, since fixed was set on the caller's stream.
    out << std::defaultfloat;
}

void printTournament(std::ostream& out, const SelfPlayTotals& t) {
    auto printTimes = [&](BotLevel level) {
        const std::vector<int64_t>& ns = t.decisionNanos[static_cast<size_t>(level)];
        out << "decision time " << botLevelName(level) << ": p50 " << std::fixed << std::setprecision(3)
            << static_cast<double>(nth(ns, 0.5)) / 1e6 << " ms, p99 " << static_cast<double>(nth(ns, 0.99)) / 1e6
            << " ms, largest " << static_cast<double>(nth(ns, 1.0)) / 1e6 << " ms over " << ns.size()
            << " decisions\n" << std::defaultfloat;
    };
    // Mixed means at least one round had both levels at the table.
    const bool mixed = !t.levelNet[0].empty();
    if (!mixed) {
        // Without mixed rounds, only the decision times are printed, for each level that made any
        // decision.
        for (BotLevel level : {BotLevel::Basic, BotLevel::Strong})
            if (!t.decisionNanos[static_cast<size_t>(level)].empty())
                printTimes(level);
        return;
    }
    out << "pairing strong vs basic, seats";
    for (int s = 0; s < kSeats; ++s)
        out << (s == 0 ? " " : ",") << botLevelName(t.levels[s]);
    out << (t.swapLevels ? ", the levels swapping seats every other round" : "") << '\n';
    // levelNet[1] has the same length as levelNet[0], which is not empty here, so n is at least 1.
    const size_t n = t.levelNet[1].size();
    out << "rounds won: strong " << t.levelWon[1] << " (" << std::fixed << std::setprecision(1)
        << percent(t.levelWon[1], static_cast<int64_t>(n)) << "%), basic " << t.levelWon[0] << " ("
        << percent(t.levelWon[0], static_cast<int64_t>(n)) << "%), even " << t.evenRounds << " of " << n
        << " (a round is a level's when its seats together come out ahead)\n";
    out << "seat-rounds won: strong " << t.seatWins[1] << " of " << t.seatRounds[1] << " ("
        << percent(t.seatWins[1], t.seatRounds[1]) << "%), basic " << t.seatWins[0] << " of " << t.seatRounds[0]
        << " (" << percent(t.seatWins[0], t.seatRounds[0]) << "%)\n";
    for (int level : {1, 0}) {
        const std::vector<int64_t>& v = t.levelNet[static_cast<size_t>(level)];
        double mean = 0, sq = 0;
        for (int64_t a : v)
            mean += static_cast<double>(a);
        mean /= static_cast<double>(n);
        for (int64_t a : v)
            sq += (static_cast<double>(a) - mean) * (static_cast<double>(a) - mean);
        // Half-width of a 95 % normal interval, 1.96 × sample deviation / √n, e.g. n 100 and
        // sample variance 400 give 1.96 × 20 / 10 = 3.92; 0 with a single round.
        const double half = n > 1 ? 1.96 * std::sqrt(sq / static_cast<double>(n - 1) / static_cast<double>(n)) : 0.0;
        out << "mean amount per round, " << botLevelName(static_cast<BotLevel>(level)) << " seats together: "
            << std::showpos << mean << " coins (95% interval " << mean - half << " .. " << mean + half << ")"
            << std::noshowpos << '\n';
    }
    out << std::defaultfloat;
    const double perRound = t.rounds > 0 ? static_cast<double>(t.bombPlays) / t.rounds : 0.0;
    out << "bombs and suited 5-10-Ks per round " << std::fixed << std::setprecision(2) << perRound
        << std::defaultfloat << "; stake multiplier median " << t.stakeFactors.quantile(0.5)
        << ", 90th percentile " << t.stakeFactors.quantile(0.9) << '\n';
    printTimes(BotLevel::Strong);
    printTimes(BotLevel::Basic);
}

void printTotals(std::ostream& out, const SelfPlayTotals& t) {
    out << "rounds " << t.rounds << " (calls " << t.ordinary << ", hidden calls " << t.hidden << ", roars "
        << t.roars << ", 枯 " << t.ku << ")\nwins";
    for (int w : t.wins) out << ' ' << w;
    out << "\namounts";
    for (int64_t a : t.amounts) out << ' ' << a;
    out << '\n';
    auto tally = [&](const char* name, const MultiplierTally& m) {
        out << name << ": mean " << std::fixed << std::setprecision(1) << m.mean() << std::defaultfloat
            << ", median " << m.quantile(0.5) << ", 90th percentile " << m.quantile(0.9) << ", largest "
            << m.largest() << '\n';
    };
    tally("bomb multiplier", t.bombFactors);
    tally("stake multiplier", t.stakeFactors);
    const double perRound = t.rounds > 0 ? static_cast<double>(t.bombPlays) / t.rounds : 0.0;
    // Both shares fall back to 0 when no round was played.
    const double brokeShare = t.rounds > 0 ? 100.0 * t.brokeRounds / t.rounds : 0.0;
    out << "bombs and suited 5-10-Ks per round " << std::fixed << std::setprecision(2) << perRound
        << "\nrounds ending with a seat broke " << t.brokeRounds << " (" << std::setprecision(1) << brokeShare
        << "%)" << std::defaultfloat << '\n';
    printStakes(out, t);
    printTournament(out, t);
}

}  // namespace vexal::server
