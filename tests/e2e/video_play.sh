#!/usr/bin/env bash
# Four real clients and the real server with its video relay play a round: three show the moving
# test pattern (VEXAL_VIDEO=pattern), the fourth has no source at all but video on. Each must show
# the pictures of exactly the other players with a source, each in the seat that player sits in;
# the fourth says once that it has no device; the round's end puts every portrait back.
# Usage: video_play.sh BIN_DIR WORK_DIR [TIMEOUT_SECONDS]
set -u
bin=$(realpath "$1")
work=$2
limit=${3:-240}
here=$(dirname "$(realpath "$0")")
rm -rf "$work" && mkdir -p "$work"
cd "$work" || exit 1
work=$(pwd)
. "$here/e2e_lib.sh"

video_port=$(e2e_free_port)
e2e_start_server --video-port "$video_port"
export VEXAL_VIDEO_PORT=$video_port
for i in 0 1 2 3; do
  if [ $i = 3 ]; then
    export VEXAL_VIDEO=none
    mkdir -p c3/bin && printf '[vidiosetting]\r\nvidiovalue=1\r\n' >c3/bin/vidiosetting.ini
  else
    export VEXAL_VIDEO=pattern
  fi
  e2e_start_client "c$i" 1 "$(e2e_launch "player$i" pw 127.0.0.1 "$server_port" "Vexal-$i")"
done
unset VEXAL_VIDEO

e2e_wait_round "$limit" c0 c1 c2 c3 || exit 1
fail=0
shown() { grep -oE "trace: video: seat [1-3] \(player[0-9]\) shows its video" "$1/log.txt" | grep -oE 'player[0-9]' | sort -u | tr '\n' ' '; }
for i in 0 1 2 3; do
  expected=""
  for j in 0 1 2; do [ $j != "$i" ] && expected="${expected}player$j "; done
  got=$(shown "c$i")
  [ "$got" = "$expected" ] || { echo "c$i showed video of: '$got', expected '$expected'"; fail=1; }
  # The seat a picture opened in is the seat its player sits in at this table.
  while read -r seat name; do
    grep -qE "trace: video: seat $seat \($name\) shows its portrait" "c$i/log.txt" ||
      { echo "c$i: seat $seat ($name) never went back to its portrait"; fail=1; }
  done < <(grep -oE "trace: video: seat [1-3] \(player[0-9]\) shows its video" "c$i/log.txt" | sort -u |
           sed -E 's/.*seat ([1-3]) \((player[0-9])\).*/\1 \2/')
  own=$(grep -c "trace: video: seat 0 (player$i) shows its video" "c$i/log.txt")
  nodevice=$(grep -c "trace: video: 您没有视频设备或您的视频源正在使用。" "c$i/log.txt")
  if [ $i = 3 ]; then
    [ "$own" = 0 ] && [ "$nodevice" = 1 ] || { echo "c3: own video $own times, no-device line $nodevice times"; fail=1; }
  else
    [ "$own" -ge 1 ] && [ "$nodevice" = 0 ] || { echo "c$i: own video $own times, no-device line $nodevice times"; fail=1; }
  fi
done
[ $fail = 0 ] || { for i in 0 1 2 3; do echo "== c$i"; grep 'video' "c$i/log.txt" | head -20; done; exit 1; }
echo "every table showed the others' video in their seats and put the portraits back at the round's end"
