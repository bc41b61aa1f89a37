#include "props/plugin/wire.h"

namespace vexal::props::wire {

namespace {

constexpr uint8_t kRequestCommand = commandByte(Command::PluginB);

uint64_t readBig(const Frame& f, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | f[at + static_cast<size_t>(i)];
    return v;
}

void writeBig(Frame& f, size_t at, int bytes, uint64_t v) {
    for (int i = bytes - 1; i >= 0; --i) {
        f[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v & 0xff);
        v >>= 8;
    }
}

int64_t readCoins(const Frame& f, size_t at) { return static_cast<int64_t>(readBig(f, at, 8)); }

Frame request(Kind kind, uint16_t number) {
    Frame f{};
    f[kCommandByte] = kRequestCommand;
    writeBig(f, kKindByte, 2, static_cast<uint16_t>(kind));
    writeBig(f, kRequestByte, 2, number);
    return f;
}

bool isCommand(const Frame& f, Command c) { return f[kCommandByte] == commandByte(c); }

}  // namespace

uint16_t kindOf(const Frame& f) { return static_cast<uint16_t>(readBig(f, kKindByte, 2)); }
uint16_t requestOf(const Frame& f) { return static_cast<uint16_t>(readBig(f, kRequestByte, 2)); }

Frame hello(uint16_t number) { return request(Kind::Hello, number); }

// 12: the prop id of the card counter.
Frame counterForRound(uint16_t number) {
    Frame f = request(Kind::CounterForRound, number);
    f[kFieldsByte] = static_cast<uint8_t>(Prop::Counter);
    return f;
}

// 12..19: the coins, signed 64-bit.
Frame deposit(uint16_t number, int64_t coins) {
    Frame f = request(Kind::Deposit, number);
    writeBig(f, kFieldsByte, 8, static_cast<uint64_t>(coins));
    return f;
}

Frame withdraw(uint16_t number, int64_t coins) {
    Frame f = request(Kind::Withdraw, number);
    writeBig(f, kFieldsByte, 8, static_cast<uint64_t>(coins));
    return f;
}

// 12: prop id; 13..14: the count.
Frame buy(uint16_t number, Prop prop, int count) {
    Frame f = request(Kind::Buy, number);
    f[kFieldsByte] = static_cast<uint8_t>(prop);
    writeBig(f, kFieldsByte + 1, 2, static_cast<uint16_t>(count));
    return f;
}

// 12: prop id; 13: the target's absolute seat.
Frame use(uint16_t number, Prop prop, int targetSeat) {
    Frame f = request(Kind::Use, number);
    f[kFieldsByte] = static_cast<uint8_t>(prop);
    f[kFieldsByte + 1] = static_cast<uint8_t>(targetSeat);
    return f;
}

// 44: 12..19 purse, 20..27 bank, 28..33 the counts of props 1..3 (16-bit each), 40..63 their
// prices (64-bit each). All big-endian.
std::optional<Wallet> decodeWallet(const Frame& f) {
    if (!isCommand(f, Command::PluginA) || kindOf(f) != 0)
        return std::nullopt;
    Wallet w;
    w.purse = readCoins(f, 12);
    w.bank = readCoins(f, 20);
    for (size_t i = 0; i < kPropCount; ++i) {
        w.counts[i] = static_cast<int>(readBig(f, 28 + 2 * i, 2));
        w.prices[i] = readCoins(f, 40 + 8 * i);
    }
    return w;
}

// 45 kind 2048: 12..13 the refused kind, 14 the reason.
std::optional<Refused> decodeRefused(const Frame& f) {
    if (!isCommand(f, Command::PluginB) || kindOf(f) != static_cast<uint16_t>(Kind::Refused))
        return std::nullopt;
    return Refused{static_cast<uint16_t>(readBig(f, 12, 2)), f[14]};
}

// 45 kind 2056: 12..26 the unseen cards of ranks 3 .. K, A, 2, small joker, big joker. Two decks
// hold eight of each rank and two of each joker; a count above that is not a count.
std::optional<std::array<int, kCounterRanks>> decodeCounterCounts(const Frame& f) {
    if (!isCommand(f, Command::PluginB) || kindOf(f) != static_cast<uint16_t>(Kind::CounterCounts))
        return std::nullopt;
    std::array<int, kCounterRanks> counts{};
    for (size_t i = 0; i < counts.size(); ++i) {
        counts[i] = f[12 + i];
        if (counts[i] > (i >= 13 ? 2 : 8))
            return std::nullopt;
    }
    return counts;
}

// 46: per absolute seat s at 12 + 9 s, one byte (1 = wins a chest), then the prize (64-bit).
std::optional<ChestResults> decodeChestResults(const Frame& f) {
    if (!isCommand(f, Command::PluginScoreReady))
        return std::nullopt;
    ChestResults r;
    for (size_t s = 0; s < 4; ++s) {
        const size_t at = 12 + 9 * s;
        r.wins[s] = f[at] == 1;
        r.prizes[s] = r.wins[s] ? readCoins(f, at + 1) : 0;
        if (r.prizes[s] < 0)
            return std::nullopt;
    }
    return r;
}

// 19 with 236..239 = 260: 8 prop id, 9 the thrower's seat, 10 the target's (absolute).
std::optional<Throw> decodeThrow(const Frame& f) {
    if (!isCommand(f, Command::Chat) || readBig(f, kMarkerByte, 4) != kThrowMarker)
        return std::nullopt;
    const uint8_t prop = f[8];
    if (prop != static_cast<uint8_t>(Prop::Flower) && prop != static_cast<uint8_t>(Prop::Egg))
        return std::nullopt;
    if (f[9] > 3 || f[10] > 3)
        return std::nullopt;
    return Throw{static_cast<Prop>(prop), f[9], f[10]};
}

}  // namespace vexal::props::wire
