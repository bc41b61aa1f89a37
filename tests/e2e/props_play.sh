#!/usr/bin/env bash
# The props with the real plug-in, the real server and four real clients. Each client has the
# plug-in beside it and the prop switch on in its launch string; the server gives every winner a
# treasure chest (--chest-odds 1) and keeps the accounts in an SQLite store.
#   Phase 1: player0 opens the bank with F1, deposits 5000 and takes 2000 back out through the
#   plug-in's window, buys a card counter in the shop (F3) and uses it with F2 once the round is
#   dealt. The round is played out (VEXAL_AUTOPLAY); of the chest winners the first in seat order
#   clicks a chest, the other lets the countdown run out.
#   Phase 2: the server stops and starts again on the same store; player0 logs in from a fresh
#   client folder and opens the bank.
# props_check.py then reads what the clients traced against what the server logged.
# Usage: props_play.sh BIN_DIR WORK_DIR [TIMEOUT_SECONDS]
set -u
bin=$(realpath "$1")
work=$2
limit=${3:-200}
here=$(dirname "$(realpath "$0")")
rm -rf "$work" && mkdir -p "$work"
cd "$work" || exit 1
[ -f "$bin/plugin/tools/Gorvel.dll" ] || { echo "no plug-in at $bin/plugin/tools/Gorvel.dll"; exit 1; }

source "$here/e2e_lib.sh"

# e2e_launch with the prop switch (field 14) on, plug-in number 7.
launch_with_props() {
  e2e_launch "$@" | sed 's/\$0\$0\$$/$1$7$/'
}

# start_client DIR AWAY SCRIPT ACCOUNT PORT: a client with its own copy of the plug-in.
start_client() {
  mkdir -p "$1/bin/plugin/tools"
  cp "$bin/plugin/tools/Gorvel.dll" "$1/bin/plugin/tools/Gorvel.dll"
  VEXAL_PROP_SCRIPT="$3" e2e_start_client "$1" "$2" "$(launch_with_props "$4" pw 127.0.0.1 "$5" "Vexal-$4")"
}

e2e_start_server --log-level info --chest-odds 1 --store "$work/props.db" --video-port 0
server_pid=${e2e_pids[-1]}

# player0 plays by hand (no away mode), so the ready countdown leaves time for the bank first.
scripts=(
  "until:seated|wait:500|key:F1|wait:800|type:amount:5000|click:deposit|wait:800|type:amount:2000|click:withdraw|wait:800|key:F3|wait:300|click:buy1|wait:800|click:close|chest:share:2|until:dealt|wait:1000|key:F2"
  "chest:share:3"
  "chest:share:1"
  "chest:share:4"
)
for i in 0 1 2 3; do
  away=1
  [ "$i" = 0 ] && away=0
  start_client "c$i" "$away" "${scripts[$i]}" "player$i" "$server_port"
  # One after the other, so the seats are taken in this order.
  sleep 0.3
done

e2e_wait_round "$limit" c0 c1 c2 c3 || exit 1

# Phase 2: the clients go, the server stops cleanly and starts again on its store.
for p in "${e2e_pids[@]}"; do [ "$p" = "$server_pid" ] || kill "$p" 2>/dev/null; done
kill -TERM "$server_pid"
for _ in $(seq 100); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$server_pid" 2>/dev/null && { echo "the server did not stop"; exit 1; }
mv server.log server1.log
e2e_start_server --log-level info --chest-odds 1 --store "$work/props.db" --video-port 0
start_client again 1 "until:login|wait:300|key:F1" player0 "$server_port"
e2e_wait_for again/log.txt 'trace: prop-wallet: purse [0-9]' 30 ||
  { echo "player0's plug-in showed no wallet after the restart"; grep -v '^sound' again/log.txt | tail -20; exit 1; }
mv server.log server2.log

python3 "$here/props_check.py" "$work" || exit 1
echo "the plug-in held the settlement, showed the chests, the counter and the bank, and the bank outlived a restart"
