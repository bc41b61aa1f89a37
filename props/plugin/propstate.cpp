#include "props/plugin/propstate.h"

#include <algorithm>
#include <charconv>

namespace vexal::props {

namespace {

using wire::Kind;
using wire::Prop;

int seatOfBit(int bit) {
    switch (bit) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
    }
}

std::string reasonText(uint8_t reason) {
    switch (static_cast<wire::Refusal>(reason)) {
    case wire::Refusal::Malformed: return "请求无效";
    case wire::Refusal::NotSeated: return "您还没有入座";
    case wire::Refusal::RoundRunning: return "牌局进行中，请在两局之间再试";
    case wire::Refusal::NotEnoughCoins: return "金币不足";
    case wire::Refusal::NotEnoughInBank: return "银行存款不足";
    case wire::Refusal::NoPropLeft: return "道具数量不足";
    case wire::Refusal::PropsOff: return "本服务器没有开启道具";
    }
    return "服务器拒绝了请求";
}

std::string actionOfKind(uint16_t kind) {
    switch (static_cast<Kind>(kind)) {
    case Kind::Hello: return "查询钱包";
    case Kind::CounterForRound: return "使用记牌器";
    case Kind::Deposit: return "存入";
    case Kind::Withdraw: return "取出";
    case Kind::Buy: return "购买道具";
    case Kind::Use: return "使用道具";
    case Kind::ChestOpened: return "打开宝箱";
    default: return "道具请求";
    }
}

// A coin amount typed by the player: digits only, above 0, and no more than any purse holds.
std::optional<int64_t> parseAmount(const std::string& text) {
    constexpr int64_t kMost = 999'999'999'999LL;
    int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || at != end || v <= 0 || v > kMost)
        return std::nullopt;
    return v;
}

}  // namespace

std::string PropState::propName(Prop prop) {
    switch (prop) {
    case Prop::Counter: return "记牌器";
    case Prop::Flower: return "鲜花";
    case Prop::Egg: return "鸡蛋";
    }
    return "道具";
}

bool PropState::seat(const SeatInfo& info) {
    const int absolute = seatOfBit(info.seatBit);
    if (info.relativeSeat < 0 || info.relativeSeat > 3 || absolute < 0)
        return false;
    const int own = (absolute - info.relativeSeat) & 3;
    if (m_ownSeat >= 0 && own != m_ownSeat)
        return false;
    m_ownSeat = own;
    Seat& s = m_seats[static_cast<size_t>(info.relativeSeat)];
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
    if (relativeSeat == 0)
        m_ownSeat = -1;
}

bool PropState::seated(int relativeSeat) const {
    return relativeSeat >= 0 && relativeSeat <= 3 && m_seats[static_cast<size_t>(relativeSeat)].present;
}

std::string PropState::nameOf(int relativeSeat) const {
    if (seated(relativeSeat) && !m_seats[static_cast<size_t>(relativeSeat)].name.empty())
        return m_seats[static_cast<size_t>(relativeSeat)].name;
    return std::to_string(absoluteOf(relativeSeat) + 1) + "号座位";
}

// Until the table names the own seat, seats are taken as they come.
int PropState::relativeOf(int absoluteSeat) const { return (absoluteSeat - std::max(m_ownSeat, 0)) & 3; }
int PropState::absoluteOf(int relativeSeat) const { return (relativeSeat + std::max(m_ownSeat, 0)) & 3; }

std::array<int, 2> PropState::received(int relativeSeat) const {
    return seated(relativeSeat) ? m_seats[static_cast<size_t>(relativeSeat)].received : std::array<int, 2>{};
}

void PropState::roundStarted() {
    m_inRound = true;
    m_chests.reset();
}

void PropState::roundEnded() {
    m_inRound = false;
    // A counter asked for between rounds is the next round's; one asked for in a round is spent.
    m_counterAsked = false;
}

Received PropState::receive(const wire::Frame& frame) {
    Received out;
    const uint16_t request = wire::requestOf(frame);
    if (auto w = wire::decodeWallet(frame)) {
        m_wallet = *w;
        out.wallet = *w;
        const auto it = m_pending.find(request);
        if (it != m_pending.end()) {
            if (!it->second.success.empty())
                out.status = StatusLine{it->second.success, false};
            m_pending.erase(it);
        }
    } else if (auto r = wire::decodeRefused(frame)) {
        const std::string line = refusalText(*r, request);
        out.history.push_back(line);
        out.status = StatusLine{line, true};
        if (r->kind == static_cast<uint16_t>(Kind::CounterForRound))
            m_counterAsked = false;
    } else if (auto c = wire::decodeCounterCounts(frame)) {
        out.counts = *c;
    } else if (auto chests = wire::decodeChestResults(frame)) {
        m_chests = *chests;
        int winners = 0;
        for (int r = 0; r < 4; ++r) {
            m_chestNames[static_cast<size_t>(r)] = nameOf(r);
            winners += chests->wins[static_cast<size_t>(absoluteOf(r))] ? 1 : 0;
        }
        // Who won what is shown when the chests open; the history only says that chests wait.
        if (winners > 0)
            out.history.push_back("本局有" + std::to_string(winners) + "位玩家获得宝箱");
    } else if (auto t = wire::decodeThrow(frame)) {
        const Flight f{t->prop, relativeOf(t->from), relativeOf(t->to)};
        Seat& target = m_seats[static_cast<size_t>(f.toSeat)];
        if (target.present)
            ++target.received[t->prop == Prop::Flower ? 0 : 1];
        out.flight = f;
        out.history.push_back(nameOf(f.fromSeat) + " 向 " + nameOf(f.toSeat) +
                              (t->prop == Prop::Flower ? " 送了一朵鲜花" : " 扔了一个鸡蛋"));
    }
    return out;
}

std::string PropState::refusalText(const wire::Refused& r, uint16_t request) {
    std::string action = actionOfKind(r.kind);
    const auto it = m_pending.find(request);
    if (it != m_pending.end()) {
        if (static_cast<uint16_t>(it->second.kind) == r.kind)
            action = it->second.action;
        m_pending.erase(it);
    }
    return action + "失败：" + reasonText(r.reason);
}

Intent PropState::send(wire::Frame frame, Kind kind, std::string success, std::string action) {
    Intent out;
    out.frame = frame;
    m_pending[wire::requestOf(frame)] = Pending{kind, std::move(success), std::move(action)};
    // Only the latest few answers matter to the player; an answer lost on the way must not keep
    // its entry for ever.
    while (m_pending.size() > 32)
        m_pending.erase(m_pending.begin());
    return out;
}

// Request numbers run 1..65535 and round again; 0 is no request.
uint16_t PropState::nextRequest() {
    if (++m_lastRequest == 0)
        ++m_lastRequest;
    return m_lastRequest;
}

Intent PropState::hello() { return send(wire::hello(nextRequest()), Kind::Hello, "", "查询钱包"); }

Intent PropState::useCounter() {
    Intent out;
    if (m_counterAsked) {
        out.history = m_inRound ? "本局已经在使用记牌器" : "下一局已经会使用记牌器";
        return out;
    }
    if (m_wallet && m_wallet->counts[0] <= 0) {
        out.history = "您没有记牌器，按F3打开商店购买";
        return out;
    }
    m_counterAsked = true;
    out = send(wire::counterForRound(nextRequest()), Kind::CounterForRound,
               "", "使用记牌器");
    out.history = m_inRound ? "记牌器已启用" : "记牌器将在下一局开始时启用";
    return out;
}

Intent PropState::throwAt(Prop prop, int relativeSeat) {
    Intent out;
    const std::string name = propName(prop);
    if (relativeSeat < 1 || relativeSeat > 3 || !seated(relativeSeat)) {
        out.history = "没有可以扔" + name + "的玩家";
        out.status = StatusLine{out.history, true};
        return out;
    }
    if (m_wallet && m_wallet->counts[static_cast<size_t>(prop) - 1] <= 0) {
        out.history = "您没有" + name + "，按F3打开商店购买";
        out.status = StatusLine{out.history, true};
        return out;
    }
    // The line for every table comes back from the server with the throw itself.
    return send(wire::use(nextRequest(), prop, absoluteOf(relativeSeat)),
                Kind::Use, "", "扔" + name);
}

Intent PropState::coins(Kind kind, const std::string& amount) {
    const bool in = kind == Kind::Deposit;
    const auto coins = parseAmount(amount);
    if (!coins) {
        Intent out;
        out.status = StatusLine{in ? "请输入要存入的金币数" : "请输入要取出的金币数", true};
        return out;
    }
    const uint16_t number = nextRequest();
    const std::string n = std::to_string(*coins);
    return in ? send(wire::deposit(number, *coins), kind, "已存入 " + n + " 金币", "存入")
              : send(wire::withdraw(number, *coins), kind, "已取出 " + n + " 金币", "取出");
}

Intent PropState::deposit(const std::string& amount) { return coins(Kind::Deposit, amount); }
Intent PropState::withdraw(const std::string& amount) { return coins(Kind::Withdraw, amount); }

Intent PropState::buy(Prop prop, int count) {
    if (count < 1 || count > 99) {
        Intent out;
        out.status = StatusLine{"一次可以买1到99个", true};
        return out;
    }
    const std::string name = propName(prop);
    return send(wire::buy(nextRequest(), prop, count), Kind::Buy,
                "已购买 " + name + " ×" + std::to_string(count), "购买" + name);
}

int PropState::target() const {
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
        const size_t s = static_cast<size_t>(absoluteOf(static_cast<int>(r)));
        info.results[r] = ChestResult{};
        info.propTexts[r].clear();
        info.propBonus[r] = 0;
        if (!m_chests->wins[s])
            continue;
        const int64_t prize = m_chests->prizes[s];
        info.results[r].name = m_chestNames[r];
        info.propBonus[r] = static_cast<double>(prize);
        info.propTexts[r] = "宝箱奖励 +" + std::to_string(prize) + "金币" + kPrizeLineColour;
    }
    return true;
}

}  // namespace vexal::props
