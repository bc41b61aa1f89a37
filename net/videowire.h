// The video relay's messages, on a TCP connection of their own beside the game's: each one a
// 32-bit little-endian length, then that many bytes, the first of them the message's kind. Both
// the relay in the server and the table's transport use this codec; docs/video.md describes the
// protocol as a whole.
//
// Every length read from the wire is checked before anything is kept: a message longer than
// kMaxVideoMessage, a field running past its message, a name longer than kMaxVideoName or a
// control payload longer than kMaxVideoControl makes the stream unreadable, and the reader stops
// for good (the connection is to be closed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace vexal::videowire {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kVersion = 1;
inline constexpr size_t kLengthBytes = 4;
inline constexpr size_t kMaxVideoName = 64;          // account, credential and peer names
inline constexpr size_t kMaxVideoControl = 4 * 1024;  // a capture format or property
inline constexpr size_t kMaxVideoFrame = 512 * 1024;  // one picture
inline constexpr size_t kMaxVideoMessage = 1 + 1 + kMaxVideoFrame;  // kind, slot, picture
inline constexpr int kMaxSlots = 8;

enum class Kind : uint8_t {
    Login = 1,
    LoginAnswer = 2,
    Logout = 3,
    Open = 4,
    Close = 5,
    SlotState = 6,
    Calling = 7,
    Format = 8,
    Property = 9,
    Frame = 10,
};

enum class LoginResult : uint8_t {
    Accepted = 0,
    // The account sits at no table of this server, or the credential is not its game session's.
    Refused = 1,
    UnknownVersion = 2,
};

// Client to relay: who logs in, what proves it, and how many peer slots the client has.
struct Login {
    uint8_t version = kVersion;
    uint8_t slotCount = 0;
    std::string account;
    std::string credential;
    bool operator==(const Login&) const = default;
};
struct LoginAnswer {
    LoginResult result = LoginResult::Accepted;
    bool operator==(const LoginAnswer&) const = default;
};
// Client to relay: the client leaves; the relay closes the connection after it.
struct Logout {
    bool operator==(const Logout&) const = default;
};
// Client to relay: the client's slot `slot` is to reach `user`.
struct Open {
    uint8_t slot = 0;
    std::string user;
    bool operator==(const Open&) const = default;
};
// Client to relay: the client gives slot `slot` up.
struct Close {
    uint8_t slot = 0;
    bool operator==(const Close&) const = default;
};
// Relay to client: the state of the client's slot `slot`, which reaches `user` (an answer to an
// old request names the user it was about, so the client can tell it from one about a newer).
struct SlotState {
    uint8_t slot = 0;
    uint8_t state = 0;
    std::string user;
    bool operator==(const SlotState&) const = default;
};
// Relay to client: `user` has a slot open to this client and waits for one back.
struct Calling {
    std::string user;
    bool operator==(const Calling&) const = default;
};
// Both ways: what goes to or comes from the peer of a slot. From the client the slot is the one
// it sends on; from the relay it is the receiving client's slot of the sender.
enum class PayloadKind : uint8_t { Format, Property, Frame };
struct Payload {
    PayloadKind kind = PayloadKind::Frame;
    uint8_t slot = 0;
    Bytes bytes;
    bool operator==(const Payload&) const = default;
};

using Message = std::variant<Login, LoginAnswer, Logout, Open, Close, SlotState, Calling, Payload>;

// The message with its length in front, ready to be written. A message the reader would refuse
// (a name or payload over its bound) is never built: nothing is returned.
std::optional<Bytes> encode(const Message& m);
// Appends a payload message straight from the bytes it carries, with no copy of them before;
// false (nothing appended) when the bytes are over their bound.
bool appendPayload(Bytes& out, PayloadKind kind, uint8_t slot, std::span<const uint8_t> bytes);

// The largest payload a message of its kind may carry.
size_t maxPayload(PayloadKind kind);

// The account's credential for the relay: the game session's two token bytes as four hex digits.
std::string sessionCredential(uint8_t high, uint8_t low);
std::optional<uint16_t> parseSessionCredential(const std::string& text);

// Cuts a byte stream into messages. Bytes are fed as they arrive; next() gives each whole message
// once. After a fault it gives nothing more and says why.
class Reader {
public:
    void feed(std::span<const uint8_t> bytes);
    std::optional<Message> next();
    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }
    // Bytes held: a partial message, never more than one message's bound.
    size_t buffered() const { return m_buffer.size() - m_start; }

private:
    Bytes m_buffer;
    size_t m_start = 0;  // where the unread bytes begin
    std::string m_error;
};

}  // namespace vexal::videowire
