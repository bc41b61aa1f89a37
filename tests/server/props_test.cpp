// The prop service at a table, driven through the hall with a fake clock: the bank, buying and
// using props, the card counter's counts against the plays, the chests before the settlement,
// throws, frames that claim too much or make no sense, and the service switched off.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>

#include "fixtures.h"
#include "net/frame.h"
#include "net/messages/chat.h"
#include "net/messages/deal.h"
#include "net/messages/departure.h"
#include "net/messages/login.h"
#include "net/messages/play.h"
#include "net/messages/props.h"
#include "net/messages/seating.h"
#include "net/messages/settlement.h"
#include "server/hall.h"
#include "server/bot.h"
#include "server/props.h"
#include "server/round.h"

namespace vexal::server {
namespace {

using namespace std::chrono_literals;
using testing::RecordingOutbox;

constexpr int64_t kAlice = 1;
constexpr int64_t kBob = 2;

struct PropsFixture : ::testing::Test {
    std::ostringstream logText;
    Logger log{&logText, LogLevel::Debug};
    RecordingOutbox out;
    HallConfig config;
    std::unique_ptr<Hall> hall;
    TimePoint now{};
    uint16_t nextNumber = 100;

    PropsFixture() {
        config.tables = 1;
        config.table.seed = 11;
        config.table.botWait = 0s;
        config.table.botDelay = 0ms;
    }
    void make() { hall = std::make_unique<Hall>(config, out, log); }
    void connect(int64_t conn, const std::string& account) {
        hall->connected(conn, now);
        hall->received(conn, buildLoginFrame(account, "pw").frame.value(), now);
    }
    uint8_t seatBitOf(int64_t conn) { return out.of(conn, Command::Login).back()[kSeatByte]; }
    void ready(int64_t conn) { hall->received(conn, encode(ReadyOrLeave{seatBitOf(conn), true}), now); }
    void advanceTo(TimePoint until) {
        for (auto next = hall->nextWakeup(); next && *next <= until; next = hall->nextWakeup()) {
            now = std::max(now, *next);
            hall->tick(now);
        }
        now = until;
        hall->tick(now);
    }
    // Plays until the table has settled `rounds` rounds; the people's turns are answered by the
    // server when their time is up.
    void playUntilSettled(int rounds) {
        for (int i = 0; i < 5000 && hall->table(0).roundsPlayed() < rounds; ++i)
            advanceTo(now + 5s);
        ASSERT_EQ(hall->table(0).roundsPlayed(), rounds);
    }
    // Plays one round with `conn` at `seat` choosing as a bot would, so that its side wins now and
    // then.
    void playRoundAsABot(int64_t conn, int seat) {
        Rng rng(static_cast<uint64_t>(hall->table(0).roundsPlayed()));
        for (int i = 0; i < 5000 && hall->table(0).roundRunning(); ++i) {
            const Round& r = *hall->table(0).round();
            const bool calling = r.phase() == Phase::Calling;
            if ((calling ? r.callingSeat() : r.turn()) == seat)
                hall->received(conn, calling ? botCallFrame(r, seat, rng) : botPlayFrame(r, seat), now);
            else
                advanceTo(now + 1s);
        }
        ASSERT_FALSE(hall->table(0).roundRunning());
    }
    // Sends a request and returns every prop frame (44, 45, 46, 19 with the marker) it brought.
    std::vector<CommandFrame> ask(int64_t conn, PropRequest r) {
        r.number = ++nextNumber;
        return send(conn, encode(r));
    }
    std::vector<CommandFrame> send(int64_t conn, const CommandFrame& f) {
        const size_t before = out.frames[conn].size();
        hall->received(conn, f, now);
        std::vector<CommandFrame> got;
        for (size_t i = before; i < out.frames[conn].size(); ++i) {
            const CommandFrame& g = out.frames[conn][i];
            const uint8_t c = g[kCommandByte];
            if (c == 44 || c == 45 || c == 46 || isPluginMessage(g))
                got.push_back(g);
        }
        return got;
    }
    AccountRecord account(const std::string& name) { return hall->account(name).value(); }
};

PropRequest deposit(int64_t coins) { return {kPropKindDeposit, 0, 0, 0, coins, 0, 0}; }
PropRequest withdraw(int64_t coins) { return {kPropKindWithdraw, 0, 0, 0, coins, 0, 0}; }
PropRequest buy(uint8_t prop, uint16_t count) { return {kPropKindBuy, 0, prop, count, 0, 0, 0}; }
PropRequest use(uint8_t prop, uint8_t seat) { return {kPropKindUse, 0, prop, 0, 0, seat, 0}; }
PropRequest counter() { return {kPropKindCounter, 0, kPropCardCounter, 0, 0, 0, 0}; }
PropRequest hello() { return {kPropKindHello, 0, 0, 0, 0, 0, 0}; }

int held(const AccountRecord& a, int prop) {
    auto it = a.props.find(prop);
    return it == a.props.end() ? 0 : it->second;
}

TEST_F(PropsFixture, EachRequestIsAnsweredAsTheTableAndTheAccountAllow) {
    config.table.bots = false;
    make();
    connect(kAlice, "alice");
    connect(kBob, "bob");
    // Seated: the plug-in may load (command 20 allows it) and the wallet follows the seating.
    EXPECT_FALSE(decodeSeatInfo(out.of(kAlice, Command::SeatInfo).at(0)).pluginRefused);
    ASSERT_EQ(out.of(kAlice, Command::PluginA).size(), 1u);
    const Wallet first = decodeWallet(out.of(kAlice, Command::PluginA)[0]);
    EXPECT_EQ(first.purse, 100'000);
    EXPECT_EQ(first.bank, 0);
    EXPECT_EQ(first.prices, kPropPrices);

    struct Step {
        const char* name;
        PropRequest request;
        std::optional<PropRefusal> refusal;  // nothing: accepted
        int64_t purse, bank;                 // the account afterwards
        std::array<int, kPropTypes> props;
    };
    const Step betweenRounds[] = {
        {"hello", hello(), std::nullopt, 100'000, 0, {0, 0, 0}},
        {"deposit", deposit(30'000), std::nullopt, 70'000, 30'000, {0, 0, 0}},
        // The purse keeps the stake (100): 69,901 would leave 99.
        {"deposit leaving less than the stake", deposit(69'901), PropRefusal::NotEnoughCoins, 70'000, 30'000, {0, 0, 0}},
        {"deposit the rest but the stake", deposit(69'900), std::nullopt, 100, 99'900, {0, 0, 0}},
        {"withdraw more than the bank", withdraw(99'901), PropRefusal::NotEnoughInBank, 100, 99'900, {0, 0, 0}},
        {"withdraw", withdraw(69'900), std::nullopt, 70'000, 30'000, {0, 0, 0}},
        {"buy flowers", buy(kPropFlower, 3), std::nullopt, 69'400, 30'000, {0, 3, 0}},
        {"buy counters beyond the purse", buy(kPropCardCounter, 35), PropRefusal::NotEnoughCoins, 69'400, 30'000, {0, 3, 0}},
        {"buy a counter", buy(kPropCardCounter, 1), std::nullopt, 67'400, 30'000, {1, 3, 0}},
        {"throw an egg not held", use(kPropEgg, 1), PropRefusal::NoPropLeft, 67'400, 30'000, {1, 3, 0}},
        {"throw at oneself", use(kPropFlower, 0), PropRefusal::Malformed, 67'400, 30'000, {1, 3, 0}},
        {"throw at an empty seat", use(kPropFlower, 3), PropRefusal::Malformed, 67'400, 30'000, {1, 3, 0}},
        {"throw a flower at bob", use(kPropFlower, 1), std::nullopt, 67'400, 30'000, {1, 2, 0}},
        {"counter for the next round", counter(), std::nullopt, 67'400, 30'000, {0, 2, 0}},
        {"a second counter for that round is not taken", counter(), std::nullopt, 67'400, 30'000, {0, 2, 0}},
        {"deposit of nothing", deposit(0), PropRefusal::Malformed, 67'400, 30'000, {0, 2, 0}},
    };
    ASSERT_EQ(seatBitOf(kAlice), 1);
    ASSERT_EQ(seatBitOf(kBob), 2);
    auto run = [&](const Step& step) {
        const size_t coinNotices = out.of(kAlice, Command::OwnCoinChange).size();
        const int64_t purseBefore = account("alice").coins;
        const std::vector<CommandFrame> got = ask(kAlice, step.request);
        ASSERT_FALSE(got.empty()) << step.name;
        const CommandFrame& answer = got.front()[kCommandByte] == 19 ? got.back() : got.front();
        EXPECT_EQ(propRequestNumberOf(answer), nextNumber) << step.name;
        if (step.refusal) {
            ASSERT_EQ(answer[kCommandByte], 45) << step.name;
            const PropRefused r = decodePropRefused(answer);
            EXPECT_EQ(r.refusedKind, step.request.kind) << step.name;
            EXPECT_EQ(r.reason, *step.refusal) << step.name;
            EXPECT_EQ(got.size(), 1u) << step.name;
        } else {
            // A throw goes out to the table before its thrower's wallet.
            const CommandFrame& wallet = got.back();
            ASSERT_EQ(wallet[kCommandByte], 44) << step.name;
            EXPECT_EQ(propRequestNumberOf(wallet), nextNumber) << step.name;
            const Wallet w = decodeWallet(wallet);
            EXPECT_EQ(w.purse, step.purse) << step.name;
            EXPECT_EQ(w.bank, step.bank) << step.name;
            for (int p = 0; p < kPropTypes; ++p)
                EXPECT_EQ(w.counts[p], step.props[p]) << step.name << " prop " << p + 1;
        }
        // The account as the directory keeps it: what goes to the store.
        const AccountRecord a = account("alice");
        EXPECT_EQ(a.coins, step.purse) << step.name;
        EXPECT_EQ(a.bank, step.bank) << step.name;
        for (int p = 0; p < kPropTypes; ++p)
            EXPECT_EQ(held(a, p + 1), step.props[p]) << step.name << " prop " << p + 1;
        // Every table's coin label follows the purse, and only when it moved.
        const int64_t moved = a.coins - purseBefore;
        const auto notices = out.of(kAlice, Command::OwnCoinChange);
        ASSERT_EQ(notices.size(), coinNotices + (moved != 0 ? 1 : 0)) << step.name;
        if (moved != 0) {
            EXPECT_EQ(decodeCoinChange(notices.back()).amount, moved) << step.name;
            const CoinChange other = decodeCoinChange(out.of(kBob, Command::OtherCoinChange).back());
            EXPECT_EQ(other.amount, moved) << step.name;
            EXPECT_EQ(other.account, "alice") << step.name;
        }
    };
    for (const Step& step : betweenRounds)
        run(step);

    // The flower flew at bob's seat: both tables were told, as a plug-in message and not a line.
    for (int64_t conn : {kAlice, kBob}) {
        std::vector<CommandFrame> throws;
        for (const CommandFrame& f : out.of(conn, Command::Chat))
            if (decodePropThrow(f))
                throws.push_back(f);
        ASSERT_EQ(throws.size(), 1u) << conn;
        const PropThrow t = *decodePropThrow(throws[0]);
        EXPECT_EQ(t.prop, kPropFlower);
        EXPECT_EQ(t.from, 0);
        EXPECT_EQ(t.to, 1);
        EXPECT_TRUE(isPluginMessage(throws[0]));
    }

    // During a round the bank is closed; the shop is not.
    connect(3, "carol");
    connect(4, "dave");
    for (int64_t conn : {kAlice, kBob, int64_t{3}, int64_t{4}})
        ready(conn);
    ASSERT_TRUE(hall->table(0).roundRunning());
    const int64_t purse = account("alice").coins;
    ASSERT_EQ(purse, 67'400);
    const Step duringRound[] = {
        {"deposit during the round", deposit(1), PropRefusal::RoundRunning, purse, 30'000, {0, 2, 0}},
        {"withdraw during the round", withdraw(1), PropRefusal::RoundRunning, purse, 30'000, {0, 2, 0}},
        {"buy an egg during the round", buy(kPropEgg, 1), std::nullopt, purse - 200, 30'000, {0, 2, 1}},
    };
    for (const Step& step : duringRound)
        run(step);
}

TEST_F(PropsFixture, FramesThatMakeNoSenseOrClaimTooMuchChangeNothing) {
    config.table.bots = false;
    make();
    connect(kAlice, "alice");
    ASSERT_FALSE(ask(kAlice, buy(kPropFlower, 2)).empty());
    const AccountRecord before = account("alice");
    const size_t walletsBefore = out.of(kAlice, Command::PluginA).size();
    const size_t coinNoticesBefore = out.of(kAlice, Command::OwnCoinChange).size();

    std::vector<CommandFrame> frames;
    // Claims beyond the account.
    for (const PropRequest& r : {deposit(before.coins), deposit(INT64_MAX), withdraw(1), buy(kPropCardCounter, 99),
                                 use(kPropEgg, 0), counter()})
        frames.push_back(encode(r));
    // Frames only the server sends, and anything at all in the plug-in's commands.
    frames.push_back(encode(Wallet{}));
    frames.push_back(encode(PropThrow{kPropFlower, 0, 0}));
    frames.push_back(encode(ChestResults{}));
    std::mt19937 rng(5);
    for (int i = 0; i < 3000; ++i) {
        CommandFrame f{};
        for (uint8_t& b : f)
            b = static_cast<uint8_t>(rng());
        const uint8_t commands[] = {44, 45, 19};
        f[kCommandByte] = commands[i % 3];
        if (i % 3 == 2)
            writeBe32(f, kChatMarkerByte, i % 2 ? kPluginMarkerShort : kPluginMarkerFull);
        // Half of them are requests of a real kind with whatever fields.
        const uint16_t kinds[] = {kPropKindCounter, kPropKindDeposit, kPropKindWithdraw, kPropKindBuy, kPropKindUse};
        if (i % 2)
            writeBe16(f, kPropKindByte, kinds[(i / 2) % 5]);
        frames.push_back(f);
    }
    for (const CommandFrame& f : frames) {
        if (f[kCommandByte] == 46)
            continue;  // not a plug-in frame the client sends; refused as any unknown command
        const std::vector<CommandFrame> got = send(kAlice, f);
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(got[0][kCommandByte], 45);
        ASSERT_EQ(propKindOf(got[0]), kPropKindRefused);
        EXPECT_EQ(decodePropRefused(got[0]).refusedKind, propKindOf(f));
        EXPECT_EQ(propRequestNumberOf(got[0]), propRequestNumberOf(f));
    }
    EXPECT_EQ(account("alice"), before);
    EXPECT_EQ(out.of(kAlice, Command::PluginA).size(), walletsBefore);
    EXPECT_EQ(out.of(kAlice, Command::OwnCoinChange).size(), coinNoticesBefore);

    // Before a seat, nothing is the connection's to ask for: refused as not seated, with the token
    // the frame came with.
    hall->connected(9, now);
    CommandFrame early = encode(hello());
    early[kTokenByte] = 0x12;
    early[kTokenByte + 1] = 0x34;
    hall->received(9, early, now);
    ASSERT_EQ(out.of(9, Command::PluginB).size(), 1u);
    const CommandFrame refused = out.of(9, Command::PluginB)[0];
    EXPECT_EQ(decodePropRefused(refused).reason, PropRefusal::NotSeated);
    EXPECT_EQ(refused[kTokenByte], 0x12);
    EXPECT_EQ(refused[kTokenByte + 1], 0x34);
}

// The counts a holder should see, worked out from what it was told: two decks less its deal less
// every card the others played.
struct CounterCheck {
    std::array<int, kCountedRanks> unseen{};
    void dealt(const std::vector<CardCode>& hand) {
        unseen.fill(8);
        unseen[13] = unseen[14] = 2;
        for (CardCode c : hand)
            --unseen[static_cast<size_t>(cardRank(c) - kRankLowest)];
    }
    void played(const std::vector<CardCode>& cards) {
        for (CardCode c : cards)
            --unseen[static_cast<size_t>(cardRank(c) - kRankLowest)];
    }
    bool matches(const CardCount& count) const {
        for (size_t i = 0; i < unseen.size(); ++i)
            if (count.unseen[i] != unseen[i])
                return false;
        return true;
    }
};

TEST_F(PropsFixture, TheCardCounterCountsWhatItsHolderHasNotSeenAfterEveryPlay) {
    make();
    connect(kAlice, "alice");
    ASSERT_EQ(hall->table(0).seatView(1).bot, true);
    ask(kAlice, buy(kPropCardCounter, 2));
    // Taken between rounds: it runs in the next round, from its deal.
    const std::vector<CommandFrame> taken = ask(kAlice, counter());
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(decodeWallet(taken[0]).counts[0], 1);
    ready(kAlice);
    ASSERT_TRUE(hall->table(0).roundRunning());
    playUntilSettled(1);

    // Walk alice's frames: each report with cards is followed at once by the counts after it.
    const std::vector<CommandFrame>& all = out.frames[kAlice];
    CounterCheck check;
    int counts = 0, plays = 0;
    bool dealt = false, owed = false;
    for (const CommandFrame& f : all) {
        const uint8_t c = f[kCommandByte];
        if (c == commandByte(Command::Deal)) {
            check.dealt(decodeDeal(f).cards);
            dealt = owed = true;
        } else if (c == commandByte(Command::Play)) {
            const PlayReport r = decodePlayReport(f);
            if (r.cards.empty())
                continue;
            ASSERT_FALSE(owed) << "a play came before the counts of the one before it";
            ++plays;
            if (r.seatBit != seatBitOf(kAlice))
                check.played(r.cards);
            owed = true;
        } else if (c == 45 && propKindOf(f) == kPropKindCardCount) {
            ASSERT_TRUE(dealt);
            ASSERT_TRUE(owed) << "counts without a play";
            EXPECT_TRUE(check.matches(decodeCardCount(f))) << "after play " << plays;
            owed = false;
            ++counts;
        }
    }
    EXPECT_FALSE(owed);
    EXPECT_GT(plays, 20);
    EXPECT_EQ(counts, plays + 1);

    // The round used it up: the next round counts nothing until another is taken, and one taken
    // during a round counts at once, answering its request.
    const size_t dealAt = out.frames[kAlice].size();
    ready(kAlice);
    ASSERT_TRUE(hall->table(0).roundRunning());
    advanceTo(now + 15s);
    ASSERT_TRUE(hall->table(0).roundRunning());
    auto countFrames = [&] {
        int n = 0;
        for (const CommandFrame& f : out.of(kAlice, Command::PluginB))
            n += propKindOf(f) == kPropKindCardCount;
        return n;
    };
    EXPECT_EQ(countFrames(), counts);
    const std::vector<CommandFrame> answer = ask(kAlice, counter());
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(decodeWallet(answer[0]).counts[0], 0);
    ASSERT_EQ(propKindOf(answer[1]), kPropKindCardCount);
    EXPECT_EQ(propRequestNumberOf(answer[1]), nextNumber);
    CounterCheck sofar;
    for (size_t i = 0; i < out.frames[kAlice].size(); ++i) {
        const CommandFrame& f = out.frames[kAlice][i];
        if (i < dealAt)
            continue;
        if (f[kCommandByte] == commandByte(Command::Deal))
            sofar.dealt(decodeDeal(f).cards);
        else if (f[kCommandByte] == commandByte(Command::Play) && f[kSeatByte] != seatBitOf(kAlice))
            sofar.played(decodePlayReport(f).cards);
    }
    EXPECT_TRUE(sofar.matches(decodeCardCount(answer[1])));
}

TEST_F(PropsFixture, ChestResultsComeBeforeTheSettlementAndThePrizeIsPaidWithIt) {
    config.table.props.chestOneIn = 1;  // every seat that may win a chest wins one
    make();
    connect(kAlice, "alice");
    ask(kAlice, hello());
    const int aliceSeat = 0;
    ASSERT_EQ(seatBitOf(kAlice), 1);
    int won = 0, lost = 0;
    for (int round = 1; round <= 12 && (won == 0 || lost == 0); ++round) {
        const int64_t coinsBefore = account("alice").coins;
        const size_t from = out.frames[kAlice].size();
        ready(kAlice);
        playRoundAsABot(kAlice, aliceSeat);
        ASSERT_EQ(hall->table(0).roundsPlayed(), round);
        // This round's frames: one chest result, then the four records right behind it.
        std::optional<ChestResults> chests;
        std::optional<SettlementRecord> own;
        int recordsAfterChests = 0;
        for (size_t i = from; i < out.frames[kAlice].size(); ++i) {
            const CommandFrame& f = out.frames[kAlice][i];
            if (f[kCommandByte] == 46) {
                ASSERT_FALSE(chests) << "two chest results in round " << round;
                chests = decodeChestResults(f);
            } else if (f[kCommandByte] == commandByte(Command::RoundEnd)) {
                ASSERT_TRUE(chests) << "a settlement record before the chests in round " << round;
                ++recordsAfterChests;
                const SettlementRecord r = decodeSettlement(f);
                if (r.seatBit == 1)
                    own = r;
            }
        }
        ASSERT_TRUE(chests);
        ASSERT_TRUE(own);
        EXPECT_EQ(recordsAfterChests, 4);
        for (int seat = 1; seat < kSeats; ++seat)
            EXPECT_FALSE(chests->wins[seat]) << "a bot won a chest in round " << round;
        const bool winner = own->finalGain;
        EXPECT_EQ(chests->wins[aliceSeat], winner) << round;
        const int64_t prize = chests->prizes[aliceSeat];
        if (winner) {
            ++won;
            EXPECT_GE(prize, 100);
            EXPECT_LE(prize, 500);
            EXPECT_EQ(prize % 100, 0);
        } else {
            ++lost;
            EXPECT_EQ(prize, 0);
        }
        // The prize is in the account with the round's amount.
        EXPECT_EQ(account("alice").coins, std::max<int64_t>(0, coinsBefore + own->signedFinal()) + prize) << round;
        // And the wallet after the settlement shows it.
        EXPECT_EQ(decodeWallet(out.of(kAlice, Command::PluginA).back()).purse, account("alice").coins);
    }
    EXPECT_GT(won, 0);
    EXPECT_GT(lost, 0);
}

TEST_F(PropsFixture, TheBankAndThePropsStayWithTheAccount) {
    config.table.bots = false;
    make();
    connect(kAlice, "alice");
    ask(kAlice, deposit(40'000));
    ask(kAlice, buy(kPropEgg, 4));
    ask(kAlice, buy(kPropCardCounter, 1));
    // A counter taken for a round its player does not stay for goes back to him.
    ask(kAlice, counter());
    hall->received(kAlice, encode(ReadyOrLeave{seatBitOf(kAlice), false}), now);
    hall->disconnected(kAlice, now);
    ASSERT_FALSE(hall->table(0).seatView(0).occupied);
    connect(3, "alice");
    const Wallet w = decodeWallet(out.of(3, Command::PluginA).at(0));
    EXPECT_EQ(w.purse, 100'000 - 40'000 - 800 - 2000);
    EXPECT_EQ(w.bank, 40'000);
    EXPECT_EQ(w.counts, (std::array<uint16_t, kPropTypes>{1, 0, 4}));
}

TEST_F(PropsFixture, WithThePropsOffThePlugInIsRefusedAndNoChestIsDrawn) {
    config.table.props.on = false;
    config.table.props.chestOneIn = 1;
    make();
    connect(kAlice, "alice");
    EXPECT_TRUE(decodeSeatInfo(out.of(kAlice, Command::SeatInfo).at(0)).pluginRefused);
    EXPECT_TRUE(out.of(kAlice, Command::PluginA).empty());
    for (const PropRequest& r : {hello(), deposit(10), buy(kPropFlower, 1)}) {
        const std::vector<CommandFrame> got = ask(kAlice, r);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(decodePropRefused(got[0]).reason, PropRefusal::PropsOff);
    }
    ready(kAlice);
    playUntilSettled(1);
    EXPECT_EQ(out.of(kAlice, Command::RoundEnd).size(), 4u);
    EXPECT_TRUE(out.of(kAlice, Command::PluginScoreReady).empty());
    EXPECT_TRUE(out.of(kAlice, Command::PluginA).empty());
    EXPECT_EQ(account("alice").bank, 0);
}

// The service alone, over seats the test sets: who may win a chest, and how often.
struct FakeSeats : PropTable {
    std::array<bool, kSeats> human{true, true, false, true};
    std::array<Profile, kSeats> profiles;
    std::vector<std::pair<int, CommandFrame>> sent;
    bool propHuman(int seat) const override { return human[seat]; }
    bool propOccupied(int) const override { return true; }
    const Round* propRound() const override { return nullptr; }
    Profile& propProfile(int seat) override { return profiles[seat]; }
    void propSend(int seat, const CommandFrame& f) override { sent.emplace_back(seat, f); }
    void propBroadcast(const CommandFrame& f) override {
        for (int s = 0; s < kSeats; ++s)
            propSend(s, f);
    }
    void propProfileChanged(int) override {}
};

TEST(PropChests, OnlyAPersonOnTheWinningSideWhosePlugInGreetedAndWhoStayedMayWin) {
    Logger log{nullptr, LogLevel::Silent};
    FakeSeats seats;
    PropConfig config;
    config.chestOneIn = 1;
    PropService service(config, 0, 100, 1, seats, log);
    for (int seat : {0, 2, 3})
        service.receive(seat, encode(hello()));
    Scoring scoring;
    for (int seat = 0; seat < kSeats; ++seat)
        scoring.seats[seat].winner = true;
    // Seat 1 never greeted, seat 2 is a bot, seat 3 left the round.
    ChestResults r = service.drawChests(scoring, seatBit(3));
    EXPECT_EQ(r.wins, (std::array<bool, kSeats>{true, false, false, false}));
    EXPECT_EQ(r.prizes[1] + r.prizes[2] + r.prizes[3], 0);
    scoring.seats[0].winner = false;
    EXPECT_EQ(service.drawChests(scoring, 0).wins, (std::array<bool, kSeats>{false, false, false, true}));

    // The chance and the prizes of the rule: 1 in 3, one to five stakes, each as likely.
    PropConfig rule;
    PropService fair(rule, 0, 100, 7, seats, log);
    fair.receive(0, encode(hello()));
    scoring.seats[0].winner = true;
    std::array<int, 6> byMultiple{};
    int wins = 0;
    const int draws = 6000;
    for (int i = 0; i < draws; ++i) {
        const ChestResults one = fair.drawChests(scoring, 0);
        if (!one.wins[0])
            continue;
        ++wins;
        ASSERT_EQ(one.prizes[0] % 100, 0);
        ASSERT_GE(one.prizes[0], 100);
        ASSERT_LE(one.prizes[0], 500);
        ++byMultiple[static_cast<size_t>(one.prizes[0] / 100)];
    }
    EXPECT_NEAR(wins, draws / 3, draws / 30);
    for (int m = 1; m <= 5; ++m)
        EXPECT_NEAR(byMultiple[m], wins / 5, wins / 10) << m;
}

}  // namespace
}  // namespace vexal::server
