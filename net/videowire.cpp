/*
 * Encodes and decodes the video relay's length-prefixed messages. A writer reserves a four-byte
 * little-endian length with begin(), appends the kind byte and the fields, and then lets finish()
 * fill in the count of everything after the length. encode() does this for each Message
 * alternative, and appendPayload() does it for payloads alone. Reader keeps arriving bytes in one
 * buffer with a start offset: next() reads the length, waits until the whole body is there, then
 * decodes the fields through Fields, whose bounds checks turn any short, overlong or unknown
 * message into a lasting error. Session credentials are two bytes written as four lowercase hex
 * digits and parsed back.
 */
#include "net/videowire.h"

#include <cstring>

namespace vexal::videowire {

namespace {

// The least significant byte comes first, so a length of 300 is written as 2C 01 00 00. The four
// bytes at `at` must already exist, as begin() provides.
void putLength(Bytes& out, size_t at, uint32_t length) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(length >> (8 * i));
}

// Reserves the length, writes the kind; finish() fills the length in.
size_t begin(Bytes& out, Kind kind) {
    // The returned offset marks where this message starts, so several messages can be appended to
    // one buffer and each one finished on its own.
    const size_t at = out.size();
    out.resize(at + kLengthBytes);
    out.push_back(static_cast<uint8_t>(kind));
    return at;
}

void finish(Bytes& out, size_t at) {
    // The length counts the kind byte and every field but not the length bytes themselves. For a
    // Logout at offset 0 the size is 5, so 5 - 0 - 4 = 1, and the message is 01 00 00 00 03.
    putLength(out, at, static_cast<uint32_t>(out.size() - at - kLengthBytes));
}

// A name goes out as one length byte followed by its characters. Over kMaxVideoName (64), nothing
// is written and false makes encode() drop the whole message, the same bound Fields::name()
// enforces when reading.
bool putName(Bytes& out, const std::string& name) {
    if (name.size() > kMaxVideoName)
        return false;
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    return true;
}

// Frame, and any value outside the three enumerators, falls through to Kind::Frame.
Kind kindOf(PayloadKind k) {
    switch (k) {
    case PayloadKind::Format:
        return Kind::Format;
    case PayloadKind::Property:
        return Kind::Property;
    case PayloadKind::Frame:
        break;
    }
    return Kind::Frame;
}

// Reads fields of one message's body; any read past the end marks it bad.
class Fields {
public:
    explicit Fields(std::span<const uint8_t> body) : m_body(body) {}
    // Past the end it yields 0 and sets the bad flag instead of reading, so a decoder can read
    // every field unconditionally and check whole() once at the end.
    uint8_t byte() {
        if (m_at >= m_body.size()) {
            m_bad = true;
            return 0;
        }
        return m_body[m_at++];
    }
    std::string name() {
        const size_t n = byte();
        // A bad flag from the length byte, a length over 64 or one longer than the bytes left all
        // mark the message bad. Because m_at never passes the body size, the subtraction cannot
        // wrap.
        if (m_bad || n > kMaxVideoName || n > m_body.size() - m_at) {
            m_bad = true;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(m_body.data() + m_at), n);
        m_at += n;
        return s;
    }
    // Takes every remaining byte and leaves the position at the end, so whole() holds; payload
    // bytes have no length field of their own.
    std::span<const uint8_t> rest() {
        auto r = m_body.subspan(m_at);
        m_at = m_body.size();
        return r;
    }
    // Every byte read and none missing.
    bool whole() const { return !m_bad && m_at == m_body.size(); }

private:
    std::span<const uint8_t> m_body;
    size_t m_at = 0;
    bool m_bad = false;
};

}  // namespace

size_t maxPayload(PayloadKind kind) { return kind == PayloadKind::Frame ? kMaxVideoFrame : kMaxVideoControl; }

// The bound is checked before anything is written, so a refused payload leaves `out` untouched;
// otherwise the message is kind, slot, then the bytes.
bool appendPayload(Bytes& out, PayloadKind kind, uint8_t slot, std::span<const uint8_t> bytes) {
    if (bytes.size() > maxPayload(kind))
        return false;
    const size_t at = begin(out, kindOf(kind));
    out.push_back(slot);
    out.insert(out.end(), bytes.begin(), bytes.end());
    finish(out, at);
    return true;
}

// A name over its bound clears ok, and the partly written bytes are thrown away along with the
// nullopt. Payloads go through appendPayload(), which writes its own length, hence the early
// return before finish().
std::optional<Bytes> encode(const Message& message) {
    Bytes out;
    bool ok = true;
    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Payload>) {
                ok = appendPayload(out, m.kind, m.slot, m.bytes);
                return;
            } else {
                size_t at = 0;
                if constexpr (std::is_same_v<T, Login>) {
                    at = begin(out, Kind::Login);
                    out.push_back(m.version);
                    out.push_back(m.slotCount);
                    ok = putName(out, m.account) && putName(out, m.credential);
                } else if constexpr (std::is_same_v<T, LoginAnswer>) {
                    at = begin(out, Kind::LoginAnswer);
                    out.push_back(static_cast<uint8_t>(m.result));
                } else if constexpr (std::is_same_v<T, Logout>) {
                    at = begin(out, Kind::Logout);
                } else if constexpr (std::is_same_v<T, Open>) {
                    at = begin(out, Kind::Open);
                    out.push_back(m.slot);
                    ok = putName(out, m.user);
                } else if constexpr (std::is_same_v<T, Close>) {
                    at = begin(out, Kind::Close);
                    out.push_back(m.slot);
                } else if constexpr (std::is_same_v<T, SlotState>) {
                    at = begin(out, Kind::SlotState);
                    out.push_back(m.slot);
                    out.push_back(m.state);
                    ok = putName(out, m.user);
                } else if constexpr (std::is_same_v<T, Calling>) {
                    at = begin(out, Kind::Calling);
                    ok = putName(out, m.user);
                }
                finish(out, at);
            }
        },
        message);
    if (!ok)
        return std::nullopt;
    return out;
}

// Each byte is split into its high and low nibble, high first: 0x3A and 0x07 give "3a07".
std::string sessionCredential(uint8_t high, uint8_t low) {
    static const char kHex[] = "0123456789abcdef";
    return {kHex[high >> 4], kHex[high & 15], kHex[low >> 4], kHex[low & 15]};
}

// Accepts exactly four lowercase hex digits; an uppercase letter or any other character gives
// nothing. For "3a07" the value grows 0x3, 0x3a, 0x3a0, 0x3a07 as each digit shifts in.
std::optional<uint16_t> parseSessionCredential(const std::string& text) {
    if (text.size() != 4)
        return std::nullopt;
    uint16_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0)
            return std::nullopt;
        value = static_cast<uint16_t>(value << 4 | digit);
    }
    return value;
}

void Reader::feed(std::span<const uint8_t> bytes) {
    if (failed())
        return;
    // Whatever was read goes first, so the buffer holds at most one partial message beside this.
    if (m_start > 0) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

std::optional<Message> Reader::next() {
    if (failed())
        return std::nullopt;
    // While fewer than four bytes, or less than the whole body, are available, nothing is returned
    // and the bytes wait for the next feed().
    const size_t available = m_buffer.size() - m_start;
    if (available < kLengthBytes)
        return std::nullopt;
    const uint8_t* p = m_buffer.data() + m_start;
    const uint32_t length = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    // A zero length could carry no kind byte, and a length over kMaxVideoMessage (two bytes plus
    // 512 KiB) is refused before its body is awaited, so the buffer never grows past one message's
    // bound. The error keeps failed() true from then on.
    if (length == 0 || length > kMaxVideoMessage) {
        m_error = "message length " + std::to_string(length) + " out of bounds";
        return std::nullopt;
    }
    if (available - kLengthBytes < length)
        return std::nullopt;
    std::span<const uint8_t> body(p + kLengthBytes, length);
    // The message is consumed before decoding, so a malformed one is never retried.
    m_start += kLengthBytes + length;
    // `body` points into the buffer, which stays as it is until the next feed().
    const auto kind = static_cast<Kind>(body[0]);
    Fields f(body.subspan(1));
    std::optional<Message> m;
    // A kind byte outside the enum matches no case and leaves m empty, which the check below
    // treats as malformed.
    switch (kind) {
    case Kind::Login: {
        Login l;
        l.version = f.byte();
        l.slotCount = f.byte();
        l.account = f.name();
        l.credential = f.name();
        m = std::move(l);
        break;
    }
    case Kind::LoginAnswer: {
        const uint8_t r = f.byte();
        // Result values past UnknownVersion leave m empty and so count as malformed.
        if (r <= static_cast<uint8_t>(LoginResult::UnknownVersion))
            m = LoginAnswer{static_cast<LoginResult>(r)};
        break;
    }
    case Kind::Logout:
        m = Logout{};
        break;
    case Kind::Open: {
        Open o;
        o.slot = f.byte();
        o.user = f.name();
        m = std::move(o);
        break;
    }
    case Kind::Close:
        m = Close{f.byte()};
        break;
    case Kind::SlotState: {
        SlotState s;
        s.slot = f.byte();
        s.state = f.byte();
        s.user = f.name();
        m = std::move(s);
        break;
    }
    case Kind::Calling:
        m = Calling{f.name()};
        break;
    case Kind::Format:
    case Kind::Property:
    case Kind::Frame: {
        Payload pl;
        pl.kind = kind == Kind::Format ? PayloadKind::Format
                  : kind == Kind::Property ? PayloadKind::Property
                                           : PayloadKind::Frame;
        pl.slot = f.byte();
        auto rest = f.rest();
        // An oversized payload leaves m empty, and its bytes are copied only after the check.
        if (rest.size() > maxPayload(pl.kind))
            break;
        pl.bytes.assign(rest.begin(), rest.end());
        m = std::move(pl);
        break;
    }
    }
    // The message is malformed when no alternative was built or its fields did not use exactly the
    // body, since a missing byte and a trailing one both fail whole(). The buffer is dropped
    // because the reader stops for good.
    if (!m || !f.whole()) {
        m_error = "malformed message of kind " + std::to_string(body[0]);
        m_buffer.clear();
        m_start = 0;
        return std::nullopt;
    }
    // With every buffered byte consumed, the buffer is emptied at once, so the next feed() has
    // nothing to erase.
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return m;
}

}  // namespace vexal::videowire
