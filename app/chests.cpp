/*
 * Runs the table's treasure-chest round. It converts the plug-in's layout and score structs into
 * the chest model's types and passes each event to the model: layout, start, chest clicks, view
 * timer ticks, countdown ticks, notices and resets. It then plays out the list of changes the
 * model returns. Impl::run offers each change to the chest view first, and any change the view
 * does not draw goes to the matching ChestTable callback. A generation counter, bumped by start,
 * newRound and unload, stops a list still being played out when a reset arrives during it.
 */
#include "app/chests.h"

#include <random>

#include "core/overloaded.h"
#include "model/chestround.h"
#include "table/chestview.h"
#include "table/mainform.h"

namespace vexal {

struct ChestTable::Impl {
    explicit Impl(MainForm& form) : view(form) {}

    // The model starts with empty places; setLayout gives it the real chest positions.
    ChestRoundModel model{{}};
    ChestView view;
    std::mt19937 engine{std::random_device{}()};
    // Counts the resets (start, new round, unload): a list of changes still being carried out
    // when one comes, say during a chest's flight, stops there.
    unsigned generation = 0;

    void run(ChestTable& table, const ChestChanges& changes);
};

namespace {

// Yields 0 past the end of the list, so a short or empty list from the plug-in gives zero
// coordinates instead of an index out of range.
int entry(const std::vector<int>& list, size_t i) { return i < list.size() ? list[i] : 0; }

// chestPositions holds every x first and then every y. For {10, 20, 30, 5, 6, 7}, count is 3,
// chest 0 stands at (10, 5) and chest 2 at (30, 7). With an odd size the halving drops the last
// entry. seatDestinations is laid out the same way: four x values, then four y values.
ChestPlaces placesOf(const props::ChestLayout& layout) {
    ChestPlaces places;
    const size_t count = layout.chestPositions.size() / 2;
    for (size_t i = 0; i < count; ++i)
        places.chests.push_back({layout.chestPositions[i], layout.chestPositions[i + count]});
    places.revealCentre = {entry(layout.revealCentre, 0), entry(layout.revealCentre, 1)};
    for (size_t s = 0; s < 4; ++s)
        places.seatDestinations[s] = {entry(layout.seatDestinations, s), entry(layout.seatDestinations, s + 4)};
    places.labelAnchor = {entry(layout.labelAnchor, 0), entry(layout.labelAnchor, 1)};
    places.tickMillis = layout.tickMillis;
    places.steps = layout.steps;
    places.closed = {layout.closedChest.width, layout.closedChest.height};
    places.opened = {layout.openedChest.width, layout.openedChest.height};
    return places;
}

QByteArray bytesOf(const props::PluginPicture& picture) {
    // The view takes the encoded picture as a QByteArray together with its size from the layout.
    return QByteArray(picture.encoded.data(), static_cast<qsizetype>(picture.encoded.size()));
}

}  // namespace

// The default source captures the Impl pointer rather than the table. It draws from the engine
// that setLayout reseeds.
ChestTable::ChestTable(MainForm& form, std::function<double()> random) : m_impl(std::make_unique<Impl>(form)) {
    if (random) {
        m_impl->model.setRandom(std::move(random));
    } else {
        Impl* impl = m_impl.get();
        m_impl->model.setRandom([impl] { return std::uniform_real_distribution<double>(0.0, 1.0)(impl->engine); });
    }
    // Clicks and view ticks go straight to the model, and the changes it returns are played out at
    // once.
    m_impl->view.onChestClicked = [this](int chest) { m_impl->run(*this, m_impl->model.click(chest)); };
    m_impl->view.onTimerTick = [this] { m_impl->run(*this, m_impl->model.timerTick()); };
}

ChestTable::~ChestTable() = default;

void ChestTable::Impl::run(ChestTable& table, const ChestChanges& changes) {
    // The generation at entry is compared before each change. If a callback or the view's drawing
    // causes start, newRound or unload, the counter moves and the rest of this older list is
    // dropped.
    const unsigned started = generation;
    for (const ChestChange& change : changes) {
        if (started != generation)
            return;
        // draw returns true for changes the view handles itself; only the others reach the
        // callbacks below.
        if (view.draw(change))
            continue;
        std::visit(Overloaded{
                       [&](const chest::Countdown& c) {
                           if (table.onCountdown)
                               table.onCountdown(c.running);
                       },
                       [&](const chest::ShowGif& g) {
                           if (table.onShowGif)
                               table.onShowGif(g.on);
                       },
                       [&](const chest::ChatLine& l) {
                           if (table.onChatLine)
                               table.onChatLine(l.text);
                       },
                       [&](const chest::Strip& s) {
                           if (table.onStrip)
                               table.onStrip(s.text);
                       },
                       [&](const chest::Settle&) {
                           if (table.onSettle)
                               table.onSettle();
                       },
                       [](const auto&) {},
                   },
                   change);
    }
}

void ChestTable::setLayout(const props::ChestLayout& layout) {
    // The engine is reseeded even when the constructor was given a random source, in which case
    // the engine is never drawn from.
    m_impl->engine.seed(std::random_device{}());
    const ChestPlaces places = placesOf(layout);
    m_impl->model.setPlaces(places);
    // The chest images are built for as many chests as placesOf found, with each picture's bytes
    // and its size.
    m_impl->view.build(static_cast<int>(places.chests.size()), bytesOf(layout.closedChest), places.closed,
                       bytesOf(layout.openedChest), places.opened);
}

void ChestTable::start(const props::ScoreInfo& info, int pluginState) {
    std::array<ChestSeatResult, 4> results;
    // Each of the four seats carries its name, extra lines and prop bonus into the model's result
    // type.
    for (size_t s = 0; s < 4; ++s)
        results[s] = {info.results[s].name, info.results[s].extraLines, info.propBonus[s]};
    // Bumped before the model starts, so a list from an earlier round that is still running stops
    // at its next change.
    ++m_impl->generation;
    m_impl->run(*this, m_impl->model.start(results, pluginState));
}

void ChestTable::countdownTick() { m_impl->run(*this, m_impl->model.countdownTick()); }

bool ChestTable::countdownRunning() const { return m_impl->model.countdownRunning(); }

void ChestTable::showNotice(const std::string& text, const std::vector<int>& listA, const std::vector<int>& listB) {
    // A notice does not bump the generation, so a list already being played out goes on after it.
    m_impl->run(*this, m_impl->model.notice(text, listA, listB));
}

void ChestTable::newRound() {
    ++m_impl->generation;
    m_impl->run(*this, m_impl->model.newRound());
}

void ChestTable::unload() {
    ++m_impl->generation;
    m_impl->run(*this, m_impl->model.unload());
}

ChestView& ChestTable::view() { return m_impl->view; }

}  // namespace vexal
