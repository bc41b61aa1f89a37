// The prop service of one table: the prop plug-in's requests (the bank, buying and using props),
// the wallet it shows, the card counter's counts after every play and the treasure chests after a
// round. The frames are those of net/messages/props.h (docs/props.md); the rules are in
// docs/game-rules.md. Plain C++ like the table: the table hands it the seats, and sends and
// persists what it changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "net/command.h"
#include "net/messages/props.h"
#include "server/deck.h"
#include "server/log.h"
#include "server/scoring.h"

namespace vexal::server {

struct Profile;
class Round;

struct PropConfig {
    bool on = true;          // off: every plug-in frame is refused and command 20 refuses the plug-in
    int chestOneIn = 3;      // a seat that may win a chest wins one with a chance of 1 in this
    int chestMostStakes = 5; // a chest holds 1 .. this many times the stake, each equally likely
    int mostOfAProp = 9999;  // an account holds at most this many of one prop
};

// What the service needs of its table.
class PropTable {
public:
    virtual ~PropTable() = default;
    // A player of flesh sits there (connected or not): only such seats hold an account.
    virtual bool propHuman(int seat) const = 0;
    // Anybody sits there, a bot included: a prop may be thrown at him.
    virtual bool propOccupied(int seat) const = 0;
    // The round running now, or nothing between rounds.
    virtual const Round* propRound() const = 0;
    virtual Profile& propProfile(int seat) = 0;
    virtual void propSend(int seat, const CommandFrame& frame) = 0;
    virtual void propBroadcast(const CommandFrame& frame) = 0;
    // The seat's account changed (coins, bank, props): it goes to the store with the table's
    // other changes.
    virtual void propProfileChanged(int seat) = 0;
};

class PropService {
public:
    PropService(const PropConfig& config, int table, int64_t stake, uint64_t seed, PropTable& seats, Logger& log);

    bool on() const { return m_config.on; }

    // A request from the connection of a seated human (commands 44, 45, and 19 with a plug-in
    // marker). Answers it, or refuses it with a reason and changes nothing.
    void receive(int seat, const CommandFrame& frame);
    // The answer to a plug-in frame from a connection that holds no seat.
    static CommandFrame refusedUnseated(const CommandFrame& frame);

    // A player sat down at `seat`: a new account there, nothing of the last one's carried over.
    void seated(int seat);
    // The player at `seat` is back on a new connection (a reconnect, a login taking the seat back):
    // the wallet again, and the counts when its counter runs.
    void resumed(int seat);
    // The seat was given up.
    void released(int seat);
    // Tells the seat's plug-in what its account holds now.
    void sendWallet(int seat, uint16_t requestNumber = 0);

    // The round was dealt: counters taken for it start and count for the first time.
    void roundStarted();
    // A play was reported: every running counter counts again.
    void played();
    // The round is decided: who wins a chest and its prize (all zero when the service is off).
    // The table adds the prizes to the coins with the settlement and sends the results first.
    ChestResults drawChests(const Scoring& scoring, uint8_t escapedBits);
    // The settlement is over: the round's counters are used up.
    void roundOver();

    // The cards of each rank `seat` has not seen in the round: the other seats' hands (two decks
    // less its own hand and everything played).
    CardCount unseenBy(int seat) const;

private:
    enum class Counter : uint8_t { None, NextRound, ThisRound };
    struct SeatState {
        bool greeted = false;  // its plug-in said hello since the player sat down
        Counter counter = Counter::None;
    };

    void refuse(int seat, uint16_t kind, uint16_t number, PropRefusal reason);
    void refuse(int seat, const CommandFrame& frame, PropRefusal reason);
    void bank(int seat, const PropRequest& r);
    void buy(int seat, const PropRequest& r);
    void useCounter(int seat, const PropRequest& r);
    void throwProp(int seat, const PropRequest& r);
    // Tells every table the seat's purse changed by `delta`, as a relief is told.
    void announceCoins(int seat, int64_t delta);

    std::string tag(int seat) const;

    PropConfig m_config;
    int m_index;
    int64_t m_stake;
    PropTable& m_table;
    Logger& m_log;
    Rng m_rng;  // the chests' own, so that the deals stay as the seed makes them
    std::array<SeatState, kSeats> m_seats{};
};

}  // namespace vexal::server
