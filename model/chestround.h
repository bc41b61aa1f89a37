// The treasure-chest round after a round's end, and the notice label the prop plug-in asks for:
// which chests stand, which are chosen (by the player, by chance, or beforehand for the other
// seats), the countdown, the reveal's moves and the counted-up prizes. Plain data and decisions;
// `ChestView` draws the changes, the table's glue carries out the rest.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vexal {

struct ChestPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ChestPoint&) const = default;
};

struct ChestSize {
    int width = 0;
    int height = 0;
    bool operator==(const ChestSize&) const = default;
};

// Where everything stands, in table units.
struct ChestPlaces {
    std::vector<ChestPoint> chests;              // the top-left corner of chest 0, 1, ...
    ChestPoint revealCentre;                     // the point a chosen chest flies to
    std::array<ChestPoint, 4> seatDestinations;  // where an opened chest ends, per relative seat
    ChestPoint labelAnchor;                      // the centre of the label's top edge
    int tickMillis = 100;                        // the count-up's tick
    int steps = 10;                              // the count-up's ticks
    ChestSize closed;
    ChestSize opened;
};

// A relative seat's outcome of the round's chest draw.
struct ChestSeatResult {
    std::string name;        // with extraLines empty: the seat won nothing
    std::string extraLines;  // further lines, separated by "|"
    double prize = 0;        // in coins
};

// The notice label, all of it: the view shows exactly this.
struct ChestLabel {
    std::string text;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int fontSize = 0;  // points; 0: the table's own size for it
    uint32_t colour = 0xFF0000;
    int alignment = 1;  // 0 left, 1 centre, 2 right
    bool shown = false;
    bool operator==(const ChestLabel&) const = default;
};

// What a decision asks for, in order.
namespace chest {
struct Show { int index = 0; ChestPoint at; bool clickable = false; };  // closed, at its size
struct Hide { int index = 0; };      // hidden and disabled
struct HideAll {};                   // every chest image hidden and disabled
struct Unload {};                    // chest images 1.. gone, chest 0 hidden and disabled
struct Move { int index = 0; ChestPoint to; };
struct Open { int index = 0; ChestPoint at; };  // the opened picture at its size, shown
struct Pause { int ms = 0; };        // the window stays live meanwhile
struct Label { ChestLabel label; };
struct Timer { bool running = false; int intervalMs = 0; };  // `TimerProp`
struct Countdown { bool running = false; };  // the scheduler's chest countdown (from 0 ticks)
struct ShowGif { bool on = false; };          // the plug-in's animation 1
struct ChatLine { std::string text; };
struct Strip { std::string text; };           // one line, pushed into the two-line strip
struct Settle {};                             // the round end goes on to the score sheet
}  // namespace chest

using ChestChange = std::variant<chest::Show, chest::Hide, chest::HideAll, chest::Unload, chest::Move, chest::Open,
                                 chest::Pause, chest::Label, chest::Timer, chest::Countdown, chest::ShowGif,
                                 chest::ChatLine, chest::Strip, chest::Settle>;
using ChestChanges = std::vector<ChestChange>;

inline constexpr int kChestsPerGroup = 5;
inline constexpr int kChestCountdownSeconds = 5;
inline constexpr int kChestFlightSteps = 5;
inline constexpr int kChestFlightStepMs = 37;
inline constexpr int kChestLabelUnit = 14;  // pixels per display column
inline constexpr std::string_view kChooseChestText = "请选择一个宝箱打开";
inline constexpr std::string_view kWaitOthersText = "请等待其他玩家打开宝箱";
inline constexpr std::string_view kWaitPlayerText = "请等待玩家打开宝箱";
inline constexpr std::string_view kCoinsWord = "金币";

// Columns a UTF-8 text takes: a double-byte (any non-ASCII) character counts 2, others 1.
int displayWidth(std::string_view utf8);

class ChestRoundModel {
public:
    // `random` gives numbers in [0, 1).
    explicit ChestRoundModel(std::function<double()> random);
    void setRandom(std::function<double()> random) { m_random = std::move(random); }

    // The plug-in started with these places; the view builds the chest images, all hidden.
    void setPlaces(const ChestPlaces& places);
    const ChestPlaces& places() const { return m_places; }

    // The round's results are in. `pluginState` 2: chests are available.
    ChestChanges start(const std::array<ChestSeatResult, 4>& results, int pluginState);
    ChestChanges countdownTick();
    ChestChanges click(int chest);
    ChestChanges timerTick();
    // The plug-in's own notice: a = width, height, left, top; b = interval, ticks, font size,
    // colour, alignment. Anything but a text and four numbers in `a` is ignored.
    ChestChanges notice(const std::string& text, const std::vector<int>& a, const std::vector<int>& b);
    ChestChanges newRound();
    ChestChanges unload();

    bool countdownRunning() const { return m_countdownRunning; }
    int countdown() const { return m_countdown; }
    bool ownChoiceMade() const { return m_ownChoiceMade; }
    const std::array<int, 4>& chosen() const { return m_chosen; }
    const ChestLabel& label() const { return m_label; }
    bool revealing() const { return m_timer == TimerUse::Reveal; }

private:
    enum class ChestShown : uint8_t { Hidden, Closed, Clickable, Opened };
    enum class TimerUse : uint8_t { None, Notice, Reveal };

    int pick();  // 0..4 by chance
    bool hasResult(int seat) const;
    void show(ChestChanges& out, int chest, bool clickable);
    void hide(ChestChanges& out, int chest);
    void flight(ChestChanges& out, int chest, ChestPoint from, ChestPoint to);
    ChestPoint chestAt(int chest) const;
    void setCaption(ChestChanges& out, std::string_view text);
    void reveal(ChestChanges& out, int ownChest);
    void countUp(ChestChanges& out, bool final);
    void stopEverything(ChestChanges& out);

    std::function<double()> m_random;
    ChestPlaces m_places;
    std::vector<ChestShown> m_shown;
    int m_pluginState = 0;
    std::array<ChestSeatResult, 4> m_results;
    std::array<int, 4> m_chosen{-1, -1, -1, -1};
    int m_countdown = 0;
    bool m_countdownRunning = false;
    bool m_ownChoiceMade = false;
    TimerUse m_timer = TimerUse::None;
    int m_timerTicks = 0;     // ticks so far
    int m_timerLimit = 0;     // ticks to go to
    std::array<double, 4> m_shownAmount{};
    std::array<double, 4> m_increment{};
    ChestLabel m_label;
};

}  // namespace vexal
