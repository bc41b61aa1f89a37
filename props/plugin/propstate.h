// What the plug-in knows and decides, without a widget: the seats and their names, the wallet,
// the requests under way, the card counter, the chest results and the throw target. The windows
// draw what it answers; the plug-in object turns its answers into outbox items.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "props/plugin.h"
#include "net/messages/props.h"

namespace vexal::props {

// A line for the bank window's status row, red when it reports a refusal.
struct StatusLine {
    std::string text;
    bool refusal = false;
};

struct Flight {
    uint8_t prop = kPropFlower;
    int fromSeat = 0;  // relative seats
    int toSeat = 0;
};

// What one received frame changes, for the windows and the outbox to act on.
struct Received {
    std::vector<std::string> history;
    std::optional<Wallet> wallet;
    std::optional<StatusLine> status;
    std::optional<std::array<uint8_t, kCountedRanks>> counts;
    std::optional<Flight> flight;
};

// What a player's action asks for: a frame to send and/or a line to say why not (or what follows).
struct Intent {
    std::optional<CommandFrame> frame;
    std::string history;
    std::optional<StatusLine> status;
};

// The score sheet's colour of the chest prize lines: decimal, 8 digits, read the same whichever
// order the reader takes the colour's bytes in.
inline constexpr const char* kPrizeLineColour = "11534512";  // 0xB000B0

class PropState {
public:
    // Seats. False when the seat cannot be placed: no such relative seat, no single seat bit, or
    // a seat that contradicts the own seat the earlier ones gave.
    bool seat(const SeatInfo& info);
    void clearSeat(int relativeSeat);
    bool seated(int relativeSeat) const;
    std::string nameOf(int relativeSeat) const;
    int relativeOf(int absoluteSeat) const;
    int absoluteOf(int relativeSeat) const;

    Received receive(const CommandFrame& frame);

    // The round as the table reports it: a deal starts one, the fourth settlement ends it.
    void roundStarted();
    void roundEnded();
    bool inRound() const { return m_inRound; }

    Intent hello();
    Intent useCounter();
    Intent throwAt(uint8_t prop, int relativeSeat);
    Intent throwAtTarget(uint8_t prop) { return throwAt(prop, target()); }
    Intent deposit(const std::string& amount);
    Intent withdraw(const std::string& amount);
    Intent buy(uint8_t prop, int count);

    // The seat F4 and F5 throw at: a seated other player; F6 moves it to the next one.
    int target() const;
    int nextTarget();
    void setTarget(int relativeSeat) { m_target = relativeSeat; }

    // The chest results of the round for the score sheet; false until they came.
    bool scoreInfo(ScoreInfo& info) const;

    const std::optional<Wallet>& wallet() const { return m_wallet; }
    // Flowers and eggs the seat has received since it sat down (index 0 flowers, 1 eggs).
    std::array<int, 2> received(int relativeSeat) const;

    static std::string propName(uint8_t prop);

private:
    struct Seat {
        bool present = false;
        std::string name;
        int absolute = 0;
        std::array<int, 2> received{};
    };
    struct Pending {
        uint16_t kind;
        std::string success;  // the status line when the wallet answers it
        std::string action;   // the refusal line's first word
    };

    uint16_t nextRequest();
    Intent send(const PropRequest& request, std::string success, std::string action);
    Intent coins(uint16_t kind, const std::string& amount);
    std::string refusalText(const PropRefused& r);

    std::array<Seat, 4> m_seats;
    int m_ownSeat = -1;
    std::optional<Wallet> m_wallet;
    std::map<uint16_t, Pending> m_pending;
    uint16_t m_lastRequest = 0;
    bool m_inRound = false;
    bool m_counterAsked = false;
    int m_target = 0;
    std::optional<ChestResults> m_chests;
    std::array<std::string, 4> m_chestNames;  // by relative seat, as the names stood at the results
};

}  // namespace vexal::props
