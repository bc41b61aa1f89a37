// The video relay's messages: every kind read back as written, fed whole or a byte at a time,
// and every length the wire gives checked before it is used.
#include <gtest/gtest.h>

#include "net/videowire.h"

namespace vexal::videowire {
namespace {

// value() throws when encode refuses a message, so a refused message fails the calling test
// instead of giving bytes.
Bytes wire(const Message& m) { return encode(m).value(); }

// Feeds the stream in pieces of `chunk` bytes, the last one shorter, and drains every complete
// message after each piece. It then checks that the reader neither failed nor holds leftover
// bytes, so a message cut anywhere must still come out whole and nothing may trail.
std::vector<Message> readAll(const Bytes& bytes, size_t chunk) {
    Reader r;
    std::vector<Message> out;
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        r.feed(std::span(bytes).subspan(at, std::min(chunk, bytes.size() - at)));
        while (std::optional<Message> m = r.next())
            out.push_back(std::move(*m));
    }
    EXPECT_FALSE(r.failed()) << r.error();
    EXPECT_EQ(r.buffered(), 0u);
    return out;
}

TEST(VideoWire, EveryMessageReadsBackAsWrittenWhateverTheCuts) {
    // Every kind appears at least once, including a payload with no bytes, a name outside ASCII
    // and a frame exactly at kMaxVideoFrame.
    const std::vector<Message> messages = {
        Login{kVersion, 3, "alice", "1a2b"},
        LoginAnswer{LoginResult::Refused},
        Logout{},
        Open{2, "玩家二"},
        Close{3},
        SlotState{1, 15, "bob"},
        Calling{"carol"},
        Payload{PayloadKind::Format, 1, {1, 2, 3}},
        Payload{PayloadKind::Property, 2, {}},
        Payload{PayloadKind::Frame, 3, Bytes(kMaxVideoFrame, 0xAB)},
    };
    Bytes stream;
    for (const Message& m : messages) {
        Bytes b = wire(m);
        stream.insert(stream.end(), b.begin(), b.end());
    }
    // The same stream is fed whole, then one byte, seven bytes and 4096 bytes at a time, and each
    // way must give the same list in order.
    for (size_t chunk : {stream.size(), size_t{1}, size_t{7}, size_t{4096}})
        EXPECT_EQ(readAll(stream, chunk), messages) << "chunk " << chunk;
}

// Encoding refuses each bound plus one (names, control payloads and frame payloads) and accepts a
// name exactly at kMaxVideoName.
TEST(VideoWire, NothingOverItsBoundIsBuilt) {
    const std::string longName(kMaxVideoName + 1, 'x');
    EXPECT_FALSE(encode(Login{kVersion, 3, longName, "0001"}));
    EXPECT_FALSE(encode(Open{1, longName}));
    EXPECT_FALSE(encode(Payload{PayloadKind::Format, 1, Bytes(kMaxVideoControl + 1)}));
    EXPECT_FALSE(encode(Payload{PayloadKind::Frame, 1, Bytes(kMaxVideoFrame + 1)}));
    EXPECT_TRUE(encode(Open{1, std::string(kMaxVideoName, 'x')}));
}

// A body built by hand, with its length in front as given.
Bytes framed(uint32_t length, Bytes body) {
    // Writes the length as four bytes, lowest first: a length of 0x0102 becomes 02 01 00 00. The
    // length may differ from the body's real size, so bad lengths can be sent.
    Bytes out = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length >> 16),
                 static_cast<uint8_t>(length >> 24)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
// Uses the body's true size as its length, for faults that lie in the body itself.
Bytes framed(Bytes body) { return framed(static_cast<uint32_t>(body.size()), body); }

TEST(VideoWire, AFaultyStreamStopsTheReaderForGood) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // A kind byte and a second byte, then zero bytes padding the body to one more than
    // kMaxVideoControl after those two.
    Bytes longControl = {static_cast<uint8_t>(Kind::Format), 1};
    longControl.resize(2 + kMaxVideoControl + 1);
    // The cases cover lengths (zero, past kMaxVideoMessage, 0xFFFFFFFF), kinds (99 and zero),
    // fields running short or left over, and bounds broken on the wire rather than in encode. An
    // Open gives a name length of 10 with only two bytes behind it.
    const Case cases[] = {
        {"zero length", framed(0, {})},
        {"length past the bound", framed(static_cast<uint32_t>(kMaxVideoMessage + 1), {})},
        {"length of four gigabytes", framed(0xFFFFFFFF, {})},
        {"unknown kind", framed({99})},
        {"kind zero", framed({0})},
        {"name running past the message", framed({static_cast<uint8_t>(Kind::Open), 1, 10, 'a', 'b'})},
        {"name over its bound", [] {
             // A Calling body whose length byte and name both go one past kMaxVideoName, otherwise
             // well formed.
             Bytes b = {static_cast<uint8_t>(Kind::Calling), static_cast<uint8_t>(kMaxVideoName + 1)};
             b.resize(b.size() + kMaxVideoName + 1, 'x');
             return framed(b);
         }()},
        {"bytes left over", framed({static_cast<uint8_t>(Kind::Close), 1, 2})},
        {"field missing", framed({static_cast<uint8_t>(Kind::SlotState), 1})},
        {"payload without its slot", framed({static_cast<uint8_t>(Kind::Frame)})},
        {"capture property over its bound", framed(longControl)},
        {"login answer out of range", framed({static_cast<uint8_t>(Kind::LoginAnswer), 7})},
    };
    for (const Case& c : cases) {
        Reader r;
        Bytes stream = c.bytes;
        // A valid Close follows each fault, so the reader must stop at the fault itself rather
        // than skip ahead to good data.
        Bytes good = wire(Close{1});
        stream.insert(stream.end(), good.begin(), good.end());
        r.feed(stream);
        EXPECT_FALSE(r.next()) << c.what;
        EXPECT_TRUE(r.failed()) << c.what;
        // Nothing after a fault is read, however good.
        r.feed(good);
        EXPECT_FALSE(r.next()) << c.what;
    }
}

// A frame payload missing only its last byte is held without failing. Feeding that byte completes
// the 1000-byte frame.
TEST(VideoWire, APartialMessageWaitsForTheRest) {
    Reader r;
    Bytes b = wire(Payload{PayloadKind::Frame, 2, Bytes(1000, 7)});
    r.feed(std::span(b).first(b.size() - 1));
    EXPECT_FALSE(r.next());
    EXPECT_FALSE(r.failed());
    r.feed(std::span(b).last(1));
    std::optional<Message> m = r.next();
    ASSERT_TRUE(m);
    EXPECT_EQ(std::get<Payload>(*m).bytes.size(), 1000u);
}

// The credential writes two bytes as four lowercase hex digits with zero padding: 0x1A and 0x2B
// give "1a2b", 0 and 5 give "0005". Parsing accepts exactly four lowercase hex digits and nothing
// else.
TEST(VideoWire, TheCredentialIsTheSessionTokenInHex) {
    EXPECT_EQ(sessionCredential(0x1A, 0x2B), "1a2b");
    EXPECT_EQ(sessionCredential(0, 5), "0005");
    EXPECT_EQ(parseSessionCredential("1a2b"), 0x1A2B);
    EXPECT_EQ(parseSessionCredential(sessionCredential(0xFF, 0xFF)), 0xFFFF);
    for (const char* bad : {"", "1a2", "1a2b3", "1A2B", "xyzw", "-001"})
        EXPECT_FALSE(parseSessionCredential(bad)) << bad;
}

}  // namespace
}  // namespace vexal::videowire
