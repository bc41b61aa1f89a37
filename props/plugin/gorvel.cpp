// The prop plug-in the table loads: bank, shop, card counter, thrown flowers and eggs, and the
// chests' pictures and results. It talks to the server only through its outbox and the frames
// the table forwards; the server decides every coin and prop, the plug-in shows them.
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <deque>

#include "props/plugin.h"
#include "props/plugin/counterstrip.h"
#include "props/plugin/overlays.h"
#include "props/plugin/pictures.h"
#include "props/plugin/propstate.h"
#include "props/plugin/propwindow.h"
#include "props/plugin/tablespots.h"

namespace vexal::props {

namespace {

// SetKeyDown subtracts this from the key code, so F1..F6 (112..117) become cases 0..5. Any other
// key falls to default and does nothing.
constexpr int kKeyF1 = 112;
// Only this animation number makes ShowGif draw or remove the chest glow.
constexpr int kChestAnimation = 1;
// The glow's edge in table units; ShowGif multiplies it by the table's scale.
constexpr int kGlowSize = 140;

// The outbox kinds this plug-in queues; the table reads kind from each OutboxItem.
enum OutboxKind { kHistory = 0, kNotice = 1, kFrame = 2 };

// Follows the table window so the plug-in's own windows move with it.
class TableWatcher : public QObject {
public:
    explicit TableWatcher(std::function<void()> moved) : m_moved(std::move(moved)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Returns false so the table still gets its own move and resize events; the watcher only
        // listens.
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            m_moved();
        return false;
    }

private:
    std::function<void()> m_moved;
};

// Encodes the image as PNG bytes together with its pixel size, the form in which the table takes
// pictures.
PluginPicture picture(const QImage& image) {
    return PluginPicture{pngBytes(image), image.width(), image.height()};
}

class GorvelPlugin final : public PropPlugin {
public:
    bool Initdll(const StartInfo& start) override;
    bool GetBaoInfo(ChestLayout& layout) override;
    void Rec_MSG(const Frame& frame) override;
    // The table polls this count and then takes the items one by one with GetSendBuff.
    int CheckSendBuff() override { return static_cast<int>(m_outbox.size()); }
    void GetSendBuff(OutboxItem& item) override;
    void InitShowEnd() override;
    // Returns 0 while the state has no score info ready, which tells the table to ask again.
    int GetScoreInfo(ScoreInfo& info) override { return m_state.scoreInfo(info) ? 1 : 0; }
    void ShowGif(int animation, bool on) override;
    void InitShowNext(bool newRound) override;
    void InitExit(int why) override;
    void setbankstate(int state) override;
    void SetKeyDown(int keyCode) override;
    bool ShowVxVideo(int relativeSeat, bool show, int reserved) override;
    bool SetUserinfo(const SeatInfo& seat) override;
    void ClearUser(int relativeSeat) override;
    void rec_state(int what, bool on, int relativeSeat) override;
    void UpdataMyProp(bool on) override;
    void FixBuffPos() override { placeWindows(); }
    void release() override;

private:
    void act(const Intent& intent);
    void say(const std::string& line);
    void notice(const std::string& text);
    void send(const CommandFrame& frame);
    PropWindow* propWindow();
    void placeWindows();
    void showTargets();
    void fly(const Flight& flight);
    void closeWindows();

    StartInfo m_start;
    TableSpots m_spots;
    PropState m_state;
    // Holds items in the order that say, notice and send queued them; GetSendBuff takes from the
    // front.
    std::deque<OutboxItem> m_outbox;
    // A QPointer turns null once its widget is destroyed. A widget that deleted itself therefore
    // reads as null, and delete on it does nothing.
    QPointer<PropWindow> m_window;
    QPointer<CounterStrip> m_strip;
    QPointer<SeatCard> m_card;
    QPointer<ChestGlow> m_glow;
    // ThrowFlight labels delete themselves after landing; their pointers go null and fly prunes
    // them.
    std::vector<QPointer<QWidget>> m_flights;
    QPointer<TableWatcher> m_watcher;
    // Assumed up until rec_state reports otherwise; passed to the prop window when that window is
    // made.
    bool m_online = true;
    // Set by InitExit. Rec_MSG, setbankstate, SetKeyDown and ShowVxVideo return early once it is
    // set.
    bool m_exited = false;
};

bool GorvelPlugin::Initdll(const StartInfo& start) {
    // The windows need the table's widget application; without one there is nothing to show on.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    m_start = start;
    QWidget* table = static_cast<QWidget*>(start.tableWindow);
    m_spots.attach(table, start.scaleCode);
    if (table) {
        // Parented to the table so it is destroyed with it; closeWindows also removes and deletes
        // it.
        m_watcher = new TableWatcher([this] { placeWindows(); });
        m_watcher->setParent(table);
        table->installEventFilter(m_watcher);
    }
    // Queues the first frame to the server; the table collects it through the outbox like any
    // other frame.
    act(m_state.hello());
    return true;
}

bool GorvelPlugin::GetBaoInfo(ChestLayout& layout) {
    layout = chestLayout();
    layout.closedChest = picture(closedChestPicture());
    layout.openedChest = picture(openedChestPicture());
    return true;
}

void GorvelPlugin::Rec_MSG(const Frame& frame) {
    if (m_exited)
        return;
    // receive turns the frame into what to show, and each part is applied only when present.
    // Wallet and status reach only a prop window that already exists.
    const Received r = m_state.receive(frame);
    for (const std::string& line : r.history)
        say(line);
    if (r.wallet && m_window)
        m_window->showWallet(*r.wallet);
    if (r.status && m_window)
        m_window->showStatus(*r.status);
    if (r.counts) {
        // The strip is made on the first counts and then reused. It is placed before show so that
        // it appears at the right size and spot for the table as it is now.
        if (!m_strip)
            m_strip = new CounterStrip(m_spots.window());
        m_strip->showCounts(*r.counts);
        placeWindows();
        m_strip->show();
    }
    if (r.flight)
        fly(*r.flight);
}

void GorvelPlugin::GetSendBuff(OutboxItem& item) {
    if (m_outbox.empty()) {
        // An empty outbox yields a default item whose kind is -1.
        item = OutboxItem{};
        return;
    }
    item = std::move(m_outbox.front());
    m_outbox.pop_front();
}

void GorvelPlugin::InitShowEnd() {
    m_state.roundEnded();
    if (m_strip)
        m_strip->hide();
}

void GorvelPlugin::ShowGif(int animation, bool on) {
    if (animation != kChestAnimation || !m_spots.window())
        return;
    // Any earlier glow goes first, so turning it on twice leaves one glow and turning it off
    // removes it.
    delete m_glow;
    if (on) {
        const ChestLayout l = chestLayout();
        // revealCentre is in table units; local maps it into the table window's pixels, where the
        // glow child is drawn.
        const QPoint centre = m_spots.local(QPoint(l.revealCentre[0], l.revealCentre[1]));
        m_glow = new ChestGlow(m_spots.window(), centre, qRound(kGlowSize * m_spots.scale()));
    }
}

void GorvelPlugin::InitShowNext(bool newRound) {
    if (newRound) {
        m_state.roundStarted();
        if (m_strip)
            m_strip->hide();
    }
    // After the score sheet the chest round is over, whatever became of its glow.
    delete m_glow;
}

void GorvelPlugin::InitExit(int) {
    // Set before the windows close, so later table calls that check m_exited do nothing.
    m_exited = true;
    closeWindows();
}

void GorvelPlugin::setbankstate(int state) {
    if (m_exited)
        return;
    // State 0 creates the prop window if needed; state 2 only hides an existing one; any other
    // state is ignored.
    if (state == 0)
        propWindow()->open(PropWindow::Page::Bank);
    else if (state == 2 && m_window)
        m_window->hide();
}

void GorvelPlugin::SetKeyDown(int keyCode) {
    if (m_exited)
        return;
    switch (keyCode - kKeyF1) {
    case 0: propWindow()->open(PropWindow::Page::Bank); break;
    case 1: act(m_state.useCounter()); break;
    case 2: propWindow()->open(PropWindow::Page::Shop); break;
    case 3: act(m_state.throwAtTarget(kPropFlower)); break;
    case 4: act(m_state.throwAtTarget(kPropEgg)); break;
    // F6 moves to the next throw target and names it in a notice, or queues another text when
    // nextTarget returns 0. It then marks the choice in the prop window.
    case 5: {
        const int target = m_state.nextTarget();
        notice(target ? "扔的目标：" + m_state.nameOf(target) + "（F4 鲜花，F5 鸡蛋）" : "没有可以扔的玩家");
        showTargets();
        break;
    }
    default: break;
    }
}

bool GorvelPlugin::ShowVxVideo(int relativeSeat, bool show, int) {
    if (m_exited || !m_spots.window())
        return false;
    // When asked to hide, or asked about an empty seat, it hides the card and reports false.
    if (!show || !m_state.seated(relativeSeat)) {
        if (m_card)
            m_card->hide();
        return false;
    }
    if (!m_card)
        m_card = new SeatCard(m_spots.window());
    QString text = QString::fromStdString(m_state.nameOf(relativeSeat));
    // Only the player's own seat 0 lists the wallet's prop counts.
    if (relativeSeat == 0 && m_state.wallet()) {
        const auto& w = *m_state.wallet();
        text += QStringLiteral("\n记牌器 %1　鲜花 %2　鸡蛋 %3")
                    .arg(w.counts[0])
                    .arg(w.counts[1])
                    .arg(w.counts[2]);
    }
    const auto got = m_state.received(relativeSeat);
    text += QStringLiteral("\n本桌收到：鲜花 %1　鸡蛋 %2").arg(got[0]).arg(got[1]);
    // Seat 3's card goes to the left of its portrait; every other seat's goes to the right.
    m_card->showFor(m_spots.local(TableSpots::portrait(relativeSeat)), relativeSeat == 3, text);
    return true;
}

bool GorvelPlugin::SetUserinfo(const SeatInfo& seat) {
    // A seat the state refuses is reported as false, and the target list stays as it was.
    if (!m_state.seat(seat))
        return false;
    showTargets();
    return true;
}

void GorvelPlugin::ClearUser(int relativeSeat) {
    m_state.clearSeat(relativeSeat);
    showTargets();
}

void GorvelPlugin::rec_state(int what, bool on, int) {
    // Only the connection matters here: the seat card stands beside the portrait whether the
    // seat shows its portrait or its video.
    if (what != 3 || on == m_online)
        return;
    m_online = on;
    if (m_window)
        m_window->setOnline(on);
    // Back in touch: the wallet may have moved meanwhile (a round settled, another table).
    if (on)
        act(m_state.hello());
}

void GorvelPlugin::UpdataMyProp(bool) {
    // The exit confirmation has closed over the table: show the wallet as it stands again.
    if (m_window && m_state.wallet())
        m_window->showWallet(*m_state.wallet());
    placeWindows();
}

void GorvelPlugin::release() {
    // The windows go while the object still exists; nothing may touch a member after delete this.
    closeWindows();
    delete this;
}

void GorvelPlugin::act(const Intent& intent) {
    // The frame is queued before the history line; the status goes straight to the window.
    if (intent.frame)
        send(*intent.frame);
    if (!intent.history.empty())
        say(intent.history);
    if (intent.status && m_window)
        m_window->showStatus(*intent.status);
}

void GorvelPlugin::say(const std::string& line) {
    OutboxItem item;
    item.kind = kHistory;
    item.text = line;
    m_outbox.push_back(std::move(item));
}

// A short notice over the upper middle of the table, gone after two seconds.
void GorvelPlugin::notice(const std::string& text) {
    OutboxItem item;
    item.kind = kNotice;
    item.text = text;
    // Width 360 and height 30 at left 512 − 180 = 332 and top 140 centre the notice on x = 512. In
    // listB, an interval of 100 ms times 20 ticks gives the two seconds; then come font 12, the
    // colour and centred alignment.
    item.listA = {360, 30, 512 - 180, 140};
    item.listB = {100, 20, 12, 0xffe070, 1};
    m_outbox.push_back(std::move(item));
}

void GorvelPlugin::send(const CommandFrame& frame) {
    OutboxItem item;
    item.kind = kFrame;
    item.frame.assign(frame.begin(), frame.end());
    m_outbox.push_back(std::move(item));
}

PropWindow* GorvelPlugin::propWindow() {
    if (!m_window) {
        PropWindow::Actions a;
        // Each callback runs a state operation and queues its result through act, as the key
        // presses do. The lambdas hold this, and closeWindows deletes the window before release
        // deletes the plug-in.
        a.deposit = [this](const std::string& amount) { act(m_state.deposit(amount)); };
        a.withdraw = [this](const std::string& amount) { act(m_state.withdraw(amount)); };
        a.buy = [this](uint8_t prop, int count) { act(m_state.buy(prop, count)); };
        a.useCounter = [this] { act(m_state.useCounter()); };
        a.throwProp = [this](uint8_t prop) { act(m_state.throwAtTarget(prop)); };
        a.chooseTarget = [this](int seat) { m_state.setTarget(seat); };
        a.key = [this](int code) { SetKeyDown(code); };
        m_window = new PropWindow(m_spots.window(), std::move(a));
        if (m_state.wallet())
            m_window->showWallet(*m_state.wallet());
        // A new window gets the wallet, the online state and the targets known so far, then its
        // place.
        m_window->setOnline(m_online);
        showTargets();
        placeWindows();
    }
    return m_window;
}

void GorvelPlugin::placeWindows() {
    if (m_window) {
        // Centres the prop window on its spot, in screen coordinates.
        const QPoint centre = m_spots.global(TableSpots::propWindowCentre());
        m_window->move(centre - QPoint(m_window->width() / 2, m_window->height() / 2));
    }
    if (m_strip) {
        const QRect strip = TableSpots::counterStrip();
        // The strip is a top-level tool window. Its size comes from the scaled rectangle and its
        // position from the global mapping of the rectangle's top-left corner.
        m_strip->setFixedSize(m_spots.local(strip).size());
        m_strip->move(m_spots.global(strip.topLeft()));
    }
}

void GorvelPlugin::showTargets() {
    if (!m_window)
        return;
    std::vector<PropWindow::Target> targets;
    // Only relative seats 1..3 are offered, so seat 0 never becomes a target.
    for (int r = 1; r <= 3; ++r)
        if (m_state.seated(r))
            targets.push_back({r, m_state.nameOf(r)});
    m_window->showTargets(targets, m_state.target());
}

void GorvelPlugin::fly(const Flight& f) {
    QWidget* table = m_spots.window();
    if (!table)
        return;
    const bool flower = f.prop == kPropFlower;
    const QPoint from = m_spots.local(TableSpots::portrait(f.fromSeat)).center();
    const QPoint to = m_spots.local(TableSpots::portrait(f.toSeat)).center();
    // Drops the flights that have already deleted themselves, so the list holds only flights still
    // in the air.
    std::erase_if(m_flights, [](const QPointer<QWidget>& w) { return w.isNull(); });
    m_flights.emplace_back(new ThrowFlight(table, flower ? flowerPicture() : eggPicture(),
                                      flower ? bloomPicture() : splatPicture(), from, to));
}

void GorvelPlugin::closeWindows() {
    if (m_watcher && m_spots.window())
        m_spots.window()->removeEventFilter(m_watcher);
    delete m_watcher;
    delete m_window;
    delete m_strip;
    delete m_card;
    delete m_glow;
    for (QPointer<QWidget>& w : m_flights)
        delete w;
    m_flights.clear();
}

}  // namespace

}  // namespace vexal::props

extern "C" __attribute__((visibility("default"))) vexal::props::PropPlugin* vexal_prop_plugin_create(
    int interfaceVersion) {
    // A caller with another interface version gets null and no plug-in object.
    if (interfaceVersion != vexal::props::kPluginInterfaceVersion)
        return nullptr;
    return new vexal::props::GorvelPlugin();
}
