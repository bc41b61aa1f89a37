#!/usr/bin/env python3
"""Checks what four clients with the prop plug-in traced in props_play.sh against the server's log:
the held fourth settlement frame, the chest round and its prizes on the score sheet, the bank's
deposit and withdrawal and that they outlived a restart, and the card counter's counts after every
play the counter's holder saw."""
import re
import sys
from collections import Counter
from pathlib import Path

work = Path(sys.argv[1])
problems = []


def lines_of(path):
    return path.read_text(errors="replace").splitlines()


server = lines_of(work / "server1.log")
seat_of = {}
prizes = {}  # seat -> coins
reliefs = Counter()  # seat -> coins given after the round
settled = 0
for line in server:
    m = re.search(r"seat (\d): player(\d) sits down", line)
    if m:
        seat_of[int(m.group(2))] = int(m.group(1))
    m = re.search(r"seat (\d): player\d wins a chest of (\d+)", line)
    if m and settled == 0:
        prizes[int(m.group(1))] = int(m.group(2))
    m = re.search(r"seat (\d): player\d gets a relief of (\d+)", line)
    if m and settled == 1:
        reliefs[int(m.group(1))] += int(m.group(2))
    # Only the first round is played out; the next may have begun when the server stops.
    if re.search(r"round \d+ settled", line):
        settled += 1
client_of = {seat: i for i, seat in seat_of.items()}
logs = {i: lines_of(work / f"c{i}" / "log.txt") for i in range(4)}


def index_of(lines, pattern, start=0):
    for k in range(start, len(lines)):
        if re.search(pattern, lines[k]):
            return k
    return -1


# ---- the fourth settlement frame waits for the plug-in's results, then goes on to the sheet
for i, lines in logs.items():
    started = index_of(lines, r"trace: plugin: started, chests 1")
    held = index_of(lines, r"trace: plugin: settlement held")
    released = index_of(lines, r"trace: plugin: settlement released", max(held, 0))
    sheet = index_of(lines, r"trace: score: 7:", max(released, 0))
    if started < 0:
        problems.append(f"client {i}: the plug-in did not start with chests")
    if held < 0 or released < 0 or sheet < 0:
        problems.append(f"client {i}: held {held}, released {released}, score sheet {sheet}: not in that order")
    records = [k for k, l in enumerate(lines) if "trace: settlement-record:" in l]
    # Each record is traced as it arrives; the fourth is the one held.
    if len(records) < 4 or not (records[3] < held and (len(records) == 4 or held < records[4])):
        problems.append(f"client {i}: the hold is not at the fourth of the records {records} (held at {held})")

# ---- the chests: the server's prizes, the chest round and the score sheet
if not prizes:
    problems.append("the server gave no chest although every winner gets one")
sheets = {}
for i, lines in logs.items():
    lists = {}
    for line in lines:
        m = re.match(r"trace: score: (\d): (.*)$", line)
        if m:
            lists[int(m.group(1))] = m.group(2).split("|")
    if len(lists) == 8:
        sheets[i] = lists
    else:
        problems.append(f"client {i}: {len(lists)} score lists traced")

amount_of = {}  # seat -> the result box's final amount
for i, lists in sheets.items():
    own = seat_of[i]
    for r in range(4):
        seat = (own + r) & 3
        prize_lines = [l for l in lists[r] if l.startswith("宝箱奖励")]
        want = [f"宝箱奖励 +{prizes[seat]}金币"] if seat in prizes else []
        if prize_lines != want:
            problems.append(f"client {i}: seat {seat}'s column has {prize_lines}, the server gave {want}")
        m = re.fullmatch(r"最终分: (-?\d+)金币", lists[r + 4][-1])
        if not m:
            problems.append(f"client {i}: seat {seat}'s result box {lists[r + 4]}")
            continue
        amount = int(m.group(1))
        if amount_of.setdefault(seat, amount) != amount:
            problems.append(f"client {i}: seat {seat} ends on {amount}, another client shows {amount_of[seat]}")
if len(amount_of) == 4 and sum(amount_of.values()) != sum(prizes.values()):
    problems.append(f"the final amounts {amount_of} do not add up to the prizes {prizes} the house pays")

chosen = {}
for seat in prizes:
    lines = logs[client_of[seat]]
    if index_of(lines, r"trace: prop-chest: offered") < 0:
        problems.append(f"seat {seat} won a chest and was offered none")
    clicked = index_of(lines, r"trace: prop-chest: clicks chest \d")
    waited = index_of(lines, r"trace: prop-chest: letting the countdown run out")
    chosen[seat] = "clicked" if clicked >= 0 else "waited" if waited >= 0 else "neither"
if len(prizes) >= 2 and sorted(set(chosen.values())) != ["clicked", "waited"]:
    problems.append(f"the chest winners did {chosen}: one should click, another let the countdown run out")
for i, lines in logs.items():
    results = [l for l in lines if l.startswith("trace: prop-chest: result:")]
    shown = results[-1] if results else ""
    for seat, prize in prizes.items():
        # The count-up's lines: the winner's name, then the prize padded to the largest one's width.
        if not re.search(rf"player{client_of[seat]} 获得 *{prize}金币", shown):
            problems.append(f"client {i}: the chest round ended on {shown!r}, without seat {seat}'s {prize}")

# ---- the bank, the shop and the restart, from player0's plug-in window


def wallets(lines):
    out = []
    for k, line in enumerate(lines):
        m = re.match(r"trace: prop-wallet: purse (\d+) 金币 \| bank (\d+) 金币 \| held (\d+) (\d+) (\d+)$", line)
        if m:
            out.append((k, tuple(int(g) for g in m.groups())))
    return out


c0 = logs[0]
seen = wallets(c0)
states = [w for _, w in seen]


def follows(before, after):
    return any(states[k] == before and after in states[k + 1:] for k in range(len(states)))


deposit = next(((w, k) for k, w in enumerate(states[1:], 1)
                if w[0] == states[k - 1][0] - 5000 and w[1] == states[k - 1][1] + 5000), None)
if not deposit:
    problems.append(f"player0's window never showed a deposit of 5000: {states}")
else:
    w, k = deposit
    withdrawn = (w[0] + 2000, w[1] - 2000) + w[2:]
    if withdrawn not in states[k + 1:]:
        problems.append(f"player0's window never showed 2000 taken back out after {w}: {states}")
    else:
        k = states.index(withdrawn, k + 1)
        bought = (withdrawn[0] - 2000, withdrawn[1], withdrawn[2] + 1) + withdrawn[3:]
        used = bought[:2] + (bought[2] - 1,) + bought[3:]
        if bought not in states[k + 1:] or used not in states[states.index(bought, k + 1) + 1:]:
            problems.append(f"player0's window never showed the counter bought ({bought}) and used ({used}): {states}")
for text in ("已存入 5000 金币", "已取出 2000 金币", "已购买"):
    if not any(l.startswith("trace: prop-status: " + text) for l in c0):
        problems.append(f"player0's window never said {text!r}")

# The wallet the server sends after the settlement arrives while the fourth record is held.
held_at = index_of(c0, r"trace: plugin: settlement held")
before = [w for k, w in seen if k < held_at]
after = [w for k, w in seen if k > held_at]
if not before or not after:
    problems.append(f"player0's wallet before ({before[-1:]}) or after ({after[:1]}) the round is missing")
else:
    gained = after[0][0] - before[-1][0]
    own = seat_of.get(0)
    if own in amount_of and gained != amount_of[own] + reliefs[own]:
        problems.append(f"player0's purse moved by {gained}, the score sheet says {amount_of[own]} "
                        f"and the relief was {reliefs[own]}")
    again = wallets(lines_of(work / "again" / "log.txt"))
    if not again:
        problems.append("after the restart player0's plug-in showed no wallet")
    elif again[-1][1][:2] != after[-1][:2]:
        problems.append(f"after the restart player0's plug-in shows purse and bank {again[-1][1][:2]}, "
                        f"before it {after[-1][:2]}")

# ---- the card counter: unseen = two decks with their jokers less the own hand and the others' plays
RANKS = ["3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A", "2", "小王", "大王"]


def rank_of(card):
    if card.startswith(("小王", "大王")):
        return card[:2]
    return card[1:]


full = Counter({r: 8 for r in RANKS[:13]})
full.update({"小王": 2, "大王": 2})
unseen = None
counter_lines = 0
waiting_for_count = False
for line in c0[:index_of(c0, r"trace: score: 7:")]:
    if line.startswith("trace: hand: 27 | ") and unseen is None:
        unseen = full - Counter(rank_of(c) for c in line.split(" | ", 1)[1].split())
        continue
    m = re.match(r"trace: play: seat (\d) cards (\d+) .*\| (.*)$", line)
    if m and unseen is not None:
        seat, n = int(m.group(1)), int(m.group(2))
        if waiting_for_count:
            problems.append(f"no counts after a play before: {line}")
        if seat != 0 and n > 0:
            cards = m.group(3).split()[-n:]
            unseen = unseen - Counter(rank_of(c) for c in cards)
            waiting_for_count = counter_lines > 0
        continue
    m = re.match(r"trace: prop-counter: ([\d ]+)$", line)
    if m:
        counter_lines += 1
        waiting_for_count = False
        shown = [int(x) for x in m.group(1).split()]
        want = [unseen[r] for r in RANKS] if unseen is not None else None
        if shown != want:
            problems.append(f"the counter shows {shown}, the plays seen leave {want}")
if waiting_for_count:
    problems.append("no counts after the round's last play with cards")
if counter_lines < 2:
    problems.append(f"the card counter showed counts {counter_lines} times")
if not any(l == "trace: prop-counter: hidden" for l in c0):
    problems.append("the card counter's strip did not go when the round ended")

for p in problems:
    print(p)
print(f"chests {prizes} ({chosen}), final amounts {amount_of}, counter shown {counter_lines} times")
sys.exit(1 if problems else 0)
