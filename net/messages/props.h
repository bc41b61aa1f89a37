// The prop plug-in's frames with the server's prop service: requests (45 from the client), the
// wallet (44), refusals and card counts (45 from the server), chest results (46) and a thrown
// prop (19 with marker 260). The table client forwards them without reading them; the plug-in
// and the server both build and read them here. docs/props.md is the contract.
//
// Every integer is big-endian; coins are signed 64-bit. Bytes not named are 0.
// Header of 44, 45 and 46: bytes 8..9 the kind, 10..11 the request number (an answer repeats the
//   request's), the kind's fields from byte 12.
// 45 from the client: 1024 hello; 1032 counter (12 prop id 1); 1040 deposit and 1048 withdraw
//   (12..19 coins); 1056 buy (12 prop id, 13..14 count 1..99); 1064 use (12 prop id 2 or 3, 13 the
//   target's absolute seat); 3088 chest opened (12 chest index 0..14).
// 44 kind 0, wallet: 12..19 purse, 20..27 bank, 28.. the counts of props 1, 2, 3 (16-bit each),
//   40.. their prices (64-bit each).
// 45 kind 2048, refused: 12..13 the refused kind, 14 the reason (PropRefusal).
// 45 kind 2056, card counter: 12..26 the unseen cards of ranks 3 .. K, A, 2, small joker, big joker.
// 46 kind 0, chest results: per absolute seat s at 12 + 9 s one byte (1 = wins a chest), then the
//   prize (64-bit).
// 19, a throw: 236..239 the marker 260; 8 prop id; 9 from seat; 10 to seat (absolute seats).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "net/command.h"

namespace vexal {

// The props and their prices in coins.
inline constexpr uint8_t kPropCardCounter = 1;
inline constexpr uint8_t kPropFlower = 2;
inline constexpr uint8_t kPropEgg = 3;
inline constexpr int kPropTypes = 3;  // ids 1 .. kPropTypes
inline constexpr std::array<int64_t, kPropTypes> kPropPrices = {2000, 200, 200};
// The price of prop `id`; 0 for an id that names no prop.
int64_t propPrice(int id);

// The kinds of bytes 8..9.
inline constexpr uint16_t kPropKindWallet = 0;       // 44
inline constexpr uint16_t kPropKindChests = 0;       // 46
inline constexpr uint16_t kPropKindHello = 1024;     // 45 from the client ...
inline constexpr uint16_t kPropKindCounter = 1032;
inline constexpr uint16_t kPropKindDeposit = 1040;
inline constexpr uint16_t kPropKindWithdraw = 1048;
inline constexpr uint16_t kPropKindBuy = 1056;
inline constexpr uint16_t kPropKindUse = 1064;
inline constexpr uint16_t kPropKindChestOpened = 3088;
inline constexpr uint16_t kPropKindRefused = 2048;    // ... and from the server
inline constexpr uint16_t kPropKindCardCount = 2056;

inline constexpr int kMaxBuyCount = 99;
inline constexpr int kChests = 15;
inline constexpr size_t kPropKindByte = 8;
inline constexpr size_t kPropRequestNumberByte = 10;
inline constexpr uint32_t kPropThrowMarker = 260;

enum class PropRefusal : uint8_t {
    Malformed = 1,
    NotSeated = 2,
    RoundRunning = 3,
    NotEnoughCoins = 4,
    NotEnoughInBank = 5,
    NoPropLeft = 6,
    PropsOff = 7,
};

// The header of any plug-in frame, whatever else it holds.
uint16_t propKindOf(const CommandFrame& f);
uint16_t propRequestNumberOf(const CommandFrame& f);

// A request of the plug-in (45). Only the fields of its kind mean anything.
struct PropRequest {
    uint16_t kind = 0;
    uint16_t number = 0;
    uint8_t prop = 0;    // counter, buy, use
    uint16_t count = 0;  // buy
    int64_t coins = 0;   // deposit, withdraw
    uint8_t target = 0;  // use: the absolute seat thrown at
    uint8_t chest = 0;   // chest opened
};
CommandFrame encode(const PropRequest& m);
// The request a frame carries; nothing when it is not a command 45 of a request kind with its
// fields in range: a prop the kind takes (1 for the counter, 1..3 to buy, 2 or 3 to use), a count
// of 1..99, at least 1 coin, a seat 0..3, a chest 0..14. What the account holds is not its concern.
std::optional<PropRequest> decodePropRequest(const CommandFrame& f);

struct Wallet {
    uint16_t number = 0;
    int64_t purse = 0;
    int64_t bank = 0;
    std::array<uint16_t, kPropTypes> counts{};
    std::array<int64_t, kPropTypes> prices = kPropPrices;
};
CommandFrame encode(const Wallet& m);
Wallet decodeWallet(const CommandFrame& f);

struct PropRefused {
    uint16_t number = 0;
    uint16_t refusedKind = 0;
    PropRefusal reason = PropRefusal::Malformed;
};
CommandFrame encode(const PropRefused& m);
PropRefused decodePropRefused(const CommandFrame& f);

// Unseen cards by rank: index 0 rank 3 .. index 12 rank 15 (the 2), 13 small joker, 14 big joker.
inline constexpr int kCountedRanks = 15;
struct CardCount {
    uint16_t number = 0;
    std::array<uint8_t, kCountedRanks> unseen{};
};
CommandFrame encode(const CardCount& m);
CardCount decodeCardCount(const CommandFrame& f);

struct ChestResults {
    std::array<bool, 4> wins{};
    std::array<int64_t, 4> prizes{};
};
CommandFrame encode(const ChestResults& m);
ChestResults decodeChestResults(const CommandFrame& f);

struct PropThrow {
    uint8_t prop = 0;
    uint8_t from = 0;
    uint8_t to = 0;
};
CommandFrame encode(const PropThrow& m);
// Nothing when the frame is not a command 19 with the throw's marker.
std::optional<PropThrow> decodePropThrow(const CommandFrame& f);

}  // namespace vexal
