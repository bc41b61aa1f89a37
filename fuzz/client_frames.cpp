// Bytes from the game server, as the table receives them: into the receive ring, cut into frames,
// through the dispatcher into the round, session and chat models (and the prop plug-in's side when
// it runs). The models decide only; what they ask for is dropped.
// Input: settings bytes (see fuzz/input.h; 0 plug-in running, 1 countdown ticks after each frame),
// then frames of 272 bytes, each one arrival from the socket.
#include <cstddef>
#include <cstdint>

#include "fuzz/input.h"
#include "model/chat.h"
#include "model/pluginmodel.h"
#include "model/roundmodel.h"
#include "model/sessionmodel.h"
#include "net/dispatcher.h"
#include "net/messages/chat.h"
#include "net/messages/login.h"
#include "net/rings.h"

namespace vexal {
namespace {

class Table final : public DispatchHandlers {
public:
    Transport transport;
    SessionState state;
    RoundModel round{state};
    SessionModel session{state, round, [] { return std::array<int, 3>{12, 0, 0}; }};
    ChatModel chat;
    QuickPhrases phrases{{std::vector<std::string>{"a", "b"}, std::vector<std::string>{"c"}}};
    PluginModel plugin{state};
    bool pluginRunning = false;

    uint8_t ownSeatBit() const override { return state.own.seatBit; }
    bool pluginLoaded() const override { return pluginRunning && plugin.loaded(); }
    void onRoundMessage(const RoundMessage& message) override {
        if (std::holds_alternative<Deal>(message))
            session.ownDealStarted();
        if (pluginLoaded()) {
            if (const auto* record = std::get_if<SettlementRecord>(&message)) {
                bool held = false;
                plugin.settlementRecord(*record, held);
                if (held)
                    return;
            }
        }
        round.receive(message);
    }
    void onSessionMessage(const SessionMessage& message) override { session.receive(message); }
    void onChat(const CommandFrame& frame) override { chat.receive(decodeChatLine(frame), chatSeats(state), phrases); }
    void onReconnectAnswer(const CommandFrame& frame) override {
        session.reconnectAnswered(decodeReconnectAnswer(frame).accepted);
    }
    void pluginReceive(const CommandFrame&) override {}
    void setPluginScoreReady() override { plugin.resultsArrived(); }
    void ownDealArriving() override { plugin.newRound(); }
};

}  // namespace
}  // namespace vexal

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vexal;
    const fuzz::Records input({data, size}, kFrameSize);
    Table table;
    table.pluginRunning = input.setting(0) & 1;
    const bool ticks = input.setting(1) & 1;
    if (table.pluginRunning) {
        table.plugin.seatDescribed(0);
        table.plugin.loadAnswered(true, true, input.setting(0) & 2);
    }
    Dispatcher dispatcher(table.transport, table);
    for (size_t k = 0; k < input.count(); ++k) {
        if (!acceptGameBytes(table.transport, input.at(k)))
            break;
        // A departure held back waits for the score sheet, as it does at the table.
        while (receiveStep(table.transport, [&](const CommandFrame& f) { dispatcher.Dispatch(f); }) ==
               ReceiveResult::Dispatched) {
        }
        if (ticks) {
            table.round.tickCallCountdown();
            table.round.tickPlayCountdown();
        }
    }
    return 0;
}
