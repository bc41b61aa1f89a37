/*
 * Reads and writes the account file format laid out in the header, and holds the level and daily
 * relief rules. parseAccounts cuts the text into lines and hands each one to parseLine. parseLine
 * splits a line on tabs and checks every field through parseNumber, parseDate, parseProps and
 * unescapeAccount. formatAccounts undoes this through escapeAccount, formatDate and formatProps.
 * readAccountFile runs readTextFile and then parseAccounts, and writeFileAtomically is the only
 * function here that writes to disk. The relief functions change only the record passed to them
 * and keep no state of their own.
 */
#include "server/accounts.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include <unistd.h>

namespace vexal::server {

namespace {

constexpr std::string_view kHeader = "# vexal accounts 1\n";
constexpr int kOldFields = 9;  // a line without bank and props
// The nine old fields plus bank and props. parseLine also sizes its field array by it, so it
// refuses a twelfth field before it would be stored.
constexpr int kFields = 11;
// 10^15, the upper bound for coins, score and bank.
constexpr int64_t kMaxCoins = 1'000'000'000'000'000;
constexpr int kMaxReliefsInADay = 1000;

// Only bytes below space and DEL count here. Bytes 0x80 and up pass through escaping unchanged, so
// multibyte UTF-8 stays readable in the file.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Reads a hex digit of either case and gives -1 for anything else. escapeAccount writes only upper
// case, but a hand-edited lower-case escape still reads.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        // Plain ASCII bytes need no continuation bytes and no range check.
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        uint32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        // The last byte of the sequence sits at i + extra, so that index must lie inside the
        // string.
        if (i + static_cast<size_t>(extra) >= s.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (c & 0x3F);
        }
        // The smallest code point each length may encode. C0 80 decodes to 0 with extra 1, which
        // is below 0x80, so it is refused as overlong.
        static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // Also refuses sequences from F4 90 upward, which decode past U+10FFFF, and the surrogate
        // range, which UTF-8 may not encode.
        if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

template <typename T>
bool parseNumber(std::string_view text, T lo, T hi, T& out) {
    T value{};
    // from_chars takes no leading '+' or spaces, and for an unsigned T no '-'. Requiring ptr to
    // reach the end makes "12x" fail rather than read as 12.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < lo || value > hi)
        return false;
    out = value;
    return true;
}

// Gregorian leap rule: 1900 is not a leap year, 2000 is. A February 29 passes only in a leap year.
bool validDate(int year, int month, int day) {
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool parseDate(std::string_view text, DateNumber& out) {
    if (text == "-") {
        out = 0;
        return true;
    }
    int year = 0, month = 0, day = 0;
    // The layout must be exact YYYY-MM-DD, so a month or day without its leading zero already
    // fails the length check. The loose 0..99 ranges only get the number out, and validDate does
    // the real check.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !parseNumber(text.substr(0, 4), 0, 9999, year) ||
        !parseNumber(text.substr(5, 2), 0, 99, month) || !parseNumber(text.substr(8, 2), 0, 99, day) ||
        !validDate(year, month, day))
        return false;
    // Packs the date as YYYYMMDD, matching localDate, so two dates compare as plain integers.
    out = year * 10000 + month * 100 + day;
    return true;
}

std::string formatDate(DateNumber date) {
    // A DateNumber of 0 means no relief date and is written as "-", which parseDate reads back as
    // 0.
    if (date <= 0)
        return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
    return text;
}

// "-" for none, else "id:count" pairs joined by ',', ids ascending, every count above 0.
bool parseProps(std::string_view text, std::map<int, int>& props) {
    // Cleared first so that the map holds only what this text lists.
    props.clear();
    if (text == "-")
        return true;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // With no further comma, the last pair runs to the end of the text.
        const std::string_view pair = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        const size_t colon = pair.find(':');
        int id = 0, count = 0;
        // Ids must strictly rise, which refuses both a repeated id and out-of-order pairs:
        // "7:1,3:2" fails at 3. An empty text or a trailing comma yields an empty pair with no
        // colon and fails. Id 0 passes, count 0 does not.
        if (colon == std::string_view::npos || !parseNumber<int>(pair.substr(0, colon), 0, INT32_MAX, id) ||
            !parseNumber<int>(pair.substr(colon + 1), 1, INT32_MAX, count) || (!props.empty() && id <= props.rbegin()->first))
            return false;
        props[id] = count;
        if (comma == std::string_view::npos)
            return true;
        start = comma + 1;
    }
}

// The map iterates in ascending id, which is the order parseProps demands. Skipping counts of 0 or
// less keeps the output readable by parseProps.
std::string formatProps(const std::map<int, int>& props) {
    std::string text;
    for (const auto& [id, count] : props) {
        if (count <= 0)
            continue;  // none held: not listed
        if (!text.empty())
            text += ',';
        text += std::to_string(id) + ':' + std::to_string(count);
    }
    return text.empty() ? "-" : text;
}

// One line without its line break; empty `why` when it is a record.
AccountRecord parseLine(std::string_view line, std::string& why) {
    // On failure the partly filled record is returned too, but parseAccounts drops it whenever
    // `why` is set.
    AccountRecord r;
    std::string_view field[kFields];
    int n = 0;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // Checked before storing the next piece, so a twelfth field is refused without writing
        // past the array.
        if (n == kFields) {
            why = "more than " + std::to_string(kFields) + " fields";
            return r;
        }
        // Empty fields count as fields. Two tabs in a row add one more field, which makes the
        // count check fail.
        field[n++] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    // Ten fields are refused. Nine fields leave bank at 0 and props empty, which is how older
    // lines read.
    if (n != kFields && n != kOldFields) {
        why = std::to_string(n) + " fields, not " + std::to_string(kOldFields) + " or " + std::to_string(kFields);
        return r;
    }
    // Only the first bad field is named. The fields after it are not checked.
    if (!unescapeAccount(field[0], r.account) || r.account.empty())
        why = "bad account name";
    else if (!parseNumber<int64_t>(field[1], 0, kMaxCoins, r.coins))
        why = "bad coins";
    else if (!parseNumber<int64_t>(field[2], 0, kMaxCoins, r.score))
        why = "bad score";
    else if (!parseNumber<uint32_t>(field[3], 0, UINT32_MAX, r.wins))
        why = "bad wins";
    else if (!parseNumber<uint32_t>(field[4], 0, UINT32_MAX, r.losses))
        why = "bad losses";
    else if (!parseNumber<uint32_t>(field[5], 0, UINT32_MAX, r.loginCount))
        why = "bad login count";
    else if (!parseNumber<uint32_t>(field[6], 0, UINT32_MAX, r.disconnectCount))
        why = "bad disconnect count";
    else if (!parseNumber<int>(field[7], 0, kMaxReliefsInADay, r.reliefsToday))
        why = "bad relief count";
    else if (!parseDate(field[8], r.reliefDate))
        why = "bad relief date";
    else if (n == kFields && !parseNumber<int64_t>(field[9], 0, kMaxCoins, r.bank))
        why = "bad bank";
    else if (n == kFields && !parseProps(field[10], r.props))
        why = "bad props";
    return r;
}

}  // namespace

DateNumber localDate(std::chrono::system_clock::time_point at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    // localtime_r is the POSIX reentrant form, so other threads' localtime calls do not clobber
    // its result.
    localtime_r(&t, &tm);
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections before packing YYYYMMDD.
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

int levelOfScore(int64_t score) {
    if (score < 0)
        return 1;
    // score 0 gives 1, 25 gives 3, 390 gives 40, and 1000 would give 101 but is capped at 40.
    return static_cast<int>(std::min<int64_t>(40, 1 + score / 10));
}

const char* rankOfLevel(int level) {
    static const char* const kRanks[] = {"新手", "熟手", "高手", "大师"};
    // Level 1..10 maps to index 0 and 11 to index 1. The clamp keeps any out-of-range level on the
    // first or last title.
    return kRanks[std::clamp((level - 1) / 10, 0, 3)];
}

int reliefLeftToday(const AccountRecord& record, DateNumber today, int perDay) {
    // Reliefs counted on another date count as none used. With perDay 3, three reliefs already
    // recorded for today leave 0.
    const int used = record.reliefDate == today ? record.reliefsToday : 0;
    return std::max(0, perDay - used);
}

int64_t grantRelief(AccountRecord& record, int64_t need, DateNumber today, int64_t floor, int perDay) {
    // Does nothing when the coins already cover the need or the day's reliefs are used up.
    if (record.coins >= need || reliefLeftToday(record, today, perDay) == 0)
        return 0;
    // On a new day the count restarts before the increment, so the first relief of a day records
    // 1.
    if (record.reliefDate != today) {
        record.reliefDate = today;
        record.reliefsToday = 0;
    }
    ++record.reliefsToday;
    // coins 5000, need 8000, floor 20000: grants 15000, leaving 20000. With need 30000 it grants
    // 25000 instead. Since coins < need here, the grant is always positive.
    const int64_t grant = std::max(floor, need) - record.coins;
    record.coins += grant;
    return grant;
}

std::string escapeAccount(std::string_view account) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : account) {
        const auto c = static_cast<unsigned char>(ch);
        // Escaping '#' means an escaped name never starts a line with '#', which parseAccounts
        // would skip as a comment. Escaping tab and line breaks keeps the field and line
        // separators unambiguous. '%' becomes "%25".
        if (isControl(c) || c == '%' || c == '#') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

bool unescapeAccount(std::string_view field, std::string& account) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        // A raw control byte cannot come from escapeAccount, so a line holding one is refused.
        if (isControl(c))
            return false;
        if (c != '%') {
            out += field[i];
            continue;
        }
        // An escape needs two more characters after the '%', so "%4" at the end fails.
        if (i + 2 >= field.size())
            return false;
        const int hi = hexValue(field[i + 1]), lo = hexValue(field[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        // Skips the two hex digits; the loop's own ++i steps past the '%'.
        i += 2;
    }
    // Validity is checked on the decoded bytes, so an escaped byte cannot smuggle in broken UTF-8.
    // `account` changes only on success.
    if (!validUtf8(out))
        return false;
    account = std::move(out);
    return true;
}

AccountFileContents parseAccounts(std::string_view text) {
    AccountFileContents contents;
    // Maps each name to the line it first appeared on, so a repeat can be reported against it.
    std::map<std::string, int> firstLine;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a trailing newline is still read. A text ending in '\n' stops with
        // no extra empty line.
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Counts every physical line, comments and blanks included, so the line number in a
        // problem matches an editor's.
        ++number;
        // Lets files saved with CR LF endings read the same.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        std::string why;
        AccountRecord r = parseLine(line, why);
        if (why.empty()) {
            // The first line of a name wins, and every later one is skipped as a problem.
            auto [it, fresh] = firstLine.try_emplace(r.account, number);
            if (!fresh)
                why = "account repeats line " + std::to_string(it->second);
        }
        if (!why.empty()) {
            contents.problems.push_back("line " + std::to_string(number) + ": " + why);
            continue;
        }
        contents.records.push_back(std::move(r));
    }
    return contents;
}

std::string formatAccounts(std::vector<AccountRecord> records) {
    // `records` is a by-value copy, so sorting leaves the caller's vector alone. std::string
    // compares as unsigned bytes, which gives the byte order the header promises.
    std::sort(records.begin(), records.end(),
              [](const AccountRecord& a, const AccountRecord& b) { return a.account < b.account; });
    std::string text(kHeader);
    for (const AccountRecord& r : records) {
        text += escapeAccount(r.account);
        // The unsigned counters are widened to int64_t so that all seven numbers go through one
        // loop and one to_string overload.
        for (int64_t v : {r.coins, r.score, int64_t{r.wins}, int64_t{r.losses}, int64_t{r.loginCount},
                          int64_t{r.disconnectCount}, int64_t{r.reliefsToday}}) {
            text += '\t';
            text += std::to_string(v);
        }
        text += '\t';
        text += formatDate(r.reliefDate);
        // Accounts with no bank and no props keep the shorter line older servers read.
        const std::string props = formatProps(r.props);
        if (r.bank != 0 || props != "-") {
            text += '\t';
            text += std::to_string(r.bank);
            text += '\t';
            text += props;
        }
        text += '\n';
    }
    return text;
}

FileRead readTextFile(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // Only a file that is absent counts as Missing. Any other open error, such as a permission
        // error, is Failed.
        if (errno == ENOENT)
            return FileRead::Missing;
        error = std::strerror(errno);
        return FileRead::Failed;
    }
    char buffer[1 << 14];
    size_t got = 0;
    // Reads 16 KiB at a time until fread returns 0, at end of file or on an error; ferror tells
    // the two apart.
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, got);
    const bool failed = std::ferror(f) != 0;
    // errno is saved before fclose, which may change it.
    const int why = errno;
    std::fclose(f);
    if (failed) {
        // After a read error no partial text is returned.
        text.clear();
        error = std::strerror(why);
        return FileRead::Failed;
    }
    return FileRead::Read;
}

FileRead readAccountFile(const std::string& path, AccountFileContents& contents, std::string& error) {
    std::string text;
    const FileRead result = readTextFile(path, text, error);
    // On Missing or Failed the text is empty, so `contents` ends up with no records and no
    // problems. Only the result tells the two cases apart.
    contents = parseAccounts(text);
    return result;
}

bool writeFileAtomically(const std::string& path, std::string_view text, std::string& error) {
    // The temporary file sits beside the target, so rename stays within one directory and replaces
    // the target in one step.
    const std::string temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = temp + ": " + std::strerror(errno);
        return false;
    }
    // fflush moves the stdio buffer to the kernel, and fsync puts it on disk before the rename can
    // make it visible.
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
              ::fsync(::fileno(f)) == 0;
    int why = errno;
    // The file is closed whatever happened before, and a failed close also fails the write.
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        why = errno;
        ok = false;
    }
    if (!ok) {
        error = path + ": " + std::strerror(why);
        // On failure the temporary file is removed and the old file at `path` is left as it was.
        std::remove(temp.c_str());
    }
    return ok;
}

}  // namespace vexal::server
