// The prop plug-in's frames: the byte layout both sides read, and which requests are well formed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/frame.h"
#include "net/messages/props.h"

namespace vexal {
namespace {

// Builds a command-45 frame with the request kind at bytes 8–9 and request number 0x0102 at bytes
// 10–11, then overwrites the listed bytes. Every other byte keeps makeFrame's value.
CommandFrame request(uint16_t kind, std::vector<std::pair<size_t, uint8_t>> bytes) {
    CommandFrame f = makeFrame(Command::PluginB, 0);
    writeBe16(f, 8, kind);
    writeBe16(f, 10, 0x0102);
    for (auto [at, v] : bytes)
        f[at] = v;
    return f;
}

TEST(PropMessages, RequestsAreReadFromTheirBytes) {
    auto hello = decodePropRequest(request(1024, {}));
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->kind, kPropKindHello);
    EXPECT_EQ(hello->number, 0x0102);

    // 300,000 coins, most significant byte first.
    auto deposit = decodePropRequest(request(1040, {{17, 0x04}, {18, 0x93}, {19, 0xE0}}));
    ASSERT_TRUE(deposit);
    // Bytes 17–19 are the low end of a big-endian field: 0x04·65536 + 0x93·256 + 0xE0 = 300,000.
    EXPECT_EQ(deposit->coins, 300'000);

    // The prop is at byte 12 and the count is 16-bit big-endian at bytes 13–14, so {13: 0, 14: 99}
    // reads as 99.
    auto buy = decodePropRequest(request(1056, {{12, 2}, {13, 0}, {14, 99}}));
    ASSERT_TRUE(buy);
    EXPECT_EQ(buy->prop, 2);
    EXPECT_EQ(buy->count, 99);

    // For a use, byte 13 is the target seat, the same byte that holds the count's high byte in a
    // buy.
    auto use = decodePropRequest(request(1064, {{12, 3}, {13, 2}}));
    ASSERT_TRUE(use);
    EXPECT_EQ(use->prop, 3);
    EXPECT_EQ(use->target, 2);

    auto chest = decodePropRequest(request(3088, {{12, 14}}));
    ASSERT_TRUE(chest);
    EXPECT_EQ(chest->chest, 14);

    // Every request kind survives its own encoder.
    const std::vector<PropRequest> sent = {
        {kPropKindCounter, 7, 1, 0, 0, 0, 0},  {kPropKindWithdraw, 8, 0, 0, 1, 0, 0},
        {kPropKindBuy, 9, 1, 1, 0, 0, 0},      {kPropKindUse, 10, 2, 0, 0, 3, 0},
        {kPropKindChestOpened, 11, 0, 0, 0, 0, 0},
    };
    // Every field is compared, so a field the encoder leaves out or the decoder misreads shows up
    // as a mismatch.
    for (const PropRequest& r : sent) {
        auto back = decodePropRequest(encode(r));
        ASSERT_TRUE(back) << r.kind;
        EXPECT_EQ(back->kind, r.kind);
        EXPECT_EQ(back->number, r.number);
        EXPECT_EQ(back->prop, r.prop);
        EXPECT_EQ(back->count, r.count);
        EXPECT_EQ(back->coins, r.coins);
        EXPECT_EQ(back->target, r.target);
        EXPECT_EQ(back->chest, r.chest);
    }
}

TEST(PropMessages, RequestsOutOfRangeAreMalformed) {
    struct Case {
        const char* name;
        CommandFrame frame;
    };
    // The same well-formed hello under command 44 must be refused, because requests are read only
    // from command 45.
    CommandFrame notA45 = request(1024, {});
    notA45[kCommandByte] = 44;
    const std::vector<Case> cases = {
        {"unknown kind", request(1025, {})},
        {"a server kind", request(2048, {})},
        {"not command 45", notA45},
        {"counter of prop 2", request(1032, {{12, 2}})},
        {"deposit of 0", request(1040, {})},
        {"negative withdrawal", request(1048, {{12, 0x80}})},
        {"buy prop 0", request(1056, {{12, 0}, {14, 1}})},
        {"buy prop 4", request(1056, {{12, 4}, {14, 1}})},
        {"buy none", request(1056, {{12, 1}})},
        {"buy 100", request(1056, {{12, 1}, {14, 100}})},
        {"buy 256 (low byte 0)", request(1056, {{12, 1}, {13, 1}})},
        {"use the card counter", request(1064, {{12, 1}, {13, 1}})},
        {"use at seat 4", request(1064, {{12, 2}, {13, 4}})},
        {"chest 15", request(3088, {{12, 15}})},
    };
    // Each case's name is printed if its frame decodes.
    for (const Case& c : cases)
        EXPECT_FALSE(decodePropRequest(c.frame)) << c.name;
}

TEST(PropMessages, ServerFramesHaveTheContractsLayout) {
    Wallet w;
    w.number = 0x0A0B;
    w.purse = 0x0102030405060708;
    w.bank = 5;
    w.counts = {1, 0x0203, 3};
    // The wallet goes out as command 44 with kind 0. Bytes 10–11 hold the request number, the
    // purse is big-endian at bytes 12–19, and the bank ends at byte 27.
    CommandFrame f = encode(w);
    EXPECT_EQ(f[3], 44);
    EXPECT_EQ(f[6], 0);
    EXPECT_EQ(f[8], 0);
    EXPECT_EQ(f[9], 0);
    EXPECT_EQ(f[10], 0x0A);
    EXPECT_EQ(f[11], 0x0B);
    EXPECT_EQ(f[12], 0x01);
    EXPECT_EQ(f[19], 0x08);
    EXPECT_EQ(f[27], 5);
    // Each prop count is 16-bit big-endian at bytes 28–29, 30–31 and 32–33, so 0x0203 fills bytes
    // 30 and 31.
    EXPECT_EQ(f[29], 1);
    EXPECT_EQ(f[30], 2);
    EXPECT_EQ(f[31], 3);
    EXPECT_EQ(f[33], 3);
    // Prices: 2000 = 0x07D0, 200 = 0xC8.
    EXPECT_EQ(f[46], 0x07);
    // Prices are 8-byte fields ending at bytes 47, 55 and 63.
    EXPECT_EQ(f[47], 0xD0);
    EXPECT_EQ(f[55], 0xC8);
    EXPECT_EQ(f[63], 0xC8);
    const Wallet back = decodeWallet(f);
    EXPECT_EQ(back.purse, w.purse);
    EXPECT_EQ(back.bank, 5);
    EXPECT_EQ(back.counts, w.counts);
    EXPECT_EQ(back.prices, kPropPrices);

    // A refusal has kind 2048, the request number at bytes 10–11, the refused kind at bytes 12–13
    // and the reason at byte 14.
    CommandFrame refused = encode(PropRefused{3, kPropKindDeposit, PropRefusal::RoundRunning});
    EXPECT_EQ(refused[3], 45);
    EXPECT_EQ(readBe16(refused, 8), 2048);
    EXPECT_EQ(readBe16(refused, 10), 3);
    EXPECT_EQ(readBe16(refused, 12), 1040);
    EXPECT_EQ(refused[14], 3);

    // A count has one byte per rank starting at byte 12, so unseen[14] is at byte 26.
    CardCount count;
    count.unseen[0] = 8;
    count.unseen[14] = 2;
    CommandFrame counted = encode(count);
    EXPECT_EQ(readBe16(counted, 8), 2056);
    EXPECT_EQ(counted[12], 8);
    EXPECT_EQ(counted[26], 2);
    EXPECT_EQ(decodeCardCount(counted).unseen, count.unseen);

    // Each seat takes 9 bytes from byte 12: a win flag, then an 8-byte prize. For seat 2 the flag
    // is at 30 and the prize at 31–38, so 300 = 0x012C puts 0x01 at 37 and 0x2C at 38.
    ChestResults chests;
    chests.wins[2] = true;
    chests.prizes[2] = 300;
    CommandFrame c = encode(chests);
    EXPECT_EQ(c[3], 46);
    EXPECT_EQ(c[12 + 18], 1);
    EXPECT_EQ(c[12 + 18 + 7], 0x01);
    EXPECT_EQ(c[12 + 18 + 8], 0x2C);
    EXPECT_EQ(c[12], 0);
    const ChestResults cb = decodeChestResults(c);
    EXPECT_EQ(cb.wins, chests.wins);
    EXPECT_EQ(cb.prizes, chests.prizes);

    // PropThrow{prop 2, from 1, to 3} puts those three values at bytes 8, 9 and 10 of a chat frame
    // (command 19) carrying the plug-in marker at bytes 236–239.
    CommandFrame thrown = encode(PropThrow{2, 1, 3});
    EXPECT_EQ(thrown[3], 19);
    EXPECT_TRUE(isPluginMessage(thrown));
    EXPECT_EQ(thrown[236], 0);
    EXPECT_EQ(thrown[237], 0);
    EXPECT_EQ(thrown[238], 1);
    EXPECT_EQ(thrown[239], 4);
    EXPECT_EQ(thrown[8], 2);
    EXPECT_EQ(thrown[9], 1);
    EXPECT_EQ(thrown[10], 3);
    ASSERT_TRUE(decodePropThrow(thrown));
    EXPECT_EQ(decodePropThrow(thrown)->to, 3);
    // A plain chat frame without the marker does not decode as a throw.
    CommandFrame chat = makeFrame(Command::Chat, 1);
    EXPECT_FALSE(decodePropThrow(chat));
}

}  // namespace
}  // namespace vexal
