// Server processes on an account store with scripted players, and what the store must hold
// afterwards: the checks shared by the SQLite and PostgreSQL tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "server/accounts.h"
#include "wireclient.h"

namespace vexal::server::testing {

// The player's own final amount of each round whose four settlement records it received, in order.
std::vector<int64_t> ownSettlements(const Player& p);

// Logs the player in, and again while the server refuses the login (the account's seat still held
// by a process that is going), until it is seated; false when it is not within half a minute.
bool loginOnceFree(Player& p, uint16_t port);

// Every account the store holds, read beside the server.
std::map<std::string, AccountRecord> readStore(const std::string& spec);

// A server on the store `spec` with three tables of four scripted players playing flat out, killed
// with SIGKILL in the middle of play. The store must then hold, for every account, its start coins
// plus a prefix of the settlements its player saw (at most one round more, whose frames the kill
// cut off), the same number of rounds for the four accounts of a table, coins that still add up to
// the table's start (every round moves coins between its four seats only), and at least what it
// held before the kill. A server restarted on the store then plays on from those coins.
void crashMidPlay(const std::string& spec);

}  // namespace vexal::server::testing
