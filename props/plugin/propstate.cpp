/*
 * Keeps the prop plug-in's table state and translates in both directions. receive() turns each
 * incoming frame into a Received of history lines, wallet, status, card counts or a throw. hello,
 * useCounter, throwAt, deposit, withdraw and buy build Intents whose frames carry a fresh request
 * number. Each sent request is remembered in m_pending under that number, so a later wallet frame
 * can post its success line and a refusal can name the action that failed. Seats are kept by
 * relative seat, and the own absolute seat learned from seat() converts throws, names and chest
 * results between relative and absolute numbering.
 */
#include "props/plugin/propstate.h"

#include <algorithm>
#include <charconv>

namespace vexal::props {

namespace {

// The seat of a seat bit; -1 unless exactly one of the four bits is set.
int singleSeatOfBit(int bit) {
    // For example, bit 4 gives seat 2, while bit 6 (two bits set) or 0 gives -1.
    switch (bit) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
    }
}

std::string actionOfKind(uint16_t kind) {
    switch (kind) {
    case kPropKindHello: return "查询钱包";
    case kPropKindCounter: return "使用记牌器";
    case kPropKindDeposit: return "存入";
    case kPropKindWithdraw: return "取出";
    case kPropKindBuy: return "购买道具";
    case kPropKindUse: return "使用道具";
    case kPropKindChestOpened: return "打开宝箱";
    default: return "道具请求";
    }
}

// Two decks hold eight cards of each rank and two of each joker; a count above that is no count.
bool countsMakeSense(const CardCount& c) {
    // Indexes 13 and up take the joker limit of 2. A single impossible count, such as 3 at index
    // 13, rejects the whole frame.
    for (size_t i = 0; i < c.unseen.size(); ++i)
        if (c.unseen[i] > (i >= 13 ? 2 : 8))
            return false;
    return true;
}

bool isPluginFrame(const CommandFrame& f, Command command, uint16_t kind) {
    // One command carries several prop kinds, so both the command byte and the kind must match.
    return f[kCommandByte] == commandByte(command) && propKindOf(f) == kind;
}

// A coin amount typed by the player: digits only, above 0, and no more than any purse holds.
std::optional<int64_t> parseAmount(const std::string& text) {
    constexpr int64_t kMost = 999'999'999'999LL;
    int64_t v = 0;
    const char* end = text.data() + text.size();
    // from_chars fails on empty text, a leading '+' or a value beyond int64, and the at == end
    // check rejects trailing characters such as "12a". A leading '-' parses but is rejected by v
    // <= 0.
    const auto [at, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || at != end || v <= 0 || v > kMost)
        return std::nullopt;
    return v;
}

}  // namespace

std::string PropState::propName(uint8_t prop) {
    switch (prop) {
    case kPropCardCounter: return "记牌器";
    case kPropFlower: return "鲜花";
    case kPropEgg: return "鸡蛋";
    default: return "道具";
    }
}

bool PropState::seat(const SeatInfo& info) {
    const int absolute = singleSeatOfBit(info.seatBit);
    if (info.relativeSeat < 0 || info.relativeSeat > 3 || absolute < 0)
        return false;
    // own = absolute − relative, taken modulo 4 by & 3. For example, absolute 3 at relative 1
    // gives own 2, and absolute 0 at relative 1 gives -1 & 3 = 3.
    const int own = (absolute - info.relativeSeat) & 3;
    // Once an own seat is known, every later seat report must imply the same one, or it is dropped
    // unchanged.
    if (m_ownSeat >= 0 && own != m_ownSeat)
        return false;
    m_ownSeat = own;
    Seat& s = m_seats[static_cast<size_t>(info.relativeSeat)];
    // Flower and egg counts restart only when the seat was empty or someone at a different
    // absolute seat now fills it. A repeat report keeps them.
    if (!s.present || s.absolute != absolute)
        s.received = {};
    s.present = true;
    s.absolute = absolute;
    s.name = !info.nickname.empty() ? info.nickname : info.shownName;
    return true;
}

void PropState::clearSeat(int relativeSeat) {
    if (relativeSeat < 0 || relativeSeat > 3)
        return;
    m_seats[static_cast<size_t>(relativeSeat)] = Seat{};
    // Clearing relative seat 0 forgets the own seat, so the next seat() may establish a new one.
    if (relativeSeat == 0)
        m_ownSeat = -1;
}

bool PropState::seated(int relativeSeat) const {
    return relativeSeat >= 0 && relativeSeat <= 3 && m_seats[static_cast<size_t>(relativeSeat)].present;
}

std::string PropState::nameOf(int relativeSeat) const {
    if (seated(relativeSeat) && !m_seats[static_cast<size_t>(relativeSeat)].name.empty())
        return m_seats[static_cast<size_t>(relativeSeat)].name;
    // The fallback uses the absolute seat plus one. With own seat 3, relative 2 maps to absolute 1
    // and is shown as "2".
    return std::to_string(absoluteOf(relativeSeat) + 1) + "号座位";
}

// Until the table names the own seat, seats are taken as they come.
int PropState::relativeOf(int absoluteSeat) const { return (absoluteSeat - std::max(m_ownSeat, 0)) & 3; }
// While the own seat is unknown (-1) it counts as 0, so relative and absolute seats coincide.
int PropState::absoluteOf(int relativeSeat) const { return (relativeSeat + std::max(m_ownSeat, 0)) & 3; }

std::array<int, 2> PropState::received(int relativeSeat) const {
    return seated(relativeSeat) ? m_seats[static_cast<size_t>(relativeSeat)].received : std::array<int, 2>{};
}

void PropState::roundStarted() {
    m_inRound = true;
    // Dropping the previous results makes scoreInfo return false until this round's chests arrive.
    m_chests.reset();
}

void PropState::roundEnded() {
    m_inRound = false;
    // A counter asked for between rounds is the next round's; one asked for in a round is spent.
    m_counterAsked = false;
}

Received PropState::receive(const CommandFrame& frame) {
    Received out;
    // A wallet frame carries the number of the request it answers. A matching entry with an empty
    // success text (hello, counter, throws) shows no status line but is still removed.
    if (isPluginFrame(frame, Command::PluginA, kPropKindWallet)) {
        const Wallet w = decodeWallet(frame);
        m_wallet = w;
        out.wallet = w;
        const auto it = m_pending.find(w.number);
        if (it != m_pending.end()) {
            if (!it->second.success.empty())
                out.status = StatusLine{it->second.success, false};
            m_pending.erase(it);
        }
    } else if (isPluginFrame(frame, Command::PluginB, kPropKindRefused)) {
        const PropRefused r = decodePropRefused(frame);
        const std::string line = refusalText(r);
        out.history.push_back(line);
        out.status = StatusLine{line, true};
        // A refused counter may be asked for again at once.
        if (r.refusedKind == kPropKindCounter)
            m_counterAsked = false;
    } else if (isPluginFrame(frame, Command::PluginB, kPropKindCardCount)) {
        const CardCount c = decodeCardCount(frame);
        if (countsMakeSense(c))
            out.counts = c.unseen;
    } else if (frame[kCommandByte] == commandByte(Command::PluginScoreReady)) {
        ChestResults chests = decodeChestResults(frame);
        int winners = 0;
        // Prizes are normalised before storing, so scoreInfo can print them as they are.
        for (size_t s = 0; s < 4; ++s) {
            // What a seat without a chest carries in its prize bytes is no prize.
            if (!chests.wins[s] || chests.prizes[s] < 0)
                chests.prizes[s] = 0;
            winners += chests.wins[s] ? 1 : 0;
        }
        m_chests = chests;
        // Names are captured now, so seats changing before the score sheet is drawn do not rename
        // the winners.
        for (int r = 0; r < 4; ++r)
            m_chestNames[static_cast<size_t>(r)] = nameOf(r);
        // Who won what is shown when the chests open; the history only says that chests wait.
        if (winners > 0)
            out.history.push_back("本局有" + std::to_string(winners) + "位玩家获得宝箱");
    } else if (auto t = decodePropThrow(frame)) {
        // Only flowers and eggs between seats 0..3 count; anything else yields an empty Received.
        if ((t->prop != kPropFlower && t->prop != kPropEgg) || t->from > 3 || t->to > 3)
            return out;
        const Flight f{t->prop, relativeOf(t->from), relativeOf(t->to)};
        Seat& target = m_seats[static_cast<size_t>(f.toSeat)];
        // Only a seated target's tally grows, but the flight is still reported for drawing.
        if (target.present)
            ++target.received[t->prop == kPropFlower ? 0 : 1];
        out.flight = f;
        out.history.push_back(nameOf(f.fromSeat) + " 向 " + nameOf(f.toSeat) +
                              (t->prop == kPropFlower ? " 送了一朵鲜花" : " 扔了一个鸡蛋"));
    }
    return out;
}

std::string PropState::refusalText(const PropRefused& r) {
    std::string action = actionOfKind(r.refusedKind);
    // The remembered action wording is used only when its kind matches the refused kind. The entry
    // is removed either way.
    const auto it = m_pending.find(r.number);
    if (it != m_pending.end()) {
        if (it->second.kind == r.refusedKind)
            action = it->second.action;
        m_pending.erase(it);
    }
    std::string why = "服务器拒绝了请求";
    // A reason outside these cases keeps the generic text set above.
    switch (r.reason) {
    case PropRefusal::Malformed: why = "请求无效"; break;
    case PropRefusal::NotSeated: why = "您还没有入座"; break;
    case PropRefusal::RoundRunning: why = "牌局进行中，请在两局之间再试"; break;
    case PropRefusal::NotEnoughCoins: why = "金币不足"; break;
    case PropRefusal::NotEnoughInBank: why = "银行存款不足"; break;
    case PropRefusal::NoPropLeft: why = "道具数量不足"; break;
    case PropRefusal::PropsOff: why = "本服务器没有开启道具"; break;
    }
    return action + "失败：" + why;
}

Intent PropState::send(const PropRequest& request, std::string success, std::string action) {
    Intent out;
    out.frame = encode(request);
    // A reused request number overwrites the older entry.
    m_pending[request.number] = Pending{request.kind, std::move(success), std::move(action)};
    // Only the latest few answers matter to the player; an answer lost on the way must not keep
    // its entry for ever.
    while (m_pending.size() > 32)
        m_pending.erase(m_pending.begin());
    return out;
}

// Request numbers run 1..65535 and round again; 0 is no request.
uint16_t PropState::nextRequest() {
    // For example, after 65535 the increment gives 0, which is skipped to 1.
    if (++m_lastRequest == 0)
        ++m_lastRequest;
    return m_lastRequest;
}

Intent PropState::hello() { return send({.kind = kPropKindHello, .number = nextRequest()}, "", "查询钱包"); }

Intent PropState::useCounter() {
    Intent out;
    // Only one counter request is sent per round. The flag is cleared by roundEnded or by a
    // counter refusal.
    if (m_counterAsked) {
        out.history = m_inRound ? "本局已经在使用记牌器" : "下一局已经会使用记牌器";
        return out;
    }
    // With no wallet yet, the request is sent and the server decides.
    if (m_wallet && m_wallet->counts[0] == 0) {
        out.history = "您没有记牌器，按F3打开商店购买";
        return out;
    }
    m_counterAsked = true;
    out = send({.kind = kPropKindCounter, .number = nextRequest(), .prop = kPropCardCounter}, "", "使用记牌器");
    out.history = m_inRound ? "记牌器已启用" : "记牌器将在下一局开始时启用";
    return out;
}

Intent PropState::throwAt(uint8_t prop, int relativeSeat) {
    Intent out;
    const std::string name = propName(prop);
    if (relativeSeat < 1 || relativeSeat > 3 || !seated(relativeSeat)) {
        out.history = "没有可以扔" + name + "的玩家";
        out.status = StatusLine{out.history, true};
        return out;
    }
    // Wallet counts are indexed by prop number minus one, the same order in which useCounter reads
    // counts[0].
    if (m_wallet && m_wallet->counts[static_cast<size_t>(prop) - 1] == 0) {
        out.history = "您没有" + name + "，按F3打开商店购买";
        out.status = StatusLine{out.history, true};
        return out;
    }
    // The line for every table comes back from the server with the throw itself.
    return send({.kind = kPropKindUse,
                 .number = nextRequest(),
                 .prop = prop,
                 .target = static_cast<uint8_t>(absoluteOf(relativeSeat))},
                "", "扔" + name);
}

Intent PropState::coins(uint16_t kind, const std::string& amount) {
    // Any kind other than deposit is worded as a withdrawal.
    const bool in = kind == kPropKindDeposit;
    const auto coins = parseAmount(amount);
    if (!coins) {
        Intent out;
        out.status = StatusLine{in ? "请输入要存入的金币数" : "请输入要取出的金币数", true};
        return out;
    }
    const std::string n = std::to_string(*coins);
    // The success line is built now from the parsed number and shown only when the wallet answers
    // this request.
    return send({.kind = kind, .number = nextRequest(), .coins = *coins},
                (in ? "已存入 " : "已取出 ") + n + " 金币", in ? "存入" : "取出");
}

Intent PropState::deposit(const std::string& amount) { return coins(kPropKindDeposit, amount); }
Intent PropState::withdraw(const std::string& amount) { return coins(kPropKindWithdraw, amount); }

Intent PropState::buy(uint8_t prop, int count) {
    // Out-of-range counts are refused here and no frame is built.
    if (count < 1 || count > kMaxBuyCount) {
        Intent out;
        out.status = StatusLine{"一次可以买1到99个", true};
        return out;
    }
    const std::string name = propName(prop);
    return send({.kind = kPropKindBuy, .number = nextRequest(), .prop = prop, .count = static_cast<uint16_t>(count)},
                "已购买 " + name + " ×" + std::to_string(count), "购买" + name);
}

int PropState::target() const {
    // A chosen target that has left is passed over, and the first seated other player (1..3) is
    // used instead. The result is 0 when nobody is seated, which throwAt then refuses.
    if (m_target >= 1 && seated(m_target))
        return m_target;
    for (int r = 1; r <= 3; ++r)
        if (seated(r))
            return r;
    return 0;
}

int PropState::nextTarget() {
    const int from = target();
    for (int step = 1; step <= 3; ++step) {
        // Cycles through 1..3 after from. For example, from 2 it tries 3, then 1, then 2 itself;
        // from 0 it starts at 1.
        const int r = (from + step - 1) % 3 + 1;
        if (seated(r)) {
            m_target = r;
            return r;
        }
    }
    m_target = 0;
    return 0;
}

bool PropState::scoreInfo(ScoreInfo& info) const {
    if (!m_chests)
        return false;
    for (size_t r = 0; r < 4; ++r) {
        // The sheet is indexed by relative seat, but m_chests by absolute seat.
        const size_t s = static_cast<size_t>(absoluteOf(static_cast<int>(r)));
        // Every entry is reset first, so seats without a chest show no prize left from an earlier
        // call.
        info.results[r] = ChestResult{};
        info.propTexts[r].clear();
        info.propBonus[r] = 0;
        if (!m_chests->wins[s])
            continue;
        const int64_t prize = m_chests->prizes[s];
        // The chest round's count-up puts the prize right after the name: "张三 获得 1200金币".
        info.results[r].name = m_chestNames[r] + " 获得 ";
        info.propBonus[r] = static_cast<double>(prize);
        info.propTexts[r] = "宝箱奖励 +" + std::to_string(prize) + "金币" + kPrizeLineColour;
    }
    return true;
}

}  // namespace vexal::props
