#!/usr/bin/env bash
# Four real clients against the real server play one round by themselves: one drives its turns
# through its own controls (VEXAL_AUTOPLAY), three more also sit in away mode. Every client must
# reach the score sheet, trace the lines the server's records imply, and write "info.vx".
# Usage: round_play.sh BIN_DIR WORK_DIR [TIMEOUT_SECONDS]
set -u
bin=$(realpath "$1")
work=$2
limit=${3:-240}
here=$(dirname "$(realpath "$0")")
rm -rf "$work" && mkdir -p "$work"
cd "$work" || exit 1

source "$here/e2e_lib.sh"
e2e_start_server --log-level info

for i in 0 1 2 3; do
  away=1
  [ "$i" = 0 ] && away=0
  e2e_start_client "c$i" $away "$(e2e_launch "player$i" pw 127.0.0.1 "$server_port" "Vexal-$i")"
done
e2e_wait_round "$limit" c0 c1 c2 c3 || exit 1
python3 "$here/round_check.py" "$work" || exit 1
echo "round played to the score sheet on all four clients"
