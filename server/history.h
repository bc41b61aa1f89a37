// The round history: every round a server settles, one JSON line each, in one file per local day
// (docs/history.md). The writer runs on a thread of its own so no table waits for the disk; the
// reader checks every line by playing it through the table's own code, and can rebuild the frames
// any seat was sent during the round.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/command.h"
#include "net/messages/settlement.h"
#include "rules/arrange.h"
#include "server/deck.h"
#include "server/log.h"

namespace vexal::server {

struct RoundSummary;
struct TableConfig;

inline constexpr int kHistoryVersion = 1;

// A seat as it sat down to the round: its coins and score before the settlement.
struct HistorySeat {
    std::string account;
    std::string nickname;
    bool bot = false;
    int64_t coins = 0;
    int64_t score = 0;
};

// A calling choice as the table took it (command 3).
struct HistoryCall {
    int seat = 0;
    uint8_t choice = 0;
    uint8_t rank = 0;     // a call only
    uint8_t suitBit = 0;  // a call only
    std::chrono::milliseconds at{0};  // since the deal
};

// A play or a pass as the table took it, the cards in the order the table laid them out.
struct HistoryPlay {
    int seat = 0;
    bool pass = false;
    PlayType type = kPlayNone;
    std::vector<ArrangedCard> cards;  // empty for a pass
    std::chrono::milliseconds at{0};  // since the deal
};

// A seat that left the round (or whose connection stayed away past the reconnect window): its
// side loses the round.
struct HistoryEscape {
    int seat = 0;
    std::chrono::milliseconds at{0};  // since the deal
};

struct HistoryRound {
    int version = kHistoryVersion;
    std::string day;        // the local date the round was settled, YYYY-MM-DD: the file it is in
    int64_t startedMs = 0;  // the deal, milliseconds since 1970-01-01 UTC
    int table = 0;
    int roundNumber = 0;  // the table's rounds so far, this one included
    uint64_t seed = 0;    // the server's seed
    int64_t stake = 0;
    int64_t wealth = 0;
    int64_t multiplierCap = 0;  // the room's multiplier cap, 0 for none
    int turnSeconds = 15;
    uint32_t resume = 0;  // the round's resume number, as the deal carries it
    int starter = 0;      // the seat that calls first
    std::array<HistorySeat, kSeats> seats;
    std::array<std::vector<CardCode>, kSeats> dealt;  // by absolute seat, as dealt
    std::vector<HistoryCall> calls;
    std::vector<HistoryPlay> plays;
    std::vector<HistoryEscape> escapes;
    std::array<SettlementRecord, kSeats> settlement;  // by absolute seat
};

struct HistoryError {
    int line = 0;  // from 1; 0 for the file as a whole
    std::string what;
};

struct HistoryFile {
    std::vector<HistoryRound> rounds;
    std::vector<HistoryError> errors;
};

// Reads every line; a line that is not a well-formed round, or that does not play through to
// its own settlement, is reported with its number and skipped.
HistoryFile readHistory(std::istream& in);
// A missing or unreadable file is one error, line 0.
HistoryFile readHistoryFile(const std::string& path);
// One JSON line, no newline.
std::string historyLine(const HistoryRound& round);
// Reads one line; on failure returns false and says why in `error`. Checks the form only: see
// replayError for the play.
bool parseHistoryLine(std::string_view line, HistoryRound& round, std::string& error);
// Plays the round through the table's own code: empty when every call and play is taken and the
// settlement comes out as recorded, else what went wrong.
std::string replayError(const HistoryRound& round);

struct TimedFrame {
    std::chrono::milliseconds at{0};  // since the deal
    CommandFrame frame;
};

// Every frame the server sent the client at absolute seat `seat` during the round, from the deal
// (command 1) through the calling, every command 6 play report, to the four settlement frames
// (command 9), with the time each went out. Rebuilt by running the table on the recorded deal and
// actions; the token bytes are 0. A seat that escaped is sent nothing after it went, as a dropped
// connection is not. Empty for a seat out of range or a round that does not play through.
std::vector<TimedFrame> framesForSeat(const HistoryRound& round, int seat);

// The history line of a settled round, from what the table reports; `dealtAt` is the wall-clock
// time of the deal.
HistoryRound historyOf(const RoundSummary& summary, const TableConfig& config,
                       std::chrono::system_clock::time_point dealtAt);

// The file of a day in the history folder: DIR/YYYY-MM-DD.jsonl.
std::string historyFileName(const std::string& dir, const std::string& day);
// YYYY-MM-DD of the local date at `at`.
std::string localDay(std::chrono::system_clock::time_point at);

// Appends rounds to the day's file on a thread of its own. record() only queues; a round that
// finds the queue full (the disk far behind) is dropped and the drop logged, never waited for.
class HistoryWriter {
public:
    HistoryWriter(std::string dir, Logger& log, size_t maxQueued = 100'000);
    ~HistoryWriter();  // writes what is queued, then stops
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    const std::string& dir() const { return m_dir; }
    void record(HistoryRound round);
    // Waits until everything recorded so far is written (tests, shutdown).
    void flush();
    uint64_t written() const;
    uint64_t dropped() const;

private:
    void writeLoop();

    const std::string m_dir;
    Logger& m_log;
    const size_t m_maxQueued;
    mutable std::mutex m_mutex;  // guards what follows
    std::deque<HistoryRound> m_queue;
    uint64_t m_recorded = 0;
    uint64_t m_written = 0;  // handed to the file (or failed and logged)
    uint64_t m_dropped = 0;
    bool m_stopping = false;
    std::condition_variable m_wake;
    std::condition_variable m_caughtUp;
    std::thread m_writer;
};

}  // namespace vexal::server
