/*
 * Builds and reads the prop plug-in's command frames at fixed byte offsets: each encoder starts
 * from the frame makeFrame gives for its command, writes the kind and request number into bytes
 * 8..11, then the kind's fields from byte 12, and each decoder reads the same offsets back. Only
 * the request and throw decoders check the command byte and field ranges, answering nothing on a
 * mismatch; the other decoders read whatever frame they are given.
 */
#include "net/messages/props.h"

#include "net/frame.h"

namespace vexal {

namespace {

constexpr size_t kFields = 12;

// Assembles the eight bytes most significant first; the cast back to signed lets a set top bit
// read as a negative amount, which the coin check in decodePropRequest turns away.
int64_t readBe64(const CommandFrame& f, size_t at) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i)
        v = v << 8 | f[at + i];
    return static_cast<int64_t>(v);
}

void writeBe64(CommandFrame& f, size_t at, int64_t value) {
    const auto v = static_cast<uint64_t>(value);
    for (size_t i = 0; i < 8; ++i)
        f[at + i] = static_cast<uint8_t>(v >> (8 * (7 - i)));
}

CommandFrame header(Command command, uint16_t kind, uint16_t number) {
    CommandFrame f = makeFrame(command, 0);
    writeBe16(f, kPropKindByte, kind);
    writeBe16(f, kPropRequestNumberByte, number);
    return f;
}

}  // namespace

// Prop ids run from 1, so id 2 reads kPropPrices[1], 200 coins; 0 and anything above kPropTypes
// give 0, which the buy check uses to refuse ids that name no prop.
int64_t propPrice(int id) { return id >= 1 && id <= kPropTypes ? kPropPrices[static_cast<size_t>(id - 1)] : 0; }

uint16_t propKindOf(const CommandFrame& f) { return readBe16(f, kPropKindByte); }
uint16_t propRequestNumberOf(const CommandFrame& f) { return readBe16(f, kPropRequestNumberByte); }

CommandFrame encode(const PropRequest& m) {
    CommandFrame f = header(Command::PluginB, m.kind, m.number);
    // Hello and any kind not listed carry the header alone.
    switch (m.kind) {
    case kPropKindCounter:
        f[kFields] = m.prop;
        break;
    case kPropKindDeposit:
    case kPropKindWithdraw:
        writeBe64(f, kFields, m.coins);
        break;
    case kPropKindBuy:
        f[kFields] = m.prop;
        writeBe16(f, kFields + 1, m.count);
        break;
    case kPropKindUse:
        f[kFields] = m.prop;
        f[kFields + 1] = m.target;
        break;
    case kPropKindChestOpened:
        f[kFields] = m.chest;
        break;
    default:
        break;
    }
    return f;
}

std::optional<PropRequest> decodePropRequest(const CommandFrame& f) {
    if (f[kCommandByte] != commandByte(Command::PluginB))
        return std::nullopt;
    PropRequest m;
    m.kind = propKindOf(f);
    m.number = propRequestNumberOf(f);
    // A kind is accepted only with its fields in range; a kind the client does not send, among
    // them the refused and card-count kinds, gives nothing.
    switch (m.kind) {
    case kPropKindHello:
        return m;
    case kPropKindCounter:
        m.prop = f[kFields];
        if (m.prop != kPropCardCounter)
            return std::nullopt;
        return m;
    case kPropKindDeposit:
    case kPropKindWithdraw:
        m.coins = readBe64(f, kFields);
        // Zero and negative amounts are refused, so a value whose top byte has its high bit set
        // never passes.
        if (m.coins < 1)
            return std::nullopt;
        return m;
    case kPropKindBuy:
        m.prop = f[kFields];
        m.count = readBe16(f, kFields + 1);
        if (propPrice(m.prop) == 0 || m.count < 1 || m.count > kMaxBuyCount)
            return std::nullopt;
        return m;
    case kPropKindUse:
        m.prop = f[kFields];
        m.target = f[kFields + 1];
        // target is unsigned, so only values above 3 fall outside the four seats.
        if ((m.prop != kPropFlower && m.prop != kPropEgg) || m.target > 3)
            return std::nullopt;
        return m;
    case kPropKindChestOpened:
        m.chest = f[kFields];
        if (m.chest >= kChests)
            return std::nullopt;
        return m;
    default:
        return std::nullopt;
    }
}

CommandFrame encode(const Wallet& m) {
    CommandFrame f = header(Command::PluginA, kPropKindWallet, m.number);
    // The three counts take bytes 28..33 and the prices start at 40, leaving 34..39 unwritten; the
    // egg's count sits at 32..33, its price at 56..63.
    writeBe64(f, 12, m.purse);
    writeBe64(f, 20, m.bank);
    for (size_t i = 0; i < m.counts.size(); ++i) {
        writeBe16(f, 28 + 2 * i, m.counts[i]);
        writeBe64(f, 40 + 8 * i, m.prices[i]);
    }
    return f;
}

Wallet decodeWallet(const CommandFrame& f) {
    Wallet m;
    m.number = propRequestNumberOf(f);
    m.purse = readBe64(f, 12);
    m.bank = readBe64(f, 20);
    for (size_t i = 0; i < m.counts.size(); ++i) {
        m.counts[i] = readBe16(f, 28 + 2 * i);
        m.prices[i] = readBe64(f, 40 + 8 * i);
    }
    return m;
}

CommandFrame encode(const PropRefused& m) {
    CommandFrame f = header(Command::PluginB, kPropKindRefused, m.number);
    writeBe16(f, 12, m.refusedKind);
    f[14] = static_cast<uint8_t>(m.reason);
    return f;
}

PropRefused decodePropRefused(const CommandFrame& f) {
    return PropRefused{propRequestNumberOf(f), readBe16(f, 12), static_cast<PropRefusal>(f[14])};
}

CommandFrame encode(const CardCount& m) {
    CommandFrame f = header(Command::PluginB, kPropKindCardCount, m.number);
    for (size_t i = 0; i < m.unseen.size(); ++i)
        f[12 + i] = m.unseen[i];
    return f;
}

CardCount decodeCardCount(const CommandFrame& f) {
    CardCount m;
    m.number = propRequestNumberOf(f);
    for (size_t i = 0; i < m.unseen.size(); ++i)
        m.unseen[i] = f[12 + i];
    return m;
}

CommandFrame encode(const ChestResults& m) {
    CommandFrame f = header(Command::PluginScoreReady, kPropKindChests, 0);
    for (size_t s = 0; s < m.wins.size(); ++s) {
        // Each seat takes nine bytes: seat 0's flag at 12 and prize at 13..20, seat 3's flag at 39
        // and prize at 40..47.
        f[12 + 9 * s] = m.wins[s] ? 1 : 0;
        writeBe64(f, 13 + 9 * s, m.prizes[s]);
    }
    return f;
}

ChestResults decodeChestResults(const CommandFrame& f) {
    ChestResults m;
    for (size_t s = 0; s < m.wins.size(); ++s) {
        // Only a flag byte of exactly 1 counts as a win.
        m.wins[s] = f[12 + 9 * s] == 1;
        m.prizes[s] = readBe64(f, 13 + 9 * s);
    }
    return m;
}

CommandFrame encode(const PropThrow& m) {
    CommandFrame f = makeFrame(Command::Chat, 0);
    // A throw rides a chat frame and is told apart from chat text only by this marker; the prop
    // and the two seats sit at bytes 8..10.
    writeBe32(f, kChatMarkerByte, kPropThrowMarker);
    f[8] = m.prop;
    f[9] = m.from;
    f[10] = m.to;
    return f;
}

std::optional<PropThrow> decodePropThrow(const CommandFrame& f) {
    if (f[kCommandByte] != commandByte(Command::Chat) || chatMarker(f) != kPropThrowMarker)
        return std::nullopt;
    return PropThrow{f[8], f[9], f[10]};
}

}  // namespace vexal
