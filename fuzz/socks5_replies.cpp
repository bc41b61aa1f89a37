// The proxy's replies to the SOCKS5 handshake, split over arrivals as the input says.
// Input: byte 0 whether a user name is set (bit 0) and the host is a name (bit 1), then pieces of
// one length byte and that many reply bytes; the socket closes when the input ends.
#include <cstddef>
#include <cstdint>

#include "fuzz/input.h"
#include "net/socks5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vexal;
    fuzz::Cursor in({data, size});
    const uint8_t flags = in.byte();
    Socks5Settings settings;
    if (flags & 1) {
        settings.userName = "user";
        settings.password = "secret";
    }
    settings.serverHost = (flags & 2) ? "game.example" : "10.0.0.7";
    settings.serverPort = 4000;
    Socks5Handshake handshake(settings);
    handshake.start();
    while (!in.empty()) {
        const auto piece = in.take(in.byte());
        socks5ConnectReplyLength(piece);
        const Socks5Handshake::Step step = handshake.feed(piece);
        if (step.action == Socks5Handshake::Step::Action::Fail ||
            step.action == Socks5Handshake::Step::Action::Through)
            return 0;
    }
    handshake.socketClosed();
    return 0;
}
