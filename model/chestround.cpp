/*
 * Runs the chest round as a list of changes for a view to carry out. `start` sets out the chests
 * and the countdown, `countdownTick` and `click` lead to `reveal`, and `timerTick` counts the
 * prizes up and then settles. `notice` borrows the same label and timer, but only while no reveal
 * is running. `m_shown` tracks each chest's state, so show, hide and flight ignore indices outside
 * it, which after `unload` means every index until `setPlaces` runs again. Each public call
 * returns only its own changes, in the order they must be applied.
 */
#include "model/chestround.h"

#include <algorithm>
#include <cmath>

#include "model/settlementlines.h"

namespace vexal {

// Counts bytes rather than decoding: ASCII bytes add 1 and lead bytes add 2, so "金币" (six bytes)
// gives 4 columns.
int displayWidth(std::string_view utf8) {
    int width = 0;
    for (unsigned char c : utf8) {
        if (c < 0x80)
            width += 1;
        else if (c >= 0xC0)
            width += 2;  // the lead byte of a multi-byte character; its continuation bytes add nothing
    }
    return width;
}

namespace {

// Splits at each "|" and drops empty pieces, so "a||b|" gives {"a", "b"} and an empty text gives
// no pieces.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> pieces;
    size_t from = 0;
    // The `<=` lets a text ending in "|" reach the end once more, where `find` returns npos and
    // the loop stops.
    while (from <= text.size()) {
        const size_t bar = text.find('|', from);
        const size_t to = bar == std::string::npos ? text.size() : bar;
        if (to > from)
            pieces.push_back(text.substr(from, to - from));
        if (bar == std::string::npos)
            break;
        from = bar + 1;
    }
    return pieces;
}

// The count-up's whole coins; a hair over so that 10 × 9.9999… still shows 100, and never past
// the prize before the last tick.
long long wholeCoins(double amount) {
    // Example: 99.9999999 plus 1e-6 truncates to 100, while 99.5 stays 99.
    return static_cast<long long>(std::trunc(amount + (amount >= 0 ? 1e-6 : -1e-6)));
}

}  // namespace

ChestRoundModel::ChestRoundModel(std::function<double()> random) : m_random(std::move(random)) {}

void ChestRoundModel::setPlaces(const ChestPlaces& places) {
    m_places = places;
    // Every chest starts out hidden; the state vector's length bounds all later index checks.
    m_shown.assign(places.chests.size(), ChestShown::Hidden);
}

int ChestRoundModel::pick() {
    const double r = m_random ? m_random() : 0.0;
    // Rounds r × 4 to the nearest whole number, so r in [0, 1) yields 0..4, with 4 only for r ≥
    // 0.875; with no random source it always picks 0.
    return std::clamp(static_cast<int>(std::lround(r * 4)), 0, kChestsPerGroup - 1);
}

bool ChestRoundModel::hasResult(int seat) const {
    const ChestSeatResult& r = m_results[static_cast<size_t>(seat)];
    // A seat counts as having a result when either text is set; a prize alone does not count.
    return !r.name.empty() || !r.extraLines.empty();
}

ChestPoint ChestRoundModel::chestAt(int chest) const {
    return m_places.chests[static_cast<size_t>(chest)];
}

void ChestRoundModel::show(ChestChanges& out, int chest, bool clickable) {
    if (chest < 0 || static_cast<size_t>(chest) >= m_shown.size())
        return;
    m_shown[static_cast<size_t>(chest)] = clickable ? ChestShown::Clickable : ChestShown::Closed;
    out.push_back(chest::Show{chest, chestAt(chest), clickable});
}

void ChestRoundModel::hide(ChestChanges& out, int chest) {
    if (chest < 0 || static_cast<size_t>(chest) >= m_shown.size())
        return;
    m_shown[static_cast<size_t>(chest)] = ChestShown::Hidden;
    out.push_back(chest::Hide{chest});
}

void ChestRoundModel::flight(ChestChanges& out, int chest, ChestPoint from, ChestPoint to) {
    if (chest < 0 || static_cast<size_t>(chest) >= m_shown.size())
        return;
    // Integer steps that land exactly on `to` at the last step, e.g. from x 0 to 100 gives 20, 40,
    // 60, 80, 100, each followed by a 37 ms pause.
    for (int step = 1; step <= kChestFlightSteps; ++step) {
        const ChestPoint at{from.x + (to.x - from.x) * step / kChestFlightSteps,
                            from.y + (to.y - from.y) * step / kChestFlightSteps};
        out.push_back(chest::Move{chest, at});
        out.push_back(chest::Pause{kChestFlightStepMs});
    }
}

void ChestRoundModel::setCaption(ChestChanges& out, std::string_view text) {
    m_label.text = std::string(text);
    out.push_back(chest::Label{m_label});
}

ChestChanges ChestRoundModel::start(const std::array<ChestSeatResult, 4>& results, int pluginState) {
    ChestChanges out;
    // Any running notice or reveal timer is stopped first, so its ticks cannot act on the new
    // round.
    if (m_timer != TimerUse::None) {
        m_timer = TimerUse::None;
        out.push_back(chest::Timer{false, 0});
    }
    m_pluginState = pluginState;
    m_results = results;
    m_chosen = {-1, -1, -1, -1};
    m_ownChoiceMade = false;
    m_label.text.clear();

    int first = -1;
    for (int s = 0; s < 4 && first < 0; ++s)
        if (hasResult(s))
            first = s;
    // If no seat has a result, the label is cleared and the round goes straight to the score
    // sheet.
    if (first < 0) {
        m_label = ChestLabel{};
        out.push_back(chest::Label{m_label});
        out.push_back(chest::Settle{});
        return out;
    }

    std::string_view text;
    // When the own seat has a result, only its five chests appear, and only if the plug-in has
    // chests; the other seats get no groups or choices on this path.
    if (first == 0) {
        if (pluginState == 2)
            for (int c = 0; c < kChestsPerGroup; ++c)
                show(out, c, true);
        text = kChooseChestText;
    } else {
        int group = 0;
        // Each other seat with a result, in seat order, takes the next group of five chests (0..4,
        // then 5..9, then 10..14) and has its chest chosen by chance in advance.
        for (int s = 1; s < 4 && group < 3; ++s) {
            if (!hasResult(s))
                continue;
            const int base = group * kChestsPerGroup;
            for (int c = base; c < base + kChestsPerGroup; ++c)
                show(out, c, false);
            m_chosen[static_cast<size_t>(s)] = base + pick();
            ++group;
        }
        text = kWaitOthersText;
    }

    m_label = ChestLabel{};
    // For example, the nine characters of `kChooseChestText` take 18 columns, which gives a width
    // of 252, centred on the anchor.
    m_label.width = displayWidth(text) * kChestLabelUnit;
    m_label.height = 50;
    m_label.left = m_places.labelAnchor.x - m_label.width / 2;
    m_label.top = m_places.labelAnchor.y;
    m_label.colour = 0xFF0000;
    m_label.alignment = 1;
    m_label.shown = true;
    setCaption(out, std::string(text) + "\n" + std::to_string(kChestCountdownSeconds));

    m_countdown = kChestCountdownSeconds;
    m_countdownRunning = true;
    out.push_back(chest::Countdown{true});
    return out;
}

ChestChanges ChestRoundModel::countdownTick() {
    ChestChanges out;
    if (!m_countdownRunning)
        return out;
    --m_countdown;
    const auto stop = [&] {
        m_countdownRunning = false;
        out.push_back(chest::Countdown{false});
    };
    // A choice already made (by click) only stops the countdown; reveal has already run.
    if (m_ownChoiceMade) {
        stop();
    } else if (!hasResult(0)) {
        setCaption(out, std::string(kWaitPlayerText) + "\n" + std::to_string(m_countdown));
        // Starting from 5, this is reached after three ticks, when the other seats' chests chosen
        // in advance are revealed without an own chest.
        if (m_countdown <= 2) {
            stop();
            reveal(out, -1);
        }
    } else {
        setCaption(out, std::string(kChooseChestText) + "\n" + std::to_string(m_countdown));
        // After five ticks a chance chest is opened; marking the choice as made first keeps a late
        // click from opening a second one.
        if (m_countdown < 1) {
            stop();
            // The player let the time run out: a chest is opened for him as if he had chosen it.
            m_ownChoiceMade = true;
            reveal(out, pick());
        }
    }
    return out;
}

ChestChanges ChestRoundModel::click(int chestIndex) {
    ChestChanges out;
    // A click while the plug-in offers no chests unloads the chest images instead of choosing.
    if (m_pluginState != 2) {
        std::fill(m_shown.begin(), m_shown.end(), ChestShown::Hidden);
        out.push_back(chest::Unload{});
        return out;
    }
    if (m_ownChoiceMade || chestIndex < 0 || static_cast<size_t>(chestIndex) >= m_shown.size() ||
        m_shown[static_cast<size_t>(chestIndex)] != ChestShown::Clickable)
        return out;
    m_ownChoiceMade = true;
    reveal(out, chestIndex);
    return out;
}

void ChestRoundModel::reveal(ChestChanges& out, int ownChest) {
    if (ownChest >= 0)
        m_chosen[0] = ownChest;
    // The top-left corner that centres a closed chest on `revealCentre`.
    const ChestPoint centre{m_places.revealCentre.x - m_places.closed.width / 2,
                            m_places.revealCentre.y - m_places.closed.height / 2};
    for (int chosen : m_chosen) {
        if (chosen < 0)
            continue;
        // The chosen chest's group; e.g. chest 7 gives base 5, so chests 5, 6, 8 and 9 are hidden
        // if shown.
        const int base = chosen / kChestsPerGroup * kChestsPerGroup;
        for (int c = base; c < base + kChestsPerGroup; ++c)
            if (c != chosen && static_cast<size_t>(c) < m_shown.size() &&
                m_shown[static_cast<size_t>(c)] != ChestShown::Hidden)
                hide(out, c);
        if (static_cast<size_t>(chosen) < m_shown.size())
            flight(out, chosen, chestAt(chosen), centre);
    }
    // Chosen chests are hidden only after every flight, so each is visible during its own flight.
    for (int chosen : m_chosen)
        if (chosen >= 0)
            hide(out, chosen);
    if (m_pluginState == 2)
        out.push_back(chest::ShowGif{true});

    m_timer = TimerUse::Reveal;
    m_timerTicks = 0;
    m_timerLimit = std::max(1, m_places.steps);
    for (size_t s = 0; s < 4; ++s) {
        m_shownAmount[s] = 0;
        // E.g. a prize of 100 over 10 steps adds 10 per tick; the first label drawn here shows 0.
        m_increment[s] = m_results[s].prize / m_timerLimit;
    }
    countUp(out, false);
    out.push_back(chest::Timer{true, std::max(1, m_places.tickMillis)});
}

void ChestRoundModel::countUp(ChestChanges& out, bool final) {
    double largest = 0;
    bool anyPrize = false;
    int nameWidth = 0;
    int extraWidth = 0;
    for (const ChestSeatResult& r : m_results) {
        for (const std::string& piece : splitLines(r.extraLines))
            extraWidth = std::max(extraWidth, displayWidth(piece));
        if (r.prize == 0)
            continue;
        largest = anyPrize ? std::max(largest, r.prize) : r.prize;
        anyPrize = true;
        nameWidth = std::max(nameWidth, displayWidth(r.name));
    }
    // Amounts are padded with spaces on the left to the byte length of the largest prize's text so
    // that they line up.
    const size_t amountWidth = amountText(largest).size();

    std::vector<std::string> lines;
    for (size_t s = 0; s < 4; ++s) {
        const ChestSeatResult& r = m_results[s];
        if (r.prize != 0) {
            // While counting up, only whole coins are shown; the final pass uses the exact prize
            // text and sends each line to chat as well.
            std::string amount = final ? amountText(r.prize) : std::to_string(wholeCoins(m_shownAmount[s]));
            if (amount.size() < amountWidth)
                amount.insert(0, amountWidth - amount.size(), ' ');
            lines.push_back(r.name + amount + std::string(kCoinsWord));
            if (final)
                out.push_back(chest::ChatLine{lines.back()});
        }
        if (final)
            for (const std::string& piece : splitLines(r.extraLines)) {
                out.push_back(chest::ChatLine{piece});
                lines.push_back(piece);
            }
    }

    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    const int lineCount = static_cast<int>(lines.size());
    m_label.text = text;
    // Up to two lines keep a height of 50; four lines give 120.
    m_label.height = lineCount < 3 ? 50 : 30 * lineCount;
    // E.g. names 6 columns wide and amount 3 make 13 columns, so 182 pixels, unless an extra line
    // plus 4 is wider.
    m_label.width = kChestLabelUnit * std::max(nameWidth + static_cast<int>(amountWidth) + 4, extraWidth + 4);
    m_label.left = m_places.labelAnchor.x - m_label.width / 2;
    m_label.top = m_places.labelAnchor.y;
    m_label.colour = 0xFF0000;
    m_label.alignment = 1;
    m_label.fontSize = 0;
    m_label.shown = true;
    out.push_back(chest::Label{m_label});
    if (final) {
        // The strip shows one line per push: the label's lines side by side.
        std::string line;
        for (const std::string& l : lines)
            line += (line.empty() ? "" : "  ") + l;
        out.push_back(chest::Strip{line});
    }
}

ChestChanges ChestRoundModel::timerTick() {
    ChestChanges out;
    switch (m_timer) {
        case TimerUse::None:
            break;
        case TimerUse::Notice:
            // The notice label disappears after the number of ticks it asked for.
            if (++m_timerTicks >= m_timerLimit) {
                m_timer = TimerUse::None;
                out.push_back(chest::Timer{false, 0});
                m_label.text.clear();
                m_label.shown = false;
                out.push_back(chest::Label{m_label});
            }
            break;
        case TimerUse::Reveal: {
            ++m_timerTicks;
            for (size_t s = 0; s < 4; ++s)
                m_shownAmount[s] += m_increment[s];
            // The amounts grow on every tick, but the last tick draws the final text instead of
            // the running count.
            if (m_timerTicks < m_timerLimit) {
                countUp(out, false);
                break;
            }
            m_timer = TimerUse::None;
            out.push_back(chest::Timer{false, 0});
            countUp(out, true);
            if (m_pluginState == 2)
                out.push_back(chest::ShowGif{false});
            // Each opened chest appears centred on the reveal point, then flies to its seat's
            // destination.
            const ChestPoint at{m_places.revealCentre.x - m_places.opened.width / 2,
                                m_places.revealCentre.y - m_places.opened.height / 2};
            for (size_t s = 0; s < 4; ++s) {
                const int chosen = m_chosen[s];
                if (chosen < 0 || static_cast<size_t>(chosen) >= m_shown.size())
                    continue;
                m_shown[static_cast<size_t>(chosen)] = ChestShown::Opened;
                out.push_back(chest::Open{chosen, at});
                flight(out, chosen, at, m_places.seatDestinations[s]);
            }
            out.push_back(chest::Settle{});
            break;
        }
    }
    return out;
}

ChestChanges ChestRoundModel::notice(const std::string& text, const std::vector<int>& a, const std::vector<int>& b) {
    ChestChanges out;
    // `b` may be short; missing entries read as 0, which leaves the notice without a timer.
    if (text.empty() || a.size() != 4)
        return out;
    const auto bAt = [&](size_t i) { return i < b.size() ? b[i] : 0; };
    m_label = ChestLabel{};
    m_label.text = text;
    m_label.width = a[0];
    m_label.height = a[1];
    m_label.left = a[2];
    m_label.top = a[3];
    m_label.fontSize = bAt(2);
    // Only the low 24 bits are kept as the colour; alignment is held to 0..2.
    m_label.colour = static_cast<uint32_t>(bAt(3)) & 0xFFFFFFu;
    m_label.alignment = std::clamp(bAt(4), 0, 2);
    m_label.shown = true;
    out.push_back(chest::Label{m_label});
    // The reveal's count-up owns the timer while it runs; its next tick redraws the label anyway.
    if (m_timer == TimerUse::Reveal)
        return out;
    // Both the interval and the tick count must be at least 1 to start the notice's own timer.
    if (bAt(0) >= 1 && bAt(1) >= 1) {
        m_timer = TimerUse::Notice;
        m_timerTicks = 0;
        m_timerLimit = bAt(1);
        out.push_back(chest::Timer{true, bAt(0)});
    } else if (m_timer == TimerUse::Notice) {
        // An earlier notice's timer must not take this one away.
        m_timer = TimerUse::None;
        out.push_back(chest::Timer{false, 0});
    }
    return out;
}

void ChestRoundModel::stopEverything(ChestChanges& out) {
    m_timer = TimerUse::None;
    out.push_back(chest::Timer{false, 0});
    m_countdownRunning = false;
    out.push_back(chest::Countdown{false});
    m_chosen = {-1, -1, -1, -1};
    m_ownChoiceMade = false;
    // Every chest goes back to hidden, but the list keeps its length, so the chests can be used
    // again after a new round.
    std::fill(m_shown.begin(), m_shown.end(), ChestShown::Hidden);
    m_label = ChestLabel{};
    out.push_back(chest::Label{m_label});
}

ChestChanges ChestRoundModel::newRound() {
    ChestChanges out;
    stopEverything(out);
    out.push_back(chest::HideAll{});
    return out;
}

ChestChanges ChestRoundModel::unload() {
    ChestChanges out;
    stopEverything(out);
    out.push_back(chest::Unload{});
    // Emptying the list makes show, hide and flight do nothing until `setPlaces` runs again.
    m_shown.clear();
    return out;
}

}  // namespace vexal
