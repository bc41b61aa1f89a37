// The frames between the plug-in and the server's prop service: what the plug-in sends (command
// 45 requests) and what it reads (44 wallet, 45 refusal and card counter, 46 chest results, 19
// with the throw marker). Plain C++; the layouts are written where they are read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "net/command.h"

namespace vexal::props::wire {

using Frame = std::array<uint8_t, kFrameSize>;

constexpr size_t kKindByte = 8;      // 16-bit, big-endian
constexpr size_t kRequestByte = 10;  // 16-bit, big-endian
constexpr size_t kFieldsByte = 12;
constexpr size_t kMarkerByte = 236;  // command 19: 32-bit, big-endian
constexpr uint32_t kThrowMarker = 260;

enum class Kind : uint16_t {
    Hello = 1024,
    CounterForRound = 1032,
    Deposit = 1040,
    Withdraw = 1048,
    Buy = 1056,
    Use = 1064,
    ChestOpened = 3088,
    Refused = 2048,
    CounterCounts = 2056,
};

enum class Prop : uint8_t { Counter = 1, Flower = 2, Egg = 3 };
constexpr int kPropCount = 3;
constexpr int kCounterRanks = 15;  // 3 .. K, A, 2, small joker, big joker

enum class Refusal : uint8_t {
    Malformed = 1,
    NotSeated = 2,
    RoundRunning = 3,
    NotEnoughCoins = 4,
    NotEnoughInBank = 5,
    NoPropLeft = 6,
    PropsOff = 7,
};

uint16_t kindOf(const Frame& f);
uint16_t requestOf(const Frame& f);

// Command 45 requests. Bytes 8..9 the kind, 10..11 the request number, then the kind's fields;
// the session token (260..261) is the table's to fill in when it sends the frame.
Frame hello(uint16_t request);
Frame counterForRound(uint16_t request);
Frame deposit(uint16_t request, int64_t coins);
Frame withdraw(uint16_t request, int64_t coins);
Frame buy(uint16_t request, Prop prop, int count);
Frame use(uint16_t request, Prop prop, int targetSeat);

struct Wallet {
    int64_t purse = 0;
    int64_t bank = 0;
    std::array<int, kPropCount> counts{};      // props 1, 2, 3
    std::array<int64_t, kPropCount> prices{};  // props 1, 2, 3
};

struct Refused {
    uint16_t kind = 0;  // the refused request's kind
    uint8_t reason = 0;
};

struct ChestResults {
    std::array<bool, 4> wins{};  // by absolute seat
    std::array<int64_t, 4> prizes{};
};

struct Throw {
    Prop prop = Prop::Flower;
    int from = 0;  // absolute seats
    int to = 0;
};

// Each answers nothing when the frame is not that message or its fields are out of range.
std::optional<Wallet> decodeWallet(const Frame& f);
std::optional<Refused> decodeRefused(const Frame& f);
std::optional<std::array<int, kCounterRanks>> decodeCounterCounts(const Frame& f);
std::optional<ChestResults> decodeChestResults(const Frame& f);
std::optional<Throw> decodeThrow(const Frame& f);

}  // namespace vexal::props::wire
