/*
 * Turns the server's command-line arguments into an Options value. parseOptions walks the
 * arguments left to right: `--no-props` stands alone, the four bot flags go to parseBotFlag, and
 * every other flag must appear in kFlags and be followed by a value. Text-valued flags are stored
 * as given, and the rest must be whole numbers within a per-flag range. Parsing stops at the first
 * bad argument, leaving a message in `error` and returning nothing.
 */
#include "server/options.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <thread>

namespace vexal::server {

const char* const kUsage =
    "usage: vexal-server [--port N] [--tables N] [--bot-wait SECONDS|off] [--turn-seconds N]\n"
    "                    [--seed N] [--log-level silent|error|warn|info|debug] [--stake N]\n"
    "                    [--wealth N] [--start-coins N] [--reconnect-seconds N] [--bot-delay-ms N]\n"
    "                    [--silence-seconds N] [--accounts FILE]\n"
    "                    [--store FILE.db|postgresql://...] [--relief-floor N]\n"
    "                    [--reliefs-per-day N] [--threads N] [--selfplay ROUNDS] [--no-props]\n"
    "                    [--chest-odds N (a chest one time in N; 1: every time)]\n"
    "                    [--video-port N (0: no video relay)]\n"
    "                    [--bot-level basic|strong] [--seats LEVEL,LEVEL,LEVEL,LEVEL]\n"
    "                    [--rollouts N] [--multiplier-cap N (0: none)]\n"
    "                    [--history DIR (a JSON line per round, a file per day)]\n";

int defaultThreads() {
    // hardware_concurrency() returns 0 when the count is unknown, so that case falls back to a
    // single loop.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

namespace {

// Succeeds only when the whole text is one decimal integer that fits int64_t. Leading spaces, a
// '+' sign, trailing characters or an empty text all fail.
bool toInt(const std::string& text, int64_t& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// The bots' flags: their level, the levels per seat in self-play, the strong bot's rollouts per
// decision and the room's multiplier cap. False when the flag is none of them.
bool parseBotFlag(const std::string& flag, const std::string& text, Options& o, std::string& error) {
    // Once a flag is recognised this returns true even when the value is bad. The caller then
    // finds `error` set and stops.
    TableConfig& t = o.hall.table;
    if (flag == "--bot-level") {
        std::optional<BotLevel> level = botLevelNamed(text);
        if (!level)
            error = "--bot-level takes basic or strong, not \"" + text + "\"";
        else
            t.botLevels.fill(*level);
        return true;
    }
    if (flag == "--seats") {
        std::array<BotLevel, kSeats> levels{};
        size_t from = 0;
        int seat = 0;
        // Each pass reads one level. `from` moves past the comma, or to text.size() + 1 once the
        // last level has been read, which ends the loop.
        for (; seat < kSeats && from <= text.size(); ++seat) {
            size_t comma = text.find(',', from);
            std::optional<BotLevel> level = botLevelNamed(text.substr(from, comma - from));
            // Each of the first three levels must be followed by a comma and the fourth must not.
            // With five levels, seat 3 still finds a comma and breaks. With three, seat 2 finds
            // none and breaks.
            if (!level || (seat < kSeats - 1) == (comma == std::string::npos))
                break;
            levels[static_cast<size_t>(seat)] = *level;
            from = comma == std::string::npos ? text.size() + 1 : comma + 1;
        }
        // "basic,strong,basic,strong" ends with seat == 4 and from == size + 1. An early break
        // leaves seat below 4, which reports the error.
        if (seat != kSeats || from != text.size() + 1) {
            error = "--seats takes four levels (basic or strong) separated by commas";
        } else {
            t.botLevels = levels;
            // Per-seat levels imply swapping, so `--seats` always turns swapLevels on along with
            // the levels.
            t.swapLevels = true;
            o.seatsGiven = true;
        }
        return true;
    }
    int64_t v = 0;
    if (flag == "--rollouts") {
        if (!toInt(text, v) || v < 1 || v > 1'000'000)
            error = "--rollouts must lie in 1..1000000";
        else
            t.searchRollouts = static_cast<int>(v);
        return true;
    }
    if (flag == "--multiplier-cap") {
        if (!toInt(text, v) || v < 0 || v > 1'000'000'000)
            error = "--multiplier-cap must lie in 0..1000000000";
        else
            t.multiplierCap = v;
        return true;
    }
    return false;
}

}  // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    // The flags that take a value and are handled below. The bot flags are absent because
    // parseBotFlag claims them first.
    static const std::string kFlags[] = {"--port", "--tables", "--bot-wait", "--turn-seconds", "--seed",
                                         "--log-level", "--stake", "--wealth", "--start-coins",
                                         "--reconnect-seconds", "--bot-delay-ms", "--silence-seconds",
                                         "--accounts", "--store", "--history", "--relief-floor", "--reliefs-per-day",
                                         "--threads", "--selfplay", "--video-port", "--chest-odds"};
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // The only flag that takes no value.
        if (flag == "--no-props") {
            o.hall.table.props.on = false;
            continue;
        }
        // Bot flags are tried only when a value follows. A bot flag given as the last argument
        // falls through to the kFlags check and is reported as an unknown flag.
        if (i + 1 < args.size() && parseBotFlag(flag, args[i + 1], o, error)) {
            if (!error.empty())
                return std::nullopt;
            ++i;
            continue;
        }
        if (std::find(std::begin(kFlags), std::end(kFlags), flag) == std::end(kFlags)) {
            error = "unknown flag " + flag;
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = flag + " needs a value";
            return std::nullopt;
        }
        // Consumes the value, so the loop's own ++i moves to the next flag.
        const std::string& text = args[++i];
        if (flag == "--log-level") {
            if (!parseLogLevel(text, o.logLevel)) {
                error = "unknown log level " + text;
                return std::nullopt;
            }
            continue;
        }
        if (flag == "--accounts") {
            if (text.empty()) {
                error = "--accounts needs a file name";
                return std::nullopt;
            }
            o.hall.accountsFile = text;
            continue;
        }
        if (flag == "--history") {
            if (text.empty()) {
                error = "--history needs a folder";
                return std::nullopt;
            }
            o.historyDir = text;
            continue;
        }
        if (flag == "--store") {
            if (text.empty()) {
                error = "--store needs an SQLite file or a postgresql:// URI";
                return std::nullopt;
            }
            o.hall.store = text;
            continue;
        }
        int64_t v = 0;
        // "off" is accepted only for --bot-wait. It is checked before the number parse, which
        // would reject it.
        if (flag == "--bot-wait" && text == "off") {
            o.hall.table.bots = false;
            continue;
        }
        // Every flag left at this point takes a whole number.
        if (!toInt(text, v)) {
            error = flag + " takes a whole number, not \"" + text + "\"";
            return std::nullopt;
        }
        // On failure this also fills in the message, e.g. "--port must lie in 0..65535".
        auto inRange = [&](int64_t lo, int64_t hi) {
            if (v >= lo && v <= hi)
                return true;
            error = flag + " must lie in " + std::to_string(lo) + ".." + std::to_string(hi);
            return false;
        };
        if (flag == "--port") {
            if (!inRange(0, 65535)) return std::nullopt;
            o.port = static_cast<uint16_t>(v);
        } else if (flag == "--tables") {
            if (!inRange(1, kMaxTables)) return std::nullopt;
            o.hall.tables = static_cast<int>(v);
        } else if (flag == "--bot-wait") {
            // A negative wait also turns the bots off, without any range check.
            if (v < 0) {
                o.hall.table.bots = false;
            } else {
                if (!inRange(0, 86400)) return std::nullopt;
                // Seconds become milliseconds: the largest wait, 86400, gives 86,400,000 ms.
                o.hall.table.botWait = Millis(v * 1000);
            }
        } else if (flag == "--turn-seconds") {
            // The client reads 2 or less as 15, and one byte carries it.
            if (!inRange(3, 255)) return std::nullopt;
            o.hall.table.turnSeconds = static_cast<int>(v);
        } else if (flag == "--seed") {
            // Any int64 is accepted, and negative seeds wrap: -1 becomes 2^64 - 1.
            o.hall.table.seed = static_cast<uint64_t>(v);
            o.seedGiven = true;
        } else if (flag == "--stake") {
            if (!inRange(1, 1'000'000'000)) return std::nullopt;
            o.hall.table.stake = v;
        } else if (flag == "--wealth") {
            if (!inRange(0, 1000)) return std::nullopt;
            o.hall.table.wealth = v;
        } else if (flag == "--start-coins") {
            if (!inRange(0, 1'000'000'000'000)) return std::nullopt;
            o.hall.table.startCoins = v;
        } else if (flag == "--reconnect-seconds") {
            if (!inRange(1, 86400)) return std::nullopt;
            o.hall.table.reconnectWindow = Millis(v * 1000);
        } else if (flag == "--bot-delay-ms") {
            if (!inRange(0, 60'000)) return std::nullopt;
            o.hall.table.botDelay = Millis(v);
        } else if (flag == "--silence-seconds") {
            if (!inRange(1, 86400)) return std::nullopt;
            o.hall.silenceLimit = Millis(v * 1000);
        } else if (flag == "--relief-floor") {
            if (!inRange(0, 1'000'000'000'000)) return std::nullopt;
            o.hall.table.reliefFloor = v;
        } else if (flag == "--reliefs-per-day") {
            if (!inRange(0, 1000)) return std::nullopt;
            o.hall.table.reliefsPerDay = static_cast<int>(v);
        } else if (flag == "--threads") {
            if (!inRange(1, 256)) return std::nullopt;
            o.threads = static_cast<int>(v);
        } else if (flag == "--video-port") {
            if (!inRange(0, 65535)) return std::nullopt;
            o.videoPort = static_cast<uint16_t>(v);
        } else if (flag == "--chest-odds") {
            if (!inRange(1, 1'000'000)) return std::nullopt;
            o.hall.table.props.chestOneIn = static_cast<int>(v);
        } else if (flag == "--selfplay") {
            if (!inRange(1, 100'000'000)) return std::nullopt;
            o.selfPlayRounds = static_cast<int>(v);
        } else {
            error = "unknown flag " + flag;
            return std::nullopt;
        }
    }
    // A flag given twice keeps its last value, because each occurrence overwrites the field.
    return o;
}

}  // namespace vexal::server
