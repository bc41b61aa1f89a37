#!/usr/bin/env bash
# Four real tables play a round against the real server, which keeps its history; vexal-replay of
# that round from each table's seat must end on the score sheet that table drew: the same section
# of "info.vx", line for line, written into the replay's own folder.
# Usage: replay_play.sh BIN_DIR WORK_DIR [TIMEOUT_SECONDS]
set -u
bin=$(realpath "$1")
work=$2
limit=${3:-240}
here=$(dirname "$(realpath "$0")")
rm -rf "$work" && mkdir -p "$work"
cd "$work" || exit 1

source "$here/../e2e/e2e_lib.sh"
e2e_start_server --seed 23 --history "$work/history" --log-level info

for i in 0 1 2 3; do
  e2e_start_client "c$i" 1 "$(e2e_launch "player$i" pw 127.0.0.1 "$server_port" "Vexal-$i")"
done
e2e_wait_round "$limit" c0 c1 c2 c3 || exit 1
# The replays below start no table: nothing of the round may still run.
e2e_cleanup

file=$(ls "$work"/history/*.jsonl 2>/dev/null | head -n 1)
[ -n "$file" ] || { echo "the server wrote no history"; tail -20 server.log; exit 1; }
fail=0
for i in 0 1 2 3; do
  # The seat of player i in the round, from the history line.
  seat=$(python3 -c 'import json,sys; r=json.loads(open(sys.argv[1]).readline()); print([s["account"] for s in r["seats"]].index(sys.argv[2]))' \
         "$file" "player$i") || { echo "player$i is not in the history's first round"; fail=1; continue; }
  QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
    "$bin/vexal-replay" "$file" --round 1 --seat "$seat" --png "replay$i.png" --folder "replay$i" >"replay$i.log" 2>&1 \
    || { echo "vexal-replay for seat $seat failed"; cat "replay$i.log"; fail=1; continue; }
  python3 - "c$i/bin/info.vx" "replay$i/info.vx" <<'PY' || fail=1
import sys
def section(path):
    lines, inside = [], False
    for raw in open(path, 'rb').read().split(b'\n'):
        line = raw.strip()
        if line.startswith(b'['):
            inside = line == b'[juNum:1]'
        elif inside and line:
            lines.append(line)
    return lines
live, replay = section(sys.argv[1]), section(sys.argv[2])
if not live or live != replay:
    print('the replay of %s differs from its table:' % sys.argv[1])
    for a, b in zip(live + [b''] * len(replay), replay + [b''] * len(live)):
        if a != b:
            print('  table:  %s\n  replay: %s' % (a.decode('gbk', 'replace'), b.decode('gbk', 'replace')))
    sys.exit(1)
print('%s: %d lines, the same in the replay' % (sys.argv[1], len(live)))
PY
done
exit $fail
