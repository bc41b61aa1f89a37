/*
 * Turns each settled round into one JSON line and back, and checks every line it reads by playing
 * the round again. historyLine writes the line with the put helpers; parseHistoryLine runs
 * JsonParser into a Json tree, then readRound moves it into a HistoryRound, with Fields checking
 * the kind and range of every value. replay seats four profiles at a table of its own, deals the
 * recorded hands and feeds it the recorded calls, plays and escapes at their times. The line is
 * accepted only when the table's settlement equals the recorded one, and readHistory reports each
 * failing line by its number. HistoryWriter queues rounds from the halls and appends them on a
 * thread of its own, one file per day, and flush waits until everything recorded so far is
 * written.
 */
#include "server/history.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <istream>
#include <limits>
#include <optional>
#include <sstream>

#include "net/messages/calling.h"
#include "net/messages/play.h"
#include "net/messages/wire.h"
#include "server/table.h"

namespace vexal::server {

namespace {

using std::chrono::milliseconds;

// ---------------------------------------------------------------------------------------------
// The JSON the history needs: objects, arrays, strings, integers, true/false/null. No fractions:
// nothing in a round is one.

struct Json {
    // One node type serves every kind of value; only the fields that belong to `kind` mean
    // anything, and the others stay at their defaults.
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    // A number is kept as a sign and a magnitude, so the whole unsigned 64-bit range (a seed) and
    // negative values both fit; "-0" gives negative with magnitude 0.
    bool negative = false;
    uint64_t magnitude = 0;
    std::string text;
    std::vector<Json> items;  // an array's, or an object's values
    std::vector<std::string> keys;  // an object's names, one per value

    // Searches the names in order and returns the first match, or null when the name is absent or
    // the node is not an object (its keys are then empty). The parser refuses a name used twice,
    // so the first match is the only one.
    const Json* member(std::string_view key) const {
        for (size_t i = 0; i < keys.size() && i < items.size(); ++i)
            if (keys[i] == key)
                return &items[i];
        return nullptr;
    }
};

// The line itself is parsed at depth 0 and each array or object adds one, so values nested down to
// depth 8 are accepted and a ninth level fails. A play's card pair is a number at depth 5.
constexpr int kMostDepth = 8;

class JsonParser {
public:
    // Keeps only a view, so the text must outlive the parser.
    explicit JsonParser(std::string_view text) : m_text(text) {}

    // The whole text must be exactly one value, with nothing but whitespace before or after it. On
    // failure, `error` gets the message together with its column, or says that the line ended
    // early.
    bool parse(Json& out, std::string& error) {
        skipSpace();
        if (!value(out, 0))
            return fail(error);
        skipSpace();
        if (m_pos != m_text.size()) {
            m_error = "unexpected text after the round";
            return fail(error);
        }
        return true;
    }

private:
    // Worked example: the message "expected , or ] in an array" set at position 12 becomes "... at
    // column 13". When the position is at the end of the text, a missing closing quote becomes
    // "the line ends early (the line ends inside a string)".
    bool fail(std::string& error) {
        if (m_pos >= m_text.size()) {
            // Cut off: what was missing, when it says more than that the line ended.
            error = m_error.empty() || m_error == "the line ends early" ? std::string("the line ends early")
                                                                          : "the line ends early (" + m_error + ")";
            return false;
        }
        error = m_error + " at column " + std::to_string(m_pos + 1);
        return false;
    }
    // Records the message and returns false, so a failing step can `return err(...)`. Every caller
    // passes false straight up, so the first error stops the parse.
    bool err(const char* what) {
        m_error = what;
        return false;
    }
    // Skips only the four whitespace characters that JSON allows.
    void skipSpace() {
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' || m_text[m_pos] == '\n'))
            ++m_pos;
    }
    // substr stops at the end of the text, so a cut-off "tru" fails as not a value instead of
    // reading past the end.
    bool literal(std::string_view word) {
        if (m_text.substr(m_pos, word.size()) != word)
            return err("not a JSON value");
        m_pos += word.size();
        return true;
    }

    // Chooses the kind from the first character. `out` is meaningful only when this returns true;
    // on failure its kind may already be set.
    bool value(Json& out, int depth) {
        if (depth > kMostDepth)
            return err("nested too deep");
        if (m_pos >= m_text.size())
            return err("the line ends early");
        const char c = m_text[m_pos];
        switch (c) {
        case '{':
            return object(out, depth);
        case '[':
            return array(out, depth);
        case '"':
            out.kind = Json::Kind::String;
            return string(out.text);
        case 't':
            out.kind = Json::Kind::Bool;
            out.boolean = true;
            return literal("true");
        case 'f':
            out.kind = Json::Kind::Bool;
            out.boolean = false;
            return literal("false");
        case 'n':
            out.kind = Json::Kind::Null;
            return literal("null");
        default:
            if (c == '-' || (c >= '0' && c <= '9'))
                return number(out);
            return err("not a JSON value");
        }
    }

    // Accepts the integer part of JSON numbers only: an optional minus, digits, no leading zero,
    // no fraction and no exponent.
    bool number(Json& out) {
        out.kind = Json::Kind::Number;
        // The minus sign is consumed before `start`, so `start` marks the first digit and a lone
        // "-" reaches the no-digits check.
        if (m_text[m_pos] == '-') {
            out.negative = true;
            ++m_pos;
        }
        const size_t start = m_pos;
        uint64_t v = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            const auto digit = static_cast<uint64_t>(m_text[m_pos] - '0');
            // Overflow guard: for "18446744073709551616", v is 1844674407370955161 before the last
            // digit, and (max - 6) / 10 is 1844674407370955160, so it fails; with a last digit of
            // 5 the limit is ...161, and the value is accepted as exactly the uint64 maximum.
            if (v > (std::numeric_limits<uint64_t>::max() - digit) / 10)
                return err("number too large");
            v = v * 10 + digit;
            ++m_pos;
        }
        if (m_pos == start)
            return err("a minus sign without digits");
        // "007" fails here, while "0" on its own passes.
        if (m_pos - start > 1 && m_text[start] == '0')
            return err("a number with a leading zero");
        // Only the character right after the digits is checked: "1.5" fails here, but "12x" fails
        // later in the caller, as a missing separator.
        if (m_pos < m_text.size() && (m_text[m_pos] == '.' || m_text[m_pos] == 'e' || m_text[m_pos] == 'E'))
            return err("not a whole number");
        out.magnitude = v;
        return true;
    }

    // Reads exactly four hex digits in either case, so "00e9" gives 0xE9. Digits are consumed even
    // when one of them is bad.
    bool hex4(uint32_t& out) {
        if (m_text.size() - m_pos < 4)
            return err("the line ends inside an escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = m_text[m_pos++];
            out <<= 4;
            if (h >= '0' && h <= '9')
                out |= static_cast<uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                out |= static_cast<uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                out |= static_cast<uint32_t>(h - 'A' + 10);
            else
                return err("a bad \\u escape");
        }
        return true;
    }

    // Standard UTF-8 encoding by range. For example, 0xE9 becomes 0xC3 0xA9: 0xE9 >> 6 = 3, which
    // goes into the 0xC0 lead byte, and 0xE9 & 0x3F = 0x29 goes into 0x80. Callers pass at most
    // 0x10FFFF.
    static void appendUtf8(std::string& s, uint32_t cp) {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Starts on the opening quote and leaves the position just after the closing quote. Bytes of
    // 0x20 and above are copied as they are, so UTF-8 passes through unchanged, while control
    // bytes must come as escapes.
    bool string(std::string& out) {
        ++m_pos;  // the opening quote
        for (;;) {
            if (m_pos >= m_text.size())
                return err("the line ends inside a string");
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return err("a control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return err("the line ends inside an escape");
            const char e = m_text[m_pos++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t cp = 0;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp < 0xDC00) {
                    uint32_t low = 0;
                    if (m_text.substr(m_pos, 2) != "\\u")
                        return err("half a surrogate pair");
                    m_pos += 2;
                    if (!hex4(low))
                        return false;
                    if (low < 0xDC00 || low >= 0xE000)
                        return err("half a surrogate pair");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    return err("half a surrogate pair");
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                return err("a bad escape in a string");
            }
        }
    }

    // Starts on '[' and handles "[]" first. Each item is added before it is parsed, so a failing
    // item leaves a partly filled array. A trailing comma, as in "[1,]", fails in value() as not a
    // JSON value.
    bool array(Json& out, int depth) {
        out.kind = Json::Kind::Array;
        ++m_pos;
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == ']') {
            ++m_pos;
            return true;
        }
        for (;;) {
            out.items.emplace_back();
            if (!value(out.items.back(), depth + 1))
                return false;
            skipSpace();
            if (m_pos >= m_text.size())
                return err("the line ends inside an array");
            const char c = m_text[m_pos++];
            if (c == ']')
                return true;
            if (c != ',')
                return err("expected , or ] in an array");
            skipSpace();
        }
    }

    // Names and values are pushed in pairs, the name just before its value is parsed, so keys and
    // items stay the same length. "{}" is handled first, and a trailing comma fails because '}' is
    // not a name.
    bool object(Json& out, int depth) {
        out.kind = Json::Kind::Object;
        ++m_pos;
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == '}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            if (m_pos >= m_text.size())
                return err("the line ends inside an object");
            if (m_text[m_pos] != '"')
                return err("expected a name in an object");
            std::string key;
            if (!string(key))
                return false;
            // Refusing a repeated name keeps member() unambiguous for Fields.
            if (out.member(key))
                return err("a name twice in one object");
            skipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] != ':')
                return err("expected : after a name");
            ++m_pos;
            skipSpace();
            out.keys.push_back(std::move(key));
            out.items.emplace_back();
            if (!value(out.items.back(), depth + 1))
                return false;
            skipSpace();
            if (m_pos >= m_text.size())
                return err("the line ends inside an object");
            const char c = m_text[m_pos++];
            if (c == '}')
                return true;
            if (c != ',')
                return err("expected , or } in an object");
            skipSpace();
        }
    }

    // m_pos is the index of the next unread byte; m_error holds the message of the last err().
    std::string_view m_text;
    size_t m_pos = 0;
    std::string m_error;
};

// ---------------------------------------------------------------------------------------------
// Writing.

void putString(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char* const kHex = "0123456789abcdef";
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

// Puts a comma unless the last character opens an object or array, so callers never track the
// first member. It needs `out` to be non-empty, which holds because every caller has already
// written '{'.
void putKey(std::string& out, std::string_view key) {
    if (out.back() != '{' && out.back() != '[')
        out += ',';
    putString(out, key);
    out += ':';
}

// std::to_string gives plain decimal, with a '-' for negatives and no leading zeros, which is
// exactly what number() accepts, including a full 64-bit seed.
template <typename T>
void putNumber(std::string& out, std::string_view key, T value) {
    putKey(out, key);
    out += std::to_string(value);
}

void putBool(std::string& out, std::string_view key, bool value) {
    putKey(out, key);
    out += value ? "true" : "false";
}

// Writes the card codes as a flat array of numbers, the form Fields::cards reads back.
void putCards(std::string& out, std::string_view key, const std::vector<CardCode>& cards) {
    putKey(out, key);
    out += '[';
    for (size_t i = 0; i < cards.size(); ++i) {
        if (i > 0)
            out += ',';
        out += std::to_string(cards[i]);
    }
    out += ']';
}

// Writes the settlement record under the same names that readRecord asks for; the reader looks
// fields up by name, so their order here does not matter.
void putRecord(std::string& out, const SettlementRecord& r) {
    out += '{';
    putNumber(out, "seatBit", r.seatBit);
    putNumber(out, "stake", r.stake);
    putNumber(out, "coinUnit", r.coinUnit);
    putCards(out, "held", r.heldCards);
    putNumber(out, "place", r.place);
    putBool(out, "subtotalGain", r.subtotalGain);
    putNumber(out, "subtotal", r.subtotal);
    putBool(out, "finalGain", r.finalGain);
    putNumber(out, "finalAmount", r.finalAmount);
    putNumber(out, "level", r.level);
    putBool(out, "roared", r.roared);
    putNumber(out, "callerBit", r.callerBit);
    putNumber(out, "partnerBit", r.partnerBit);
    putNumber(out, "cardPoints", r.cardPoints);
    putNumber(out, "finalPoints", r.finalPoints);
    putNumber(out, "percentage", r.percentage);
    putBool(out, "capped", r.capped);
    putNumber(out, "escapedBits", r.escapedBits);
    out += '}';
}

// ---------------------------------------------------------------------------------------------
// Reading a round out of its JSON. Every field is checked for its kind and range; a line is never
// trusted for a size or an index.

class Fields {
public:
    // Checks the members of one object against a shared error string. `where` prefixes every
    // message. Once the string is non-empty, every later read does nothing, so a caller can make a
    // run of reads and test ok() once. `error` must be empty at the start, and `object` must
    // outlive this.
    Fields(const Json& object, std::string where, std::string& error)
        : m_object(object), m_where(std::move(where)), m_error(error) {}

    // Reads the shared string, so an error written to it directly by the caller also stops later
    // reads.
    bool ok() const { return m_error.empty(); }

    // A missing name or the wrong kind yields a message such as `seat 1: "coins" missing`, and
    // null.
    const Json* get(std::string_view key, Json::Kind kind) {
        if (!ok())
            return nullptr;
        const Json* v = m_object.member(key);
        if (!v) {
            fail(key, "missing");
            return nullptr;
        }
        if (v->kind != kind) {
            fail(key, "of the wrong kind");
            return nullptr;
        }
        return v;
    }

    template <typename T>
    void integer(std::string_view key, T& out, int64_t lo, int64_t hi) {
        const Json* v = get(key, Json::Kind::Number);
        if (!v)
            return;
        if (!inRange(*v, lo, hi))
            return fail(key, "out of range");
        // inRange has already bounded the magnitude by the int64 maximum, so negating it is
        // defined.
        out = static_cast<T>(v->negative ? -static_cast<int64_t>(v->magnitude) : static_cast<int64_t>(v->magnitude));
    }

    // Takes the full unsigned range; a negative value fails, except "-0", which reads as 0.
    void unsigned64(std::string_view key, uint64_t& out) {
        const Json* v = get(key, Json::Kind::Number);
        if (!v)
            return;
        if (v->negative && v->magnitude != 0)
            return fail(key, "out of range");
        out = v->magnitude;
    }

    void boolean(std::string_view key, bool& out) {
        if (const Json* v = get(key, Json::Kind::Bool))
            out = v->boolean;
    }

    // The limit counts bytes, not characters.
    void text(std::string_view key, std::string& out, size_t most) {
        const Json* v = get(key, Json::Kind::String);
        if (!v)
            return;
        if (v->text.size() > most)
            return fail(key, "too long");
        out = v->text;
    }

    // The count is checked before anything is converted, and `out` is cleared only once the kind
    // and the count have passed. Each item must be a number that fits in 32 bits.
    void cards(std::string_view key, std::vector<CardCode>& out, size_t most) {
        const Json* v = get(key, Json::Kind::Array);
        if (!v)
            return;
        if (v->items.size() > most)
            return fail(key, "holds too many cards");
        out.clear();
        for (const Json& item : v->items) {
            if (item.kind != Json::Kind::Number || !inRange(item, std::numeric_limits<int32_t>::min(),
                                                            std::numeric_limits<int32_t>::max()))
                return fail(key, "holds something that is not a card code");
            out.push_back(static_cast<CardCode>(item.negative ? -static_cast<int64_t>(item.magnitude)
                                                              : static_cast<int64_t>(item.magnitude)));
        }
    }

    // Only the first failure is kept, so the message names the field that stopped the reading.
    void fail(std::string_view key, std::string_view why) {
        if (ok())
            m_error = m_where + "\"" + std::string(key) + "\" " + std::string(why);
    }

    // A magnitude above the int64 maximum fails before it is converted, so -2^63 is refused as
    // well.
    static bool inRange(const Json& v, int64_t lo, int64_t hi) {
        if (v.magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return false;
        const int64_t value = v.negative ? -static_cast<int64_t>(v.magnitude) : static_cast<int64_t>(v.magnitude);
        return value >= lo && value <= hi;
    }

private:
    const Json& m_object;
    std::string m_where;
    std::string& m_error;
};

// Far beyond any real account, and small enough that four of them and a settlement add up exactly.
constexpr int64_t kMostCoins = 1'000'000'000'000'000;
constexpr int64_t kMostScore = 1'000'000'000'000;
// 31,536,000,000 ms, the bound on every action's "ms" offset into the round.
constexpr int64_t kMostMillis = 24LL * 3600 * 1000 * 365;  // a year: no round is longer
// The byte limit on account names and nicknames.
constexpr size_t kMostText = 256;
constexpr size_t kMostActions = 2000;  // 108 cards and three passes a play is well below this

// Reads one seat's profile; `where` is a prefix such as "seat 0: ", and the first failing field
// ends the read.
bool readSeat(const Json& j, HistorySeat& seat, const std::string& where, std::string& error) {
    if (j.kind != Json::Kind::Object) {
        error = where + "is not an object";
        return false;
    }
    Fields f(j, where, error);
    f.text("account", seat.account, kMostText);
    f.text("nickname", seat.nickname, kMostText);
    f.boolean("bot", seat.bot);
    f.integer("coins", seat.coins, 0, kMostCoins);
    f.integer("score", seat.score, -kMostScore, kMostScore);
    return f.ok();
}

// Reads each field under the same name putRecord writes. The one-byte fields are held to 0..255,
// the points to 0..65535 and the stake to the 32-bit unsigned range.
bool readRecord(const Json& j, SettlementRecord& r, const std::string& where, std::string& error) {
    if (j.kind != Json::Kind::Object) {
        error = where + "is not an object";
        return false;
    }
    Fields f(j, where, error);
    f.integer("seatBit", r.seatBit, 0, 255);
    f.integer("stake", r.stake, 0, std::numeric_limits<uint32_t>::max());
    f.integer("coinUnit", r.coinUnit, 0, 255);
    f.cards("held", r.heldCards, kHandSlots);
    f.integer("place", r.place, 0, 255);
    f.boolean("subtotalGain", r.subtotalGain);
    f.unsigned64("subtotal", r.subtotal);
    f.boolean("finalGain", r.finalGain);
    f.unsigned64("finalAmount", r.finalAmount);
    f.integer("level", r.level, 0, 255);
    f.boolean("roared", r.roared);
    f.integer("callerBit", r.callerBit, 0, 255);
    f.integer("partnerBit", r.partnerBit, 0, 255);
    f.integer("cardPoints", r.cardPoints, 0, 65535);
    f.integer("finalPoints", r.finalPoints, 0, 65535);
    f.integer("percentage", r.percentage, 0, 255);
    f.boolean("capped", r.capped);
    f.integer("escapedBits", r.escapedBits, 0, 255);
    return f.ok();
}

// The version is read first, so a line of another version reports only that. The scalar fields
// follow, then the sizes of the six arrays are checked before any of them is indexed, then the
// seats and hands, and last the calls, plays and escapes.
bool readRound(const Json& j, HistoryRound& round, std::string& error) {
    if (j.kind != Json::Kind::Object) {
        error = "the line is not a JSON object";
        return false;
    }
    Fields f(j, "", error);
    f.integer("v", round.version, 0, std::numeric_limits<int>::max());
    // ok() is tested first because a failed read leaves round.version unset.
    if (f.ok() && round.version != kHistoryVersion) {
        error = "version " + std::to_string(round.version) + " is not " + std::to_string(kHistoryVersion);
        return false;
    }
    // A day takes at most 10 bytes, the length of localDay's year-month-day.
    f.text("day", round.day, 10);
    f.integer("startedMs", round.startedMs, 0, std::numeric_limits<int64_t>::max());
    f.integer("table", round.table, 0, std::numeric_limits<int>::max());
    f.integer("round", round.roundNumber, 1, std::numeric_limits<int>::max());
    f.unsigned64("seed", round.seed);
    f.integer("stake", round.stake, 1, std::numeric_limits<uint32_t>::max());
    f.integer("wealth", round.wealth, 0, std::numeric_limits<uint32_t>::max());
    f.integer("multiplierCap", round.multiplierCap, 0, 1'000'000'000);
    f.integer("turnSeconds", round.turnSeconds, 1, 255);
    f.integer("resume", round.resume, 1, std::numeric_limits<uint32_t>::max());
    f.integer("starter", round.starter, 0, kSeats - 1);

    // seats, dealt and settlement must hold exactly four items, escapes at most four, and calls
    // and plays at most kMostActions; the loop below indexes seats 0..3 on the strength of these
    // checks.
    const Json* seats = f.get("seats", Json::Kind::Array);
    if (seats && seats->items.size() != kSeats)
        f.fail("seats", "are not four");
    const Json* dealt = f.get("dealt", Json::Kind::Array);
    if (dealt && dealt->items.size() != kSeats)
        f.fail("dealt", "is not four hands");
    const Json* calls = f.get("calls", Json::Kind::Array);
    if (calls && calls->items.size() > kMostActions)
        f.fail("calls", "are too many");
    const Json* plays = f.get("plays", Json::Kind::Array);
    if (plays && plays->items.size() > kMostActions)
        f.fail("plays", "are too many");
    const Json* escapes = f.get("escapes", Json::Kind::Array);
    if (escapes && escapes->items.size() > kSeats)
        f.fail("escapes", "are too many");
    const Json* settlement = f.get("settlement", Json::Kind::Array);
    if (settlement && settlement->items.size() != kSeats)
        f.fail("settlement", "is not four records");
    // From here on, all six array pointers are non-null and their sizes have been checked.
    if (!f.ok())
        return false;

    for (int s = 0; s < kSeats; ++s) {
        const std::string where = "seat " + std::to_string(s) + ": ";
        if (!readSeat(seats->items[s], round.seats[s], where, error))
            return false;
        if (!readRecord(settlement->items[s], round.settlement[s], "settlement of " + where, error))
            return false;
        const Json& hand = dealt->items[s];
        if (hand.kind != Json::Kind::Array) {
            error = "dealt hand " + std::to_string(s) + " is not an array";
            return false;
        }
        // Wraps the bare hand array in a one-member object, so Fields::cards checks it with the
        // same messages; the holder copies the hand.
        Json holder;
        holder.kind = Json::Kind::Object;
        holder.keys.emplace_back("hand");
        holder.items.push_back(hand);
        Fields h(holder, "dealt " + std::to_string(s) + ": ", error);
        h.cards("hand", round.dealt[s], kHandSlots);
        if (!h.ok())
            return false;
        // cards() allows fewer cards than kHandSlots, but a dealt hand must be exactly full.
        if (round.dealt[s].size() != static_cast<size_t>(kHandSlots)) {
            error = "dealt hand " + std::to_string(s) + " holds " + std::to_string(round.dealt[s].size()) +
                    " cards, not " + std::to_string(kHandSlots);
            return false;
        }
    }

    round.calls.clear();
    // Calls are numbered from 1 in messages; the first bad one ends the read.
    for (size_t i = 0; i < calls->items.size(); ++i) {
        const Json& c = calls->items[i];
        const std::string where = "call " + std::to_string(i + 1) + ": ";
        if (c.kind != Json::Kind::Object) {
            error = where + "is not an object";
            return false;
        }
        HistoryCall call;
        int64_t at = 0;
        Fields cf(c, where, error);
        cf.integer("seat", call.seat, 0, kSeats - 1);
        cf.integer("choice", call.choice, 0, 255);
        cf.integer("rank", call.rank, 0, 255);
        cf.integer("suitBit", call.suitBit, 0, 255);
        cf.integer("ms", at, 0, kMostMillis);
        if (!cf.ok())
            return false;
        call.at = milliseconds(at);
        round.calls.push_back(call);
    }

    round.plays.clear();
    for (size_t i = 0; i < plays->items.size(); ++i) {
        const Json& p = plays->items[i];
        const std::string where = "play " + std::to_string(i + 1) + ": ";
        if (p.kind != Json::Kind::Object) {
            error = where + "is not an object";
            return false;
        }
        HistoryPlay play;
        int64_t at = 0;
        Fields pf(p, where, error);
        pf.integer("seat", play.seat, 0, kSeats - 1);
        pf.integer("ms", at, 0, kMostMillis);
        pf.integer("type", play.type, 0, 255);
        const Json* cards = pf.get("cards", Json::Kind::Array);
        // A play holds at most kMaxRunCards cards; `cards` is non-null once pf.ok() passes.
        if (cards && cards->items.size() > static_cast<size_t>(kMaxRunCards))
            pf.fail("cards", "are too many");
        if (!pf.ok())
            return false;
        // Each card is [code, rank it stands for] (0 for a real card).
        for (const Json& card : cards->items) {
            // Each card must be a two-number array, with a code that fits in 32 bits and a rank in
            // 0..255.
            if (card.kind != Json::Kind::Array || card.items.size() != 2 ||
                card.items[0].kind != Json::Kind::Number || card.items[1].kind != Json::Kind::Number ||
                !Fields::inRange(card.items[0], std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max()) ||
                !Fields::inRange(card.items[1], 0, 255)) {
                error = where + "a card is not [code, rank]";
                return false;
            }
            ArrangedCard a;
            const Json& code = card.items[0];
            a.code = static_cast<CardCode>(code.negative ? -static_cast<int64_t>(code.magnitude)
                                                         : static_cast<int64_t>(code.magnitude));
            // The rank was held to 0..255, so its magnitude is its value.
            a.represented = static_cast<int>(card.items[1].magnitude);
            play.cards.push_back(a);
        }
        // A pass is a play with no cards, and it must carry exactly kPlayNone as its type, while a
        // real play must carry any other type; historyLine writes passes in this form.
        play.pass = play.cards.empty();
        if (play.pass != (play.type == kPlayNone)) {
            error = where + "a pass has a type or a play has none";
            return false;
        }
        play.at = milliseconds(at);
        round.plays.push_back(std::move(play));
    }

    // Escapes are read in their written order; replay places each one by its time.
    round.escapes.clear();
    for (size_t i = 0; i < escapes->items.size(); ++i) {
        const Json& e = escapes->items[i];
        const std::string where = "escape " + std::to_string(i + 1) + ": ";
        if (e.kind != Json::Kind::Object) {
            error = where + "is not an object";
            return false;
        }
        HistoryEscape escape;
        int64_t at = 0;
        Fields ef(e, where, error);
        ef.integer("seat", escape.seat, 0, kSeats - 1);
        ef.integer("ms", at, 0, kMostMillis);
        if (!ef.ok())
            return false;
        escape.at = milliseconds(at);
        round.escapes.push_back(escape);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Playing a round through a table of its own: four seats, every one driven by the recorded
// actions at their recorded times, nobody answering for anybody.

struct Replay {
    std::string error;
    // The error is empty on success, and only then are the frames filled.
    std::array<std::vector<TimedFrame>, kSeats> frames;  // by connection = seat
};

// Keeps every frame the table sends to connections 0..3, stamped with `now`, which replay sets to
// the offset of the step being fed; frames for other connections are dropped, and close does
// nothing.
class RecordingOutbox : public Outbox {
public:
    std::array<std::vector<TimedFrame>, kSeats> frames;
    milliseconds now{0};
    void send(int64_t conn, const CommandFrame& frame) override {
        if (conn >= 0 && conn < kSeats)
            frames[static_cast<size_t>(conn)].push_back(TimedFrame{now, frame});
    }
    void close(int64_t) override {}
};

// Keeps only the settlement records handed over when the round settles.
class SettledEvents : public TableEvents {
public:
    std::optional<std::array<SettlementRecord, kSeats>> records;
    void seatReleased(int64_t, const Profile&) override {}
    void profileUpdated(const Profile&) override {}
    void roundSettled(const RoundSummary& summary) override { records = summary.records; }
};

std::string describeSeat(int seat) { return "seat " + std::to_string(seat); }

// Checks that the deal is one double deck and that the starter is a seat, orders the actions by
// time, and seats the four recorded profiles at a fresh table. It then feeds each action and
// requires it to be taken, the round to end after the last one, and each seat's settlement to
// encode to the same bytes as the recorded one.
Replay replay(const HistoryRound& round) {
    Replay result;
    // The form: a whole double deck dealt, every play's cards still in its seat's hand.
    std::vector<CardCode> all;
    for (const auto& hand : round.dealt) {
        if (hand.size() != static_cast<size_t>(kHandSlots)) {
            result.error = "a dealt hand does not hold " + std::to_string(kHandSlots) + " cards";
            return result;
        }
        all.insert(all.end(), hand.begin(), hand.end());
    }
    // Both the dealt cards and the deck are sorted, so equality compares them as multisets: a card
    // dealt twice where another belongs makes them differ.
    std::sort(all.begin(), all.end());
    const auto full = doubleDeck();
    std::vector<CardCode> deck(full.begin(), full.end());
    std::sort(deck.begin(), deck.end());
    if (all != deck) {
        result.error = "the dealt hands are not one double deck";
        return result;
    }
    // The starter is checked here again, because replay also runs on rounds that readRound has not
    // checked.
    if (round.starter < 0 || round.starter >= kSeats) {
        result.error = "the starter is not a seat";
        return result;
    }

    // The actions in the order they were taken: the calls, then the plays; an escape goes before
    // an action of the same millisecond (a dropped seat is marked before a bot answers for it).
    struct Step {
        enum class Kind { Escape, Call, Play } kind;
        size_t index;
        milliseconds at;
    };
    // Calls are added before plays, and the steps must never decrease in time, so every call has
    // to be no later than the first play; for example, a call at 500 ms after a play at 400 ms
    // gives "the actions go back in time".
    std::vector<Step> steps;
    for (size_t i = 0; i < round.calls.size(); ++i)
        steps.push_back(Step{Step::Kind::Call, i, round.calls[i].at});
    for (size_t i = 0; i < round.plays.size(); ++i)
        steps.push_back(Step{Step::Kind::Play, i, round.plays[i].at});
    for (size_t i = 1; i < steps.size(); ++i)
        if (steps[i].at < steps[i - 1].at) {
            result.error = "the actions go back in time";
            return result;
        }
    for (size_t i = 0; i < round.escapes.size(); ++i) {
        const HistoryEscape& e = round.escapes[i];
        if (e.seat < 0 || e.seat >= kSeats) {
            result.error = "an escape names no seat";
            return result;
        }
        // The escape goes before the first step at or after its time, so on a tie it comes before
        // that action; an escape later than every step goes to the end.
        auto at = std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.at >= e.at; });
        steps.insert(at, Step{Step::Kind::Escape, i, e.at});
    }

    RecordingOutbox out;
    SettledEvents events;
    // The table says why it refuses an action in its log, and nothing else at this level.
    std::ostringstream refusals;
    // At Warn level the table writes its reasons for refusing actions into `refusals`, and the
    // messages are read from there.
    Logger quiet(&refusals, LogLevel::Warn);
    // Returns the text from "refused" to the end of its line, skipping the ": " in front of it, or
    // plain "refused" when the log holds none; when the line has no newline, substr stops at the
    // end of the text.
    auto refusal = [&refusals] {
        std::string text = refusals.str();
        const size_t colon = text.find(": refused");
        return colon == std::string::npos ? std::string("refused") : text.substr(colon + 2, text.find('\n', colon) - colon - 2);
    };
    // A hundred years in ms, far beyond kMostMillis, so no bot, calling or grace timer can fall
    // due between recorded actions.
    constexpr Millis kNever{1000LL * 3600 * 24 * 365 * 100};  // nobody answers for a seat
    // The table is rebuilt with the recorded seed, stakes, cap, turn length, starter and resume,
    // with bots, props and the start delay turned off, so that only the recorded actions move it.
    TableConfig config;
    config.turnSeconds = round.turnSeconds;
    config.bots = false;
    config.botDelay = kNever;
    config.callingTime = kNever;
    config.grace = kNever;
    config.firstStartDelay = Millis(0);
    config.reconnectWindow = Millis(0);
    config.stake = round.stake;
    config.wealth = round.wealth;
    config.multiplierCap = round.multiplierCap;
    config.seed = round.seed;
    config.props.on = false;
    config.today = [] { return DateNumber{20000101}; };
    config.firstStarter = round.starter;
    config.firstResume = round.resume;
    // Ignores the Rng and lays the recorded hands out seat by seat: seat s fills slots s *
    // kHandSlots onward.
    config.dealer = [&round](Rng&) {
        Deck deck{};
        for (int s = 0; s < kSeats; ++s)
            std::copy(round.dealt[s].begin(), round.dealt[s].end(), deck.begin() + s * kHandSlots);
        return deck;
    };

    // A fixed base time; each step runs at this base plus its recorded offset.
    const TimePoint dealt = TimePoint{} + std::chrono::hours(1);
    Table table(round.table, config, out, events, quiet);
    for (int s = 0; s < kSeats; ++s) {
        Profile p;
        p.account = round.seats[s].account;
        p.nickname = round.seats[s].nickname;
        p.bot = round.seats[s].bot;
        p.coins = round.seats[s].coins;
        p.score = round.seats[s].score;
        // Each profile must get the very seat it held; the table is expected to deal as soon as
        // the fourth seat is taken, which the check below confirms.
        if (table.seatHuman(s, 0, p, dealt) != s) {
            result.error = describeSeat(s) + " cannot be seated for the round";
            return result;
        }
    }
    if (!table.round()) {
        result.error = "the round was not dealt";
        return result;
    }

    // A copy of the hands from which played cards are removed, so a card can be played only once
    // and only by the seat that holds it.
    std::array<std::vector<CardCode>, kSeats> holding = round.dealt;
    for (const Step& step : steps) {
        const TimePoint now = dealt + step.at;
        out.now = step.at;
        const Round* r = table.round();
        // A step left over after the round has ended is an error.
        if (!r) {
            result.error = "an action after the round was over";
            return result;
        }
        if (step.kind == Step::Kind::Escape) {
            table.connectionLost(round.escapes[step.index].seat, now);
            continue;
        }
        if (step.kind == Step::Kind::Call) {
            const HistoryCall& c = round.calls[step.index];
            const std::string where = "call " + std::to_string(step.index + 1) + " (" + describeSeat(c.seat) + ")";
            // A call is fed only in the calling phase and only on the seat's own calling turn.
            if (r->phase() != Phase::Calling || r->callingSeat() != c.seat) {
                result.error = where + ": not the seat's calling turn";
                return result;
            }
            // A call counts as taken when the call history has grown by exactly one; otherwise the
            // table's logged refusal becomes the message.
            const size_t before = r->callHistory().size();
            table.receive(c.seat, encode(CallChoice{wire::seatBit(c.seat), c.choice, c.rank, c.suitBit}), now);
            r = table.round();
            if (!r || r->callHistory().size() != before + 1) {
                result.error = where + ": " + refusal();
                return result;
            }
            continue;
        }
        const HistoryPlay& p = round.plays[step.index];
        const std::string where = "play " + std::to_string(step.index + 1) + " (" + describeSeat(p.seat) + ")";
        // A play or a pass is fed only in the playing phase and only on the seat's own turn.
        if (r->phase() != Phase::Playing || r->turn() != p.seat) {
            result.error = where + ": not the seat's turn";
            return result;
        }
        CommandFrame frame{};
        if (p.pass) {
            frame = buildPassFrame(wire::seatBit(p.seat));
        } else {
            // The cards must be the seat's own, each once: the frame names them by id only.
            std::vector<CardCode>& hand = holding[static_cast<size_t>(p.seat)];
            for (const ArrangedCard& a : p.cards) {
                // The double deck holds two of many codes, so each card removes a single copy;
                // playing the same code twice needs two copies in the hand.
                auto it = std::find(hand.begin(), hand.end(), a.code);
                if (it == hand.end()) {
                    result.error = where + ": card " + std::to_string(a.code) + " is not in the hand";
                    return result;
                }
                hand.erase(it);
            }
            // Building the frame can fail, and that failure is reported as the play being unable
            // to travel.
            std::optional<CommandFrame> built = buildPlayFrame(wire::seatBit(p.seat), p.type, p.cards);
            if (!built) {
                result.error = where + ": the play cannot travel";
                return result;
            }
            frame = *built;
        }
        // Taken when the round moved on: a play more, or a pass counted or closing the trick (the
        // turn alone says nothing: a pass may hand the lead back to the seat that passed).
        const size_t playsBefore = r->plays().size();
        const int passesBefore = r->passes();
        const int lastBefore = r->lastPlayer();
        table.receive(p.seat, frame, now);
        r = table.round();
        // A round that is gone counts as taken: the action ended it, and any step left after it
        // fails on the next pass of the loop.
        const bool taken = !r || (p.pass ? r->passes() != passesBefore || r->lastPlayer() != lastBefore
                                         : r->plays().size() == playsBefore + 1);
        if (!taken) {
            result.error = where + ": " + refusal();
            return result;
        }
    }
    // A round still running after the last step means the record stops short of its end.
    if (table.round()) {
        result.error = "the round is not over after its last play";
        return result;
    }
    if (!events.records) {
        result.error = "the round was not settled";
        return result;
    }
    // The records are compared by their encoded bytes, so a difference in any field counts.
    for (int s = 0; s < kSeats; ++s)
        if (encode((*events.records)[s]) != encode(round.settlement[s])) {
            result.error = "the settlement of " + describeSeat(s) + " does not match the play";
            return result;
        }
    // The frames are handed out only when the whole round has checked out.
    result.frames = std::move(out.frames);
    return result;
}

// Pads to two digits: 7 gives "07", 12 gives "12".
std::string twoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string historyLine(const HistoryRound& round) {
    // Writes the fields under the names readRound reads, with no trailing newline; writeLoop adds
    // one.
    std::string out = "{";
    putNumber(out, "v", round.version);
    putKey(out, "day");
    putString(out, round.day);
    putNumber(out, "startedMs", round.startedMs);
    putNumber(out, "table", round.table);
    putNumber(out, "round", round.roundNumber);
    // The seed is written as a full unsigned 64-bit number, which number() and unsigned64 read
    // back in full.
    putNumber(out, "seed", round.seed);
    putNumber(out, "stake", round.stake);
    putNumber(out, "wealth", round.wealth);
    putNumber(out, "multiplierCap", round.multiplierCap);
    putNumber(out, "turnSeconds", round.turnSeconds);
    putNumber(out, "resume", round.resume);
    putNumber(out, "starter", round.starter);
    putKey(out, "seats");
    out += '[';
    for (const HistorySeat& s : round.seats) {
        // The same comma rule as putKey, for items written without a key.
        if (out.back() != '[')
            out += ',';
        out += '{';
        putKey(out, "account");
        putString(out, s.account);
        putKey(out, "nickname");
        putString(out, s.nickname);
        putBool(out, "bot", s.bot);
        putNumber(out, "coins", s.coins);
        putNumber(out, "score", s.score);
        out += '}';
    }
    out += ']';
    putKey(out, "dealt");
    out += '[';
    for (const auto& hand : round.dealt) {
        if (out.back() != '[')
            out += ',';
        out += '[';
        for (size_t i = 0; i < hand.size(); ++i) {
            if (i > 0)
                out += ',';
            out += std::to_string(hand[i]);
        }
        out += ']';
    }
    out += ']';
    putKey(out, "calls");
    out += '[';
    for (const HistoryCall& c : round.calls) {
        if (out.back() != '[')
            out += ',';
        out += '{';
        putNumber(out, "seat", c.seat);
        putNumber(out, "choice", c.choice);
        putNumber(out, "rank", c.rank);
        putNumber(out, "suitBit", c.suitBit);
        putNumber(out, "ms", c.at.count());
        out += '}';
    }
    out += ']';
    putKey(out, "plays");
    out += '[';
    for (const HistoryPlay& p : round.plays) {
        if (out.back() != '[')
            out += ',';
        out += '{';
        putNumber(out, "seat", p.seat);
        putNumber(out, "ms", p.at.count());
        // A pass is written with kPlayNone whatever its type field holds, so the line keeps
        // readRound's rule that passes, and only passes, carry that type.
        putNumber(out, "type", p.pass ? kPlayNone : p.type);
        putKey(out, "cards");
        out += '[';
        for (const ArrangedCard& a : p.cards) {
            if (out.back() != '[')
                out += ',';
            // Each card is written as [code, represented], the pair readRound checks.
            out += '[' + std::to_string(a.code) + ',' + std::to_string(a.represented) + ']';
        }
        out += ']';
        out += '}';
    }
    out += ']';
    putKey(out, "escapes");
    out += '[';
    for (const HistoryEscape& e : round.escapes) {
        if (out.back() != '[')
            out += ',';
        out += '{';
        putNumber(out, "seat", e.seat);
        putNumber(out, "ms", e.at.count());
        out += '}';
    }
    out += ']';
    putKey(out, "settlement");
    out += '[';
    for (const SettlementRecord& r : round.settlement) {
        if (out.back() != '[')
            out += ',';
        putRecord(out, r);
    }
    out += "]}";
    return out;
}

// `round` is reset only once the JSON parses, so a syntax error leaves it untouched, while a field
// error leaves it partly filled.
bool parseHistoryLine(std::string_view line, HistoryRound& round, std::string& error) {
    Json json;
    JsonParser parser(line);
    if (!parser.parse(json, error))
        return false;
    round = HistoryRound{};
    return readRound(json, round, error);
}

// An empty string means that the round plays through to its recorded settlement.
std::string replayError(const HistoryRound& round) { return replay(round).error; }

std::vector<TimedFrame> framesForSeat(const HistoryRound& round, int seat) {
    // An empty vector stands for both a bad seat and a round that does not replay.
    if (seat < 0 || seat >= kSeats)
        return {};
    Replay r = replay(round);
    if (!r.error.empty())
        return {};
    // The seat's frames from its deal to the fourth settlement record; the seating before the deal
    // and what follows the settlement are not the round's.
    std::vector<TimedFrame> frames;
    // Frames before the deal are skipped, and frames are kept up to and including the fourth
    // RoundEnd, one per seat's record, after which the rest is dropped.
    int settlements = 0;
    bool dealt = false;
    for (TimedFrame& f : r.frames[static_cast<size_t>(seat)]) {
        const uint8_t command = f.frame[kCommandByte];
        if (command == commandByte(Command::Deal))
            dealt = true;
        if (!dealt)
            continue;
        frames.push_back(std::move(f));
        if (command == commandByte(Command::RoundEnd) && ++settlements == kSeats)
            break;
    }
    return frames;
}

// Lines are numbered from 1, blank lines included, so that the numbers match the file. A trailing
// '\r' is removed so that CRLF files read the same, and lines of only spaces or tabs are skipped.
// A line that fails to parse or to replay is reported with its number and left out, while the good
// rounds are kept in file order.
HistoryFile readHistory(std::istream& in) {
    HistoryFile file;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        HistoryRound round;
        std::string error;
        if (!parseHistoryLine(line, round, error)) {
            file.errors.push_back(HistoryError{number, error});
            continue;
        }
        error = replayError(round);
        if (!error.empty()) {
            file.errors.push_back(HistoryError{number, error});
            continue;
        }
        file.rounds.push_back(std::move(round));
    }
    return file;
}

HistoryFile readHistoryFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        HistoryFile file;
        file.errors.push_back(HistoryError{0, "cannot open " + path + ": " + std::strerror(errno)});
        return file;
    }
    return readHistory(in);
}

HistoryRound historyOf(const RoundSummary& summary, const TableConfig& config,
                       std::chrono::system_clock::time_point dealtAt) {
    HistoryRound h;
    // The day comes from the current local time, not from dealtAt, and it picks the file the round
    // is appended to.
    h.day = localDay(std::chrono::system_clock::now());
    h.startedMs = std::chrono::duration_cast<milliseconds>(dealtAt.time_since_epoch()).count();
    h.table = summary.table;
    h.roundNumber = summary.roundNumber;
    h.seed = config.seed;
    h.stake = config.stake;
    h.wealth = config.wealth;
    h.multiplierCap = config.multiplierCap;
    h.turnSeconds = config.turnSeconds;
    h.settlement = summary.records;
    // Without a round record, the result holds only the configuration and the settlement.
    const RoundRecord* r = summary.record;
    if (!r)
        return h;
    h.resume = r->resume;
    h.starter = r->starter;
    h.dealt = r->dealt;
    for (int s = 0; s < kSeats; ++s) {
        const Profile& p = r->seats[s];
        h.seats[s] = HistorySeat{p.account, p.nickname, p.bot, p.coins, p.score};
    }
    // Calls are paired with their times by index, up to the shorter list.
    for (size_t i = 0; i < r->calls.size() && i < r->callTimes.size(); ++i) {
        const CallChoice& c = r->calls[i];
        h.calls.push_back(HistoryCall{wire::seatOfBit(c.seatBit), c.choice, c.rank, c.suitBit, r->callTimes[i]});
    }
    // The first event is the opening of play, which nobody played.
    for (size_t i = 1; i < r->events.size() && i < r->eventTimes.size(); ++i) {
        const PlayEvent& e = r->events[i];
        // A play with no arranged cards is written as a pass.
        h.plays.push_back(HistoryPlay{e.seat, e.arranged.empty(), e.type, e.arranged, r->eventTimes[i]});
    }
    for (const auto& [seat, at] : r->escapes)
        h.escapes.push_back(HistoryEscape{seat, at});
    return h;
}

// Formats the local calendar day as year-MM-DD; tm_year counts from 1900 and tm_mon from 0, hence
// the +1900 and +1. localtime_r is the POSIX form that fills a caller's struct.
std::string localDay(std::chrono::system_clock::time_point at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&t, &local);
    return std::to_string(local.tm_year + 1900) + "-" + twoDigits(local.tm_mon + 1) + "-" + twoDigits(local.tm_mday);
}

// "logs" and "logs/" both give "logs/<day>.jsonl", and an empty dir gives "<day>.jsonl" in the
// working directory.
std::string historyFileName(const std::string& dir, const std::string& day) {
    if (dir.empty() || dir.back() == '/')
        return dir + day + ".jsonl";
    return dir + "/" + day + ".jsonl";
}

// ---------------------------------------------------------------------------------------------

HistoryWriter::HistoryWriter(std::string dir, Logger& log, size_t maxQueued)
    : m_dir(std::move(dir)), m_log(log), m_maxQueued(maxQueued) {
    // The thread starts in the body, after every member has been initialized, because writeLoop
    // takes the lock and reads the queue at once.
    m_writer = std::thread([this] { writeLoop(); });
}

// Stopping is set under the lock before the wake, so the writer cannot miss it. writeLoop returns
// only once the queue is empty, so every round queued before destruction is still written before
// join returns.
HistoryWriter::~HistoryWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_writer.join();
}

// The queue is bounded by maxQueued; a round arriving at a full queue is counted and discarded,
// and only the first drop logs a warning. The wake comes after the lock is released.
void HistoryWriter::record(HistoryRound round) {
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.size() >= m_maxQueued) {
            if (m_dropped++ == 0)
                m_log.warn("history: the writer is behind; rounds are dropped");
            return;
        }
        m_queue.push_back(std::move(round));
        ++m_recorded;
    }
    m_wake.notify_one();
}

void HistoryWriter::flush() {
    std::unique_lock lock(m_mutex);
    // Waits only for the rounds recorded up to this moment; later records do not extend the wait,
    // and dropped rounds are never counted, so they cannot hold it up.
    const uint64_t target = m_recorded;
    m_caughtUp.wait(lock, [&] { return m_written >= target; });
}

uint64_t HistoryWriter::written() const {
    std::lock_guard lock(m_mutex);
    return m_written;
}

uint64_t HistoryWriter::dropped() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

// The queue is taken whole under the lock; the lines are made and appended outside it, each
// round to the file of its own day. A file that cannot be written loses its lines, in the log.
void HistoryWriter::writeLoop() {
    std::unique_lock lock(m_mutex);
    std::deque<HistoryRound> batch;
    for (;;) {
        // The predicate guards against spurious wakeups; stopping ends the loop only once the
        // queue is empty, so pending rounds are written first.
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty() && m_stopping)
            return;
        // `batch` is empty here, so the swap takes the whole queue and leaves it empty for
        // record() to refill while the lock is released.
        batch.swap(m_queue);
        lock.unlock();
        std::string openDay;
        std::ofstream file;
        bool failed = false;
        for (const HistoryRound& round : batch) {
            // Rounds are written in queue order, and the file is reopened only when the day
            // changes, so a run of rounds of the same day shares one open.
            if (round.day != openDay) {
                file.close();
                // Clearing the state flags keeps a failure on one day's file from marking the next
                // file as failed.
                file.clear();
                openDay = round.day;
                const std::string path = historyFileName(m_dir, round.day);
                file.open(path, std::ios::app | std::ios::binary);
                failed = !file;
                if (failed)
                    m_log.error("history: cannot open " + path + ": " + std::strerror(errno));
            }
            if (failed)
                continue;
            file << historyLine(round) << '\n';
        }
        file.close();
        // Errors in buffered writes may show only when the file is closed, so the stream state is
        // checked after close.
        if (!failed && !file)
            m_log.error("history: cannot write to " + historyFileName(m_dir, openDay));
        const size_t count = batch.size();
        batch.clear();
        lock.lock();
        // The whole batch counts as written even when its file failed, so flush returns instead of
        // waiting forever.
        m_written += count;
        m_caughtUp.notify_all();
    }
}

}  // namespace vexal::server
