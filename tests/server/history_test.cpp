// The round history: a line per settled round, read back by playing it through the table. The
// strong check is that the frames rebuilt for a seat are, frame for frame and millisecond for
// millisecond, what that seat's connection was sent while the round was played live.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "net/messages/calling.h"
#include "net/messages/login.h"
#include "net/messages/play.h"
#include "net/messages/seating.h"
#include "net/messages/wire.h"
#include "fixtures.h"
#include "wireclient.h"
#include "server/bot.h"
#include "server/hall.h"
#include "server/history.h"
#include "server/options.h"
#include "server/selfplay.h"

namespace vexal::server {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using testing::isRoundFrame;

// An outbox that keeps every frame with the table time it went out at.
class TimedOutbox : public Outbox {
public:
    TimePoint now{};
    std::map<int64_t, std::vector<std::pair<TimePoint, CommandFrame>>> frames;
    void send(int64_t conn, const CommandFrame& f) override { frames[conn].emplace_back(now, f); }
    void close(int64_t) override {}

    // The round frames the connection was sent in its `n`-th round (from 1), from its deal to the
    // fourth settlement record, timed from the deal, token bytes cleared as the rebuilt ones are.
    std::vector<TimedFrame> roundFrames(int64_t conn, int n) const {
        std::vector<TimedFrame> result;
        int deals = 0, records = 0;
        TimePoint dealt{};
        for (const auto& [at, frame] : frames.at(conn)) {
            if (!isRoundFrame(frame))
                continue;
            if (frame[kCommandByte] == commandByte(Command::Deal) && ++deals == n)
                dealt = at;
            if (deals != n)
                continue;
            CommandFrame f = frame;
            f[kTokenByte] = f[kTokenByte + 1] = 0;
            result.push_back(TimedFrame{std::chrono::duration_cast<milliseconds>(at - dealt), f});
            if (f[kCommandByte] == commandByte(Command::RoundEnd) && ++records == kSeats)
                break;
        }
        return result;
    }
};

class HistoryEvents : public TableEvents {
public:
    explicit HistoryEvents(const TableConfig& config) : m_config(config) {}
    std::vector<std::string> lines;
    void seatReleased(int64_t, const Profile&) override {}
    void profileUpdated(const Profile&) override {}
    void roundSettled(const RoundSummary& s) override {
        lines.push_back(historyLine(historyOf(s, m_config, std::chrono::system_clock::time_point{} + 480000h)));
    }

private:
    const TableConfig& m_config;
};

// Two people at seats 0 and 1 (playing as the basic bot would, each after a pause of its own) and
// two bots, with props and chests on so the table sends everything it sends in a real room.
struct LiveTable {
    TableConfig config;
    TimedOutbox out;
    HistoryEvents events{config};
    Logger quiet{nullptr, LogLevel::Silent};
    std::unique_ptr<Table> table;
    Rng rng{5};
    std::set<int> people{0, 1};
    int actions = 0;

    explicit LiveTable(Millis reconnectWindow = 70'000ms) {
        config.reconnectWindow = reconnectWindow;
        config.seed = 21;
        config.botWait = 0ms;
        config.props.chestOneIn = 1;
        table = std::make_unique<Table>(0, config, out, events, quiet);
        Profile ann;
        ann.account = "ann";
        ann.nickname = "安\"妮\\\t";
        ann.coins = 5'000;
        ann.score = 40;
        Profile bob;
        bob.account = "bob";
        bob.nickname = "bob";
        bob.coins = 250;
        EXPECT_EQ(table->seatHuman(10, 0x1234, ann, out.now), 0);
        EXPECT_EQ(table->seatHuman(11, 0xBEEF, bob, out.now), 1);
    }

    void act(int seat, const CommandFrame& f) {
        out.now += milliseconds(700 + 131 * (actions++ % 9));
        table->receive(seat, f, out.now);
    }

    // Plays until `rounds` rounds are settled; `during` may act after every step of the test's.
    void playUntil(size_t rounds, const std::function<void()>& during = {}) {
        for (int guard = 0; guard < 20'000 && events.lines.size() < rounds; ++guard) {
            const Round* r = table->round();
            if (!r) {
                bool readied = false;
                for (int seat : people)
                    if (!table->seatView(seat).ready && table->seatView(seat).occupied) {
                        act(seat, encode(ReadyOrLeave{wire::seatBit(seat), true}));
                        readied = true;
                    }
                if (readied)
                    continue;
            } else if (r->phase() == Phase::Calling && people.count(r->callingSeat())) {
                const int seat = r->callingSeat();
                act(seat, botCallFrame(*r, seat, rng));
                continue;
            } else if (r->phase() == Phase::Playing && people.count(r->turn())) {
                const int seat = r->turn();
                act(seat, botPlayFrame(*r, seat));
                if (during)
                    during();
                continue;
            }
            const std::optional<TimePoint> next = table->nextWakeup();
            ASSERT_TRUE(next);
            out.now = std::max(out.now, *next);
            table->tick(out.now);
        }
        ASSERT_EQ(events.lines.size(), rounds);
    }
};

HistoryRound parsed(const std::string& line) {
    HistoryRound round;
    std::string error;
    EXPECT_TRUE(parseHistoryLine(line, round, error)) << error;
    return round;
}

void expectSameFrames(const std::vector<TimedFrame>& rebuilt, const std::vector<TimedFrame>& live) {
    ASSERT_FALSE(live.empty());
    ASSERT_EQ(rebuilt.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(rebuilt[i].at, live[i].at) << "frame " << i << ", command " << int(live[i].frame[kCommandByte]);
        EXPECT_TRUE(rebuilt[i].frame == live[i].frame) << "frame " << i << ", command "
                                                       << int(live[i].frame[kCommandByte]);
    }
}

TEST(History, TheFramesRebuiltForASeatAreTheOnesItWasSentLive) {
    LiveTable live;
    live.playUntil(2);
    for (int n = 1; n <= 2; ++n) {
        const HistoryRound round = parsed(live.events.lines[n - 1]);
        EXPECT_EQ(replayError(round), "");
        EXPECT_EQ(round.roundNumber, n);
        EXPECT_EQ(round.seats[0].nickname, "安\"妮\\\t");
        EXPECT_TRUE(round.seats[2].bot);
        for (int seat : {0, 1}) {
            SCOPED_TRACE("round " + std::to_string(n) + " seat " + std::to_string(seat));
            expectSameFrames(framesForSeat(round, seat), live.out.roundFrames(10 + seat, n));
        }
    }
}

// A player leaves in the middle of the round, or his connection drops and stays away past the
// reconnect window: a bot plays on for him and his side loses. The history keeps when he went; the
// seat that stayed is shown the round as it was.
TEST(History, ARoundWithAPlayerWhoWentPlaysBackToItsSettlement) {
    struct Case {
        const char* name;
        std::function<void(LiveTable&)> go;
        Millis escapesAfter;  // from going to escaping
    };
    const Case cases[] = {
        {"leaves", [](LiveTable& t) { t.act(1, encode(ReadyOrLeave{wire::seatBit(1), false})); }, 0ms},
        {"drops", [](LiveTable& t) { t.table->connectionLost(1, t.out.now); }, 5'000ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveTable live(5'000ms);
        bool gone = false;
        TimePoint goneAt{};
        live.playUntil(1, [&] {
            if (!gone && live.actions >= 12 && live.table->round()) {
                c.go(live);
                live.people.erase(1);
                gone = true;
                goneAt = live.out.now;
            }
        });
        ASSERT_TRUE(gone);
        const HistoryRound round = parsed(live.events.lines[0]);
        ASSERT_EQ(round.escapes.size(), 1u);
        EXPECT_EQ(round.escapes[0].seat, 1);
        EXPECT_EQ(round.settlement[0].escapedBits, wire::seatBit(1));
        EXPECT_EQ(replayError(round), "");
        expectSameFrames(framesForSeat(round, 0), live.out.roundFrames(10, 1));
        // The seat that went is shown nothing after it escaped.
        const std::vector<TimedFrame> frames = framesForSeat(round, 1);
        ASSERT_FALSE(frames.empty());
        EXPECT_LE(frames.back().at, round.escapes[0].at);
        // Leaving escapes at once; a drop when the window is over, at the table's next tick.
        const auto& sent = live.out.frames.at(10);
        const auto deal = std::find_if(sent.begin(), sent.end(), [](const auto& f) {
            return f.second[kCommandByte] == commandByte(Command::Deal);
        });
        ASSERT_NE(deal, sent.end());
        const TimePoint dealtAt = deal->first;
        const TimePoint escapedAt = dealtAt + round.escapes[0].at;
        EXPECT_GE(escapedAt, goneAt + c.escapesAfter);
        EXPECT_LT(escapedAt, goneAt + c.escapesAfter + 2'000ms);
    }
}

// Bot rounds cover what two people rarely play: roars, hidden calls, bombs, capped amounts.
TEST(History, EverySelfPlayedRoundReadsBackAndWritesTheSameLine) {
    Logger quiet(nullptr, LogLevel::Silent);
    TableConfig config;
    config.seed = 77;
    config.stake = 500;
    config.multiplierCap = 8;
    std::vector<std::string> lines;
    std::set<CallKind> kinds;
    runSelfPlay(60, config, quiet, [&](const RoundSummary& s) {
        kinds.insert(s.facts.kind);
        lines.push_back(historyLine(historyOf(s, config, std::chrono::system_clock::now())));
    });
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_GE(kinds.size(), 2u);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    std::istringstream in(text);
    const HistoryFile file = readHistory(in);
    for (const HistoryError& e : file.errors)
        ADD_FAILURE() << "line " << e.line << ": " << e.what;
    ASSERT_EQ(file.rounds.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(historyLine(file.rounds[i]), lines[i]);
}

// A file with every kind of damage between good lines: each bad line is named by its number and
// why, and every good line around it is still read.
TEST(History, DamagedLinesAreReportedByNumberAndTheRestRead) {
    LiveTable live;
    live.playUntil(1);
    const std::string good = live.events.lines[0];
    const HistoryRound round = parsed(good);
    auto edited = [&](const std::function<void(HistoryRound&)>& edit) {
        HistoryRound r = round;
        edit(r);
        return historyLine(r);
    };
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    // A card of another seat's hand, played by the seat of the first play with cards.
    const auto firstPlay = std::find_if(round.plays.begin(), round.plays.end(), [](const HistoryPlay& p) {
        return !p.pass;
    });
    ASSERT_NE(firstPlay, round.plays.end());
    const size_t played = static_cast<size_t>(firstPlay - round.plays.begin());
    const int other = (firstPlay->seat + 1) % kSeats;

    struct Case {
        const char* name;
        std::string line;
        const char* why;  // part of the error
    };
    const std::vector<Case> cases = {
        {"truncated", good.substr(0, good.size() / 2), "ends"},
        {"not JSON", "{\"v\":1,,}", "expected a name"},
        {"not an object", "[1,2,3]", "not a JSON object"},
        {"another version", replaced("{\"v\":1,", "{\"v\":2,"), "version 2"},
        {"a huge stake", replaced("\"stake\":100,", "\"stake\":123456789012345678901234567890,"), "too large"},
        {"huge coins", replaced("\"coins\":5000,", "\"coins\":9223372036854775807,"), "\"coins\" out of range"},
        {"a fraction", replaced("\"stake\":100,", "\"stake\":100.5,"), "whole number"},
        {"a missing field", replaced("\"starter\":", "\"startr\":"), "\"starter\" missing"},
        {"a hand short of a card", edited([](HistoryRound& r) { r.dealt[0].pop_back(); }), "holds 26 cards"},
        {"a card dealt twice", edited([](HistoryRound& r) { r.dealt[0][0] = r.dealt[1][0]; }), "not one double deck"},
        {"a card of another hand", edited([&](HistoryRound& r) {
             r.plays[played].cards[0].code = r.dealt[other][0];
         }), "not in the hand"},
        {"a play out of turn", edited([&](HistoryRound& r) { r.plays[played].seat = other; }), "not the seat's turn"},
        {"a pass where the seat must lead", edited([&](HistoryRound& r) {
             r.plays[played].cards.clear();
             r.plays[played].type = kPlayNone;
             r.plays[played].pass = true;
         }), "refused"},
        {"a play missing at the end", edited([](HistoryRound& r) { r.plays.pop_back(); }), "not over"},
        {"a call of another seat", edited([](HistoryRound& r) { r.calls[0].seat = (r.calls[0].seat + 1) % 4; }),
         "calling turn"},
        {"another settlement", edited([](HistoryRound& r) { r.settlement[2].finalAmount += 1; }),
         "settlement of seat 2"},
        {"another score before the round", edited([](HistoryRound& r) { r.seats[0].score += 9000; }),
         "does not match"},
        {"time going back", edited([](HistoryRound& r) { r.plays.back().at = 0ms; }), "back in time"},
    };
    std::string text;
    for (const Case& c : cases)
        text += good + "\n" + c.line + "\n";
    text += good;  // the last line without its newline is still a line
    std::istringstream in(text);
    const HistoryFile file = readHistory(in);
    EXPECT_EQ(file.rounds.size(), cases.size() + 1);
    ASSERT_EQ(file.errors.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(file.errors[i].line, static_cast<int>(2 * i + 2));
        EXPECT_NE(file.errors[i].what.find(cases[i].why), std::string::npos) << file.errors[i].what;
    }
}

TEST(History, AMissingFileIsOneErrorOfTheWholeFile) {
    testing::TempDir dir;
    const HistoryFile file = readHistoryFile((dir.path / "2026-12-13.jsonl").string());
    EXPECT_TRUE(file.rounds.empty());
    ASSERT_EQ(file.errors.size(), 1u);
    EXPECT_EQ(file.errors[0].line, 0);
}

TEST(History, TheWriterAppendsEachRoundToTheFileOfItsDay) {
    LiveTable live;
    live.playUntil(2);
    testing::TempDir dir;
    std::ostringstream logText;
    Logger log(&logText, LogLevel::Warn);
    {
        HistoryWriter writer(dir.path.string(), log);
        HistoryRound first = parsed(live.events.lines[0]);
        HistoryRound second = parsed(live.events.lines[1]);
        first.day = "2026-12-12";
        second.day = "2026-12-13";
        writer.record(first);
        writer.record(second);
        writer.flush();
        EXPECT_EQ(writer.written(), 2u);
        writer.record(second);
    }  // the last round is written before the writer goes
    const HistoryFile twelfth = readHistoryFile(historyFileName(dir.path.string(), "2026-12-12"));
    const HistoryFile thirteenth = readHistoryFile(historyFileName(dir.path.string(), "2026-12-13"));
    EXPECT_TRUE(twelfth.errors.empty());
    EXPECT_TRUE(thirteenth.errors.empty());
    ASSERT_EQ(twelfth.rounds.size(), 1u);
    ASSERT_EQ(thirteenth.rounds.size(), 2u);
    EXPECT_EQ(twelfth.rounds[0].roundNumber, 1);
    EXPECT_EQ(thirteenth.rounds[1].roundNumber, 2);
    EXPECT_EQ(logText.str(), "");
}

TEST(History, AFolderThatCannotBeWrittenIsLoggedAndNothingWaits) {
    testing::TempDir dir;
    std::ofstream((dir.path / "file").string()) << "x";
    std::ostringstream logText;
    Logger log(&logText, LogLevel::Warn);
    HistoryWriter writer((dir.path / "file").string(), log);
    HistoryRound round;
    round.day = "2026-12-13";
    writer.record(round);
    writer.flush();
    EXPECT_NE(logText.str().find("history: cannot open"), std::string::npos) << logText.str();
}

// The hall hands each settled round to the writer: one idle player and three bots.
TEST(History, TheHallRecordsEverySettledRound) {
    testing::TempDir dir;
    std::ostringstream logText;
    Logger log(&logText, LogLevel::Warn);
    testing::RecordingOutbox out;
    HallConfig config;
    config.tables = 1;
    config.table.seed = 3;
    config.table.botWait = 0s;
    config.table.botDelay = 0ms;
    config.history = std::make_shared<HistoryWriter>(dir.path.string(), log);
    Hall hall(config, out, log);
    TimePoint now{};
    hall.connected(1, now);
    hall.received(1, buildLoginFrame("alice", "pw").frame.value(), now);
    hall.received(1, encode(ReadyOrLeave{1, true}), now);
    for (int i = 0; i < 2000 && hall.roundsSettled() < 1; ++i) {
        now = std::max(now + 1ms, hall.nextWakeup().value_or(now + 1s));
        hall.tick(now);
    }
    ASSERT_EQ(hall.roundsSettled(), 1);
    config.history->flush();
    const HistoryFile file = readHistoryFile(historyFileName(dir.path.string(), localDay(std::chrono::system_clock::now())));
    for (const HistoryError& e : file.errors)
        ADD_FAILURE() << "line " << e.line << ": " << e.what;
    ASSERT_EQ(file.rounds.size(), 1u);
    EXPECT_EQ(file.rounds[0].seats[0].account, "alice");
    EXPECT_FALSE(file.rounds[0].seats[0].bot);
    EXPECT_TRUE(file.rounds[0].seats[3].bot);
}

// The server process itself, in self-play: a line per round in the folder it was given.
TEST(History, TheServerWithHistoryWritesALinePerRound) {
    testing::TempDir dir;
    const std::string folder = (dir.path / "history").string();
    const std::string command = std::string(VEXAL_BINARY_DIR "/bin/vexal-server --selfplay 5 --seed 8 --log-level silent "
                                            "--history '") + folder + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int lines = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().extension(), ".jsonl");
        const HistoryFile file = readHistoryFile(entry.path().string());
        for (const HistoryError& e : file.errors)
            ADD_FAILURE() << entry.path() << " line " << e.line << ": " << e.what;
        lines += static_cast<int>(file.rounds.size());
    }
    EXPECT_EQ(lines, 5);
}

// The networked server: one client over TCP and three bots. What the history rebuilds for the
// client's seat is what came over the wire, frame for frame.
TEST(History, TheServerRecordsWhatItsClientWasSent) {
    testing::TempDir dir;
    const std::string folder = (dir.path / "history").string();
    std::vector<HistoryRound> rounds;
    testing::Player player;
    player.account = "wire";
    {
        testing::ServerProcess server({"--history", folder, "--tables", "1", "--bot-wait", "0", "--bot-delay-ms", "0",
                                       "--bot-level", "basic", "--video-port", "0", "--seed", "12"});
        testing::login(player, server.port());
        ASSERT_TRUE(testing::pump({&player}, [&] { return player.settlements >= 1; }));
        ASSERT_EQ(server.terminate(), 0) << server.log();
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        HistoryFile file = readHistoryFile(entry.path().string());
        for (const HistoryError& e : file.errors)
            ADD_FAILURE() << "line " << e.line << ": " << e.what;
        rounds.insert(rounds.end(), file.rounds.begin(), file.rounds.end());
    }
    // Rounds the bots played for the client after it was gone follow the first.
    ASSERT_FALSE(rounds.empty());
    EXPECT_EQ(rounds[0].roundNumber, 1);
    const int seat = wire::seatOfBit(player.seatBit);
    EXPECT_EQ(rounds[0].seats[seat].account, "wire");
    std::vector<CommandFrame> sent;
    int records = 0;
    for (size_t i = 0; i < player.received.size() && records < kSeats; ++i) {
        CommandFrame f = player.received[i];
        if (!isRoundFrame(f) || (sent.empty() && f[kCommandByte] != commandByte(Command::Deal)))
            continue;
        f[kTokenByte] = f[kTokenByte + 1] = 0;
        sent.push_back(f);
        records += f[kCommandByte] == commandByte(Command::RoundEnd);
    }
    const std::vector<TimedFrame> rebuilt = framesForSeat(rounds[0], seat);
    ASSERT_EQ(rebuilt.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_TRUE(rebuilt[i].frame == sent[i]) << "frame " << i << ", command " << int(sent[i][kCommandByte]);
}

TEST(History, TheFlagNamesTheFolder) {
    std::string error;
    std::optional<Options> o = parseOptions({"--history", "out/history"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->historyDir, "out/history");
    EXPECT_FALSE(parseOptions({"--history", ""}, error));
    EXPECT_FALSE(parseOptions({"--history"}, error));
}

}  // namespace
}  // namespace vexal::server
