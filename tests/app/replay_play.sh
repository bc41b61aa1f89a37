#!/usr/bin/env bash
# Four real tables play a round against the real server, which keeps its history; vexal-replay of
# that round from each table's seat must end on the score sheet that table drew: the same section
# of "info.vx", line for line, written into the replay's own folder.
# Usage: replay_play.sh BIN_DIR WORK_DIR [TIMEOUT_SECONDS]
set -u
bin=$(realpath "$1")
work=$2
limit=${3:-240}
rm -rf "$work" && mkdir -p "$work"
cd "$work" || exit 1

ASAN_OPTIONS=alloc_dealloc_mismatch=0:detect_leaks=0 "$bin/vexal-server" --port 0 --bot-wait off --turn-seconds 4 \
  --seed 23 --video-port 0 --history "$work/history" --log-level info >server.log 2>&1 &
server=$!
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  kill "$server" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

port=""
for _ in $(seq 50); do
  port=$(grep -o 'listening on 127.0.0.1:[0-9]*' server.log | grep -o '[0-9]*$')
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "server did not start"; cat server.log; exit 1; }

for i in 0 1 2 3; do
  # Each table has its own program folder (its own "info.vx") and runtime folder.
  mkdir -p "c$i/bin" "rt$i"
  ln -f "$bin/vexal" "c$i/bin/vexal" 2>/dev/null || cp "$bin/vexal" "c$i/bin/vexal"
  launch="player$i\$pw\$127.0.0.1\$$port\$12345Room 1\$0\$\$0\$\$\$1\$\$Vexal-$i\$0\$0\$"
  (cd "c$i" && QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
     VEXAL_RUNTIME_DIR="$work/rt$i" VEXAL_TRACE=1 VEXAL_AUTO_ANSWER=1 VEXAL_AUTOPLAY=1 VEXAL_AWAY=1 \
     exec ./bin/vexal "$launch" >log.txt 2>&1) &
  pids+=($!)
done

deadline=$((SECONDS + limit))
while [ $SECONDS -lt $deadline ]; do
  done_count=0
  for i in 0 1 2 3; do
    grep -q 'trace: score: 7:' "c$i/log.txt" 2>/dev/null && done_count=$((done_count + 1))
  done
  [ $done_count = 4 ] && break
  sleep 1
done
cleanup
trap - EXIT

file=$(ls "$work"/history/*.jsonl 2>/dev/null | head -n 1)
[ -n "$file" ] || { echo "the server wrote no history"; tail -20 server.log; exit 1; }
fail=0
for i in 0 1 2 3; do
  grep -q '^\[juNum:1\]' "c$i/bin/info.vx" 2>/dev/null || { echo "table $i drew no score sheet"; tail -15 "c$i/log.txt"; fail=1; continue; }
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
