// The shipped prop plug-in, loaded with dlopen from plugin/tools/Gorvel.dll in the build tree as
// the table loads it, driven with the frames of docs/props.md over a plain widget standing in
// for the table window.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "props/plugin.h"

namespace vexal::props {
namespace {

// Relative to VEXAL_BINARY_DIR + "/bin/", the same path SetUp prints when the open fails.
constexpr const char* kPluginPath = "plugin/tools/Gorvel.dll";

// The static handle is opened on the first call only, so a failed open stays null for every later
// test in the run, and each call then returns nullptr for SetUp's assertion to report with
// dlerror.
VexalPropPluginCreate pluginEntry() {
    // Loaded once and kept: the toolkit may still tear down a widget the plug-in made after its
    // object is gone, as in the table.
    static void* library = ::dlopen((std::string(VEXAL_BINARY_DIR) + "/bin/" + kPluginPath).c_str(),
                                    RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    // Only the creation entry is looked up; everything else is reached through the object it
    // returns.
    return reinterpret_cast<VexalPropPluginCreate>(::dlsym(library, "vexal_prop_plugin_create"));
}

// A frame from its non-zero bytes.
Frame frameOf(const std::map<size_t, uint8_t>& bytes) {
    // Value-initialised, so every byte not named in the map stays zero, which is why the helpers
    // below only record non-zero bytes.
    Frame f{};
    for (const auto& [at, v] : bytes)
        f[at] = v;
    return f;
}

// Writes `v` big-endian into `width` bytes from `at`, least significant byte last, skipping zero
// bytes. For kind 1024 (0x0400) with width 2, byte 9 gets nothing and byte 8 gets 4.
void putBig(std::map<size_t, uint8_t>& bytes, size_t at, int width, uint64_t v) {
    for (int i = width - 1; i >= 0; --i, v >>= 8)
        if (v & 0xff)
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v & 0xff);
}

// Command 45 from the plug-in: the kind and request number big-endian at 8 and 10.
std::map<size_t, uint8_t> request(uint16_t kind, uint16_t number) {
    // Byte 3 carries the command. request(1024, 1) yields {3: 45, 8: 4, 11: 1}.
    std::map<size_t, uint8_t> b{{3, 45}};
    putBig(b, 8, 2, kind);
    putBig(b, 10, 2, number);
    return b;
}

// Command 44, a wallet answer. Layout: the request it answers at 10, the purse as 8 bytes at 12,
// the bank as 8 bytes at 20, three 2-byte counts at 28, 30 and 32, and three 8-byte prices at 40,
// 48 and 56.
Frame wallet(int64_t purse, int64_t bank, std::array<int, 3> counts, uint16_t answering = 0) {
    std::map<size_t, uint8_t> b{{3, 44}};
    putBig(b, 10, 2, answering);
    putBig(b, 12, 8, static_cast<uint64_t>(purse));
    putBig(b, 20, 8, static_cast<uint64_t>(bank));
    // Prices by prop index: prop 1 costs 2000 and props 2 and 3 cost 200 each. With counts {0, 0,
    // 1}, only byte 33 gets a count.
    const int64_t prices[3] = {2000, 200, 200};
    for (size_t i = 0; i < 3; ++i) {
        putBig(b, 28 + 2 * i, 2, static_cast<uint64_t>(counts[i]));
        putBig(b, 40 + 8 * i, 8, static_cast<uint64_t>(prices[i]));
    }
    return frameOf(b);
}

Frame refused(uint16_t answering, uint16_t kind, uint8_t reason) {
    // A refusal is a command 45 frame of kind 2048. It carries the number of the refused request
    // at 10, the refused kind at 12 and a reason byte at 14.
    auto b = request(2048, answering);
    putBig(b, 12, 2, kind);
    b[14] = reason;
    return frameOf(b);
}

// Index is the relative seat, so 张三 is the own player. The own absolute seat is 2, so relative r
// sits at absolute (2 + r) & 3.
const std::array<std::string, 4> kNames = {"张三", "李四", "王五", "赵六"};  // by relative seat
constexpr int kOwnSeat = 2;                                               // absolute

class PropPluginTest : public ::testing::Test {
public:
    // Every test starts from a plug-in that has just been initialised, so its wallet hello is
    // already waiting in the outbox as request 1.
    void SetUp() override {
        const VexalPropPluginCreate create = pluginEntry();
        ASSERT_NE(create, nullptr) << "no plug-in at " << VEXAL_BINARY_DIR << "/bin/" << kPluginPath << ": "
                                   << ::dlerror();
        // The entry must refuse any interface version but the one it was built for.
        EXPECT_EQ(create(kPluginInterfaceVersion + 1), nullptr);
        m_plugin = create(kPluginInterfaceVersion);
        ASSERT_NE(m_plugin, nullptr);
        // A fixed size at the screen origin lets the geometry tests compare against the table's
        // 1024×768 layout.
        m_table.setFixedSize(1024, 768);
        m_table.move(0, 0);
        m_table.show();
        StartInfo start;
        start.account = "zhangsan";
        start.password = "secret";
        start.tableWindow = &m_table;
        start.pluginNumber = 1;
        ASSERT_TRUE(m_plugin->Initdll(start));
    }

    // InitExit(1) is how the table closes. A test that has already released the plug-in sets
    // m_plugin to null so that nothing runs twice.
    void TearDown() override {
        if (m_plugin) {
            m_plugin->InitExit(1);
            m_plugin->release();
        }
    }

    void seatEveryone() {
        for (int r = 0; r < 4; ++r) {
            SeatInfo s;
            s.nickname = kNames[static_cast<size_t>(r)];
            s.relativeSeat = r;
            // Relative 1 gets bit 1 << 3 = 8 (absolute 3), and relative 2 gets bit 1 (absolute 0).
            s.seatBit = 1 << ((kOwnSeat + r) & 3);
            ASSERT_TRUE(m_plugin->SetUserinfo(s));
        }
    }

    // Pulls exactly as many items as CheckSendBuff announced, then expects the count to have
    // dropped to zero.
    std::vector<OutboxItem> drain() {
        std::vector<OutboxItem> items;
        for (int n = m_plugin->CheckSendBuff(); n > 0; --n) {
            OutboxItem item;
            m_plugin->GetSendBuff(item);
            items.push_back(item);
        }
        // A count that stays non-zero after all announced items were taken would mean the plug-in
        // miscounts its outbox.
        EXPECT_EQ(m_plugin->CheckSendBuff(), 0);
        return items;
    }

    // Kind 0 items are history lines. Everything else drained here is discarded.
    std::vector<std::string> history() {
        std::vector<std::string> lines;
        for (const OutboxItem& i : drain())
            if (i.kind == 0)
                lines.push_back(i.text);
        return lines;
    }

    // Kind 2 items are frames for the server, expected at 272 bytes each. Texts drained alongside
    // them are lost, so a test that wants a line must call history() instead.
    std::vector<Frame> frames() {
        std::vector<Frame> out;
        for (const OutboxItem& i : drain())
            if (i.kind == 2) {
                EXPECT_EQ(i.frame.size(), 272u);
                Frame f{};
                std::copy_n(i.frame.begin(), std::min<size_t>(i.frame.size(), f.size()), f.begin());
                out.push_back(f);
            }
        return out;
    }

    // Plug-in windows are top-level widgets found by object name, not children of the table.
    static QWidget* window(const char* name) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name))
                return w;
        return nullptr;
    }

    template <typename W>
    static W* part(QWidget* in, const char* name) {
        // A missing window or child fails the test with the child's name, and returns null instead
        // of crashing inside findChild.
        W* w = in ? in->findChild<W*>(QLatin1String(name)) : nullptr;
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QWidget m_table;
    PropPlugin* m_plugin = nullptr;
};

TEST_F(PropPluginTest, StartsByAskingForTheWallet) {
    // Right after Initdll the hello is the only item in the outbox.
    const std::vector<OutboxItem> items = drain();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, 2);
    ASSERT_EQ(items[0].frame.size(), 272u);
    Frame f{};
    std::copy(items[0].frame.begin(), items[0].frame.end(), f.begin());
    // Kind 1024 as request 1 is the wallet query.
    EXPECT_EQ(f, frameOf(request(1024, 1)));
    // An empty outbox hands out nothing to act on.
    OutboxItem none;
    // GetSendBuff on an empty outbox marks the item with kind -1.
    m_plugin->GetSendBuff(none);
    EXPECT_EQ(none.kind, -1);
}

// Every request the player can make, from the keys and from the bank window, byte for byte. The
// hello is request 1; each case is the next request of a fresh plug-in after it.
TEST_F(PropPluginTest, RequestsGoOutByteForByte) {
    struct Case {
        const char* what;
        std::function<void(PropPluginTest&)> act;
        std::map<size_t, uint8_t> expected;
    };
    // insert keeps keys already present, so the extra bytes must not overlap those of the request.
    auto with = [](std::map<size_t, uint8_t> b, std::map<size_t, uint8_t> more) {
        b.insert(more.begin(), more.end());
        return b;
    };
    auto bankWindow = [](PropPluginTest& t) {
        t.m_plugin->setbankstate(0);
        return window("propWindow");
    };
    // Each expected frame carries request number 2, because the hello used 1. Prop 3 is the egg
    // and prop 2 the flower, with the target's absolute seat at 13. Seat 0 leaves byte 13 zero, so
    // it does not appear in the map.
    const std::vector<Case> cases = {
        {"F2: the card counter", [](PropPluginTest& t) { t.m_plugin->SetKeyDown(113); },
         with(request(1032, 2), {{12, 1}})},
        // The first seated opponent (relative 1, absolute 3) until F6 moves on.
        {"F5: an egg at the target", [](PropPluginTest& t) { t.m_plugin->SetKeyDown(116); },
         with(request(1064, 2), {{12, 3}, {13, 3}})},
        {"F6 then F4: a flower at the next seat (relative 2, absolute 0)",
         [](PropPluginTest& t) {
             t.m_plugin->SetKeyDown(117);
             t.m_plugin->SetKeyDown(115);
         },
         with(request(1064, 2), {{12, 2}})},
        {"deposit from the bank window",
         [&](PropPluginTest& t) {
             // 123456789 is 0x075BCD15, which lands on bytes 16 to 19: the amount is an 8-byte
             // big-endian field at 12.
             QWidget* w = bankWindow(t);
             part<QLineEdit>(w, "amount")->setText("123456789");
             part<QAbstractButton>(w, "deposit")->click();
         },
         with(request(1040, 2), {{16, 0x07}, {17, 0x5b}, {18, 0xcd}, {19, 0x15}})},
        {"withdraw from the bank window",
         [&](PropPluginTest& t) {
             // 4294967296 is 2^32. Within the 8-byte field at 12 only byte 15 is non-zero, so an
             // amount above 32 bits keeps its high byte.
             QWidget* w = bankWindow(t);
             part<QLineEdit>(w, "amount")->setText("4294967296");
             part<QAbstractButton>(w, "withdraw")->click();
         },
         with(request(1048, 2), {{15, 0x01}})},
        {"buy three eggs in the shop",
         [](PropPluginTest& t) {
             // Key 114 (F3) opens the shop window. The purchase frame carries prop 3 at byte 12
             // and the count 3 at byte 14.
             t.m_plugin->SetKeyDown(114);
             QWidget* w = window("propWindow");
             part<QSpinBox>(w, "count3")->setValue(3);
             part<QAbstractButton>(w, "buy3")->click();
         },
         with(request(1056, 2), {{12, 3}, {14, 3}})},
        {"use the counter from the shop",
         [](PropPluginTest& t) {
             // Using the counter from the shop sends the same frame as F2.
             t.m_plugin->SetKeyDown(114);
             part<QAbstractButton>(window("propWindow"), "use1")->click();
         },
         with(request(1032, 2), {{12, 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh plug-in for each case keeps its next request number at 2. drain() then drops the
        // hello and any lines from seating.
        TearDown();
        SetUp();
        seatEveryone();
        drain();
        c.act(*this);
        const std::vector<Frame> sent = frames();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], frameOf(c.expected));
    }
}

// What the plug-in knows it cannot do it says at once instead of asking the server.
TEST_F(PropPluginTest, SaysWhyInsteadOfSendingWhatCannotWork) {
    seatEveryone();
    // 5000 coins, no counter, no flower and one egg, so F2 and F4 both lack the prop.
    m_plugin->Rec_MSG(wallet(5000, 0, {0, 0, 1}));
    drain();

    // frames() also drains any text this F2 produced, so the history check below sees only the
    // line from F4.
    m_plugin->SetKeyDown(113);
    EXPECT_TRUE(frames().empty());
    m_plugin->SetKeyDown(115);
    EXPECT_EQ(history(), std::vector<std::string>{"您没有鲜花，按F3打开商店购买"});

    // Nothing typed, or not a number of coins: the bank window says so and nothing goes out.
    m_plugin->setbankstate(0);
    QWidget* w = window("propWindow");
    // Both an empty field and "0" show the deposit prompt in the status row and leave the outbox
    // empty.
    for (const char* typed : {"", "0"}) {
        part<QLineEdit>(w, "amount")->setText(typed);
        part<QAbstractButton>(w, "deposit")->click();
        EXPECT_TRUE(drain().empty()) << typed;
        EXPECT_EQ(part<QLabel>(w, "status")->text(), QStringLiteral("请输入要存入的金币数"));
    }

    // One counter a round: the second F2 of the same round sends nothing.
    m_plugin->Rec_MSG(wallet(5000, 0, {2, 0, 1}));
    // The wallet now lists two counters. InitShowNext opens a round, and the first F2 in it sends
    // one frame.
    m_plugin->InitShowNext(true);
    m_plugin->SetKeyDown(113);
    EXPECT_EQ(frames().size(), 1u);
    m_plugin->SetKeyDown(113);
    EXPECT_EQ(history(), std::vector<std::string>{"本局已经在使用记牌器"});
    // After the round the next one may have one.
    m_plugin->InitShowEnd();
    // InitShowEnd closes the round, so F2 sends again although the wallet was not updated.
    m_plugin->SetKeyDown(113);
    EXPECT_EQ(frames().size(), 1u);
}

TEST_F(PropPluginTest, BankWindowShowsTheWalletAndTheAnswers) {
    seatEveryone();
    drain();
    m_plugin->setbankstate(0);
    QWidget* w = window("propWindow");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // Prices, counts and coins come straight from the wallet frame: counts {1, 2, 3} give held2 =
    // 2 and held3 = 3.
    m_plugin->Rec_MSG(wallet(150000, 20000, {1, 2, 3}));
    EXPECT_EQ(part<QLabel>(w, "purse")->text(), QStringLiteral("150000 金币"));
    EXPECT_EQ(part<QLabel>(w, "bank")->text(), QStringLiteral("20000 金币"));
    EXPECT_EQ(part<QLabel>(w, "price1")->text(), QStringLiteral("2000 金币"));
    EXPECT_EQ(part<QLabel>(w, "held2")->text(), QStringLiteral("2"));
    EXPECT_EQ(part<QLabel>(w, "held3")->text(), QStringLiteral("3"));

    part<QLineEdit>(w, "amount")->setText("1000");
    part<QAbstractButton>(w, "deposit")->click();
    ASSERT_EQ(frames().size(), 1u);  // request 2
    // The wallet answers request 2, which is the deposit. That is how the status row can report
    // the deposit with its amount.
    m_plugin->Rec_MSG(wallet(149000, 21000, {1, 2, 3}, 2));
    EXPECT_EQ(part<QLabel>(w, "status")->text(), QStringLiteral("已存入 1000 金币"));
    EXPECT_EQ(part<QLabel>(w, "purse")->text(), QStringLiteral("149000 金币"));

    // The opponents are the throw targets, in seat order.
    auto* target = w->findChild<QWidget*>("target");
    ASSERT_NE(target, nullptr);
    // Three entries for the three opponents, starting at relative seat 1.
    EXPECT_EQ(target->property("count").toInt(), 3);
    EXPECT_EQ(target->property("currentText").toString(), QString::fromStdString(kNames[1]));

    // State 2 hides the window; state 0 shows it.
    m_plugin->setbankstate(2);
    EXPECT_FALSE(w->isVisible());
}

// A refusal comes back as one line in the history saying what failed and why, and in the bank
// window's status row.
TEST_F(PropPluginTest, RefusalsSayWhatFailedAndWhy) {
    seatEveryone();
    m_plugin->setbankstate(0);
    QWidget* w = window("propWindow");
    part<QLineEdit>(w, "amount")->setText("500");
    // Request numbers 2 and 3 are the ones refused(2, …) and refused(3, …) answer below.
    part<QAbstractButton>(w, "withdraw")->click();  // request 2
    m_plugin->SetKeyDown(116);                      // request 3
    drain();
    struct Case {
        Frame frame;
        std::string line;
    };
    const std::vector<Case> cases = {
        {refused(2, 1048, 3), "取出失败：牌局进行中，请在两局之间再试"},
        {refused(3, 1064, 6), "扔鸡蛋失败：道具数量不足"},
        // An answer to no request this plug-in sent still names the kind.
        {refused(77, 1056, 4), "购买道具失败：金币不足"},
        {refused(78, 1040, 5), "存入失败：银行存款不足"},
        {refused(79, 1024, 7), "查询钱包失败：本服务器没有开启道具"},
        {refused(80, 1032, 2), "使用记牌器失败：您还没有入座"},
        {refused(81, 3088, 1), "打开宝箱失败：请求无效"},
        {refused(82, 9999, 99), "道具请求失败：服务器拒绝了请求"},
    };
    // Each refusal gives exactly one history line, and the same text appears in the bank window's
    // status.
    for (const Case& c : cases) {
        m_plugin->Rec_MSG(c.frame);
        EXPECT_EQ(history(), std::vector<std::string>{c.line});
        EXPECT_EQ(part<QLabel>(w, "status")->text().toStdString(), c.line);
    }
}

TEST_F(PropPluginTest, ChestResultsFillTheScoreSheetBySeat) {
    seatEveryone();
    drain();
    ScoreInfo info;
    EXPECT_NE(m_plugin->GetScoreInfo(info), 1) << "no results before command 46";

    // The own seat (absolute 2) wins 500, absolute 3 (relative 1) 1200; absolute 0 has a prize
    // byte but no win.
    std::map<size_t, uint8_t> b{{3, 46}};
    // Command 46 holds one 9-byte entry per absolute seat at 12 + 9 × seat: a win flag, then an
    // 8-byte prize. Seat 2 has its flag at 30 and its prize at 31 to 38, while seat 3 starts at
    // 39.
    b[12 + 9 * 2] = 1;
    putBig(b, 12 + 9 * 2 + 1, 8, 500);
    b[12 + 9 * 3] = 1;
    putBig(b, 12 + 9 * 3 + 1, 8, 1200);
    // Seat 0 has a prize but no flag, so the line counts two winners, not three.
    putBig(b, 12 + 9 * 0 + 1, 8, 999);
    m_plugin->Rec_MSG(frameOf(b));
    EXPECT_EQ(history(), std::vector<std::string>{"本局有2位玩家获得宝箱"});

    m_plugin->InitShowEnd();
    ASSERT_EQ(m_plugin->GetScoreInfo(info), 1);
    // The sheet is indexed by relative seat. Absolute 2 (the own seat) is r = 0 and absolute 3 is
    // r = 1, so only the first two rows are filled.
    const std::array<std::string, 4> names = {kNames[0] + " 获得 ", kNames[1] + " 获得 ", "", ""};
    const std::array<double, 4> bonus = {500, 1200, 0, 0};
    const std::array<std::string, 4> texts = {"宝箱奖励 +500金币11534512", "宝箱奖励 +1200金币11534512", "",
                                              ""};
    for (size_t r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(info.results[r].name, names[r]);
        EXPECT_EQ(info.results[r].extraLines, "");
        EXPECT_EQ(info.propBonus[r], bonus[r]);
        EXPECT_EQ(info.propTexts[r], texts[r]);
    }
    // A new round forgets them.
    m_plugin->InitShowNext(true);
    // InitShowNext clears the stored results, so GetScoreInfo no longer reports them.
    EXPECT_NE(m_plugin->GetScoreInfo(info), 1);

    // Nobody wins: ready all the same, every seat empty, no line.
    m_plugin->Rec_MSG(frameOf({{3, 46}}));
    EXPECT_TRUE(history().empty());
    ASSERT_EQ(m_plugin->GetScoreInfo(info), 1);
    for (size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(info.results[r].name, "");
        EXPECT_EQ(info.propBonus[r], 0);
        EXPECT_EQ(info.propTexts[r], "");
    }
}

TEST_F(PropPluginTest, CardCounterShowsEachRanksUnseenCardsUntilTheRoundEnds) {
    seatEveryone();
    m_plugin->InitShowNext(true);
    // The strip does not exist until the first counts frame arrives.
    EXPECT_EQ(window("counterStrip"), nullptr);

    // One count per rank index, written at bytes 12 to 26. Rank 8's zero is left unset, which the
    // zero frame already holds.
    const std::array<uint8_t, 15> counts = {8, 7, 6, 5, 4, 3, 2, 1, 0, 8, 8, 8, 8, 2, 1};
    auto b = request(2056, 0);
    for (size_t i = 0; i < counts.size(); ++i)
        if (counts[i])
            b[12 + i] = counts[i];
    m_plugin->Rec_MSG(frameOf(b));
    QWidget* strip = window("counterStrip");
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    for (size_t i = 0; i < counts.size(); ++i)
        EXPECT_EQ(part<QLabel>(strip, QStringLiteral("unseen%1").arg(i).toLatin1())->text(),
                  QString::number(counts[i]))
            << "rank " << i;

    // Over the table, clear of what the table shows there: the own hand and its buttons, the
    // command buttons, the calling box in the top right corner, the portraits with their names.
    const QRect table(m_table.mapToGlobal(QPoint()), m_table.size());
    const QRect onScreen = strip->frameGeometry();
    EXPECT_TRUE(table.contains(onScreen)) << onScreen.x() << "," << onScreen.y();
    // Table-relative rectangles of the hand, command buttons, calling box and four portraits,
    // moved to screen coordinates before testing for overlap.
    const std::vector<QRect> keepClear = {{190, 500, 680, 190}, {570, 695, 360, 70}, {930, 60, 94, 155},
                                          {30, 446, 250, 64},   {40, 146, 250, 64},  {400, 24, 250, 64},
                                          {680, 146, 250, 64}};
    for (const QRect& r : keepClear)
        EXPECT_FALSE(onScreen.intersects(r.translated(m_table.mapToGlobal(QPoint()))))
            << r.x() << "," << r.y() << " against " << onScreen.x() << "," << onScreen.y() << " " << onScreen.width();

    // A count no two decks can have is not a count: the strip keeps what it showed.
    auto bad = b;
    // A 9 for rank 0 makes the whole frame rejected, so the label keeps its earlier 8.
    bad[12] = 9;
    m_plugin->Rec_MSG(frameOf(bad));
    EXPECT_EQ(part<QLabel>(strip, "unseen0")->text(), QStringLiteral("8"));

    m_plugin->InitShowEnd();
    EXPECT_FALSE(strip->isVisible());
}

TEST_F(PropPluginTest, ThrowsFlyOverTheTableAndGoIntoTheHistory) {
    seatEveryone();
    drain();
    struct Case {
        uint8_t prop, from, to;  // absolute seats
        std::string line;
    };
    const std::vector<Case> cases = {
        {3, 3, 0, "李四 向 王五 扔了一个鸡蛋"},
        {2, 2, 1, "张三 向 赵六 送了一朵鲜花"},
    };
    for (const Case& c : cases) {
        // Flight labels are counted before each throw, because labels from earlier throws may
        // still exist.
        const int before = static_cast<int>(m_table.findChildren<QLabel*>("flight").size());
        // Chat command 19 with the prop at 8, the sender at 9 and the receiver at 10, both
        // absolute, plus marker bytes 238 to 239 = 1, 4. Sender 3 maps to relative (3 − 2) & 3 = 1
        // (李四), and receiver 0 maps to relative 2 (王五).
        m_plugin->Rec_MSG(frameOf({{3, 19}, {8, c.prop}, {9, c.from}, {10, c.to}, {238, 1}, {239, 4}}));
        EXPECT_EQ(history(), std::vector<std::string>{c.line});
        EXPECT_EQ(static_cast<int>(m_table.findChildren<QLabel*>("flight").size()), before + 1);
    }
    // Chat frames with the other marker, and throws of no prop or seat, are not ours.
    m_plugin->Rec_MSG(frameOf({{3, 19}, {8, 3}, {9, 1}, {10, 2}, {238, 1}, {239, 16}}));
    // Prop 1 is not thrown, and seat 4 does not exist. Neither frame, nor the one with marker 1,
    // 16, adds anything to the outbox.
    m_plugin->Rec_MSG(frameOf({{3, 19}, {8, 1}, {9, 1}, {10, 2}, {238, 1}, {239, 4}}));
    m_plugin->Rec_MSG(frameOf({{3, 19}, {8, 2}, {9, 4}, {10, 2}, {238, 1}, {239, 4}}));
    EXPECT_TRUE(drain().empty());

    // The seat card counts what each seat received at this table.
    EXPECT_TRUE(m_plugin->ShowVxVideo(2, true, 0));
    auto* card = m_table.findChild<QLabel*>("seatCard");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(card->text().startsWith(QString::fromStdString(kNames[2])));
    EXPECT_TRUE(card->text().contains(QStringLiteral("鲜花 0　鸡蛋 1"))) << card->text().toStdString();
    m_plugin->ShowVxVideo(2, false, 0);
    EXPECT_FALSE(card->isVisible());
    m_plugin->ClearUser(3);
    // An emptied seat has no card to show.
    EXPECT_FALSE(m_plugin->ShowVxVideo(3, true, 0));
}

TEST_F(PropPluginTest, F6MovesTheTargetAndSaysSo) {
    seatEveryone();
    // Emptying relative 2 leaves opponents 1 and 3. The target starts at relative 1, so the first
    // F6 moves to 3.
    m_plugin->ClearUser(2);
    drain();
    m_plugin->SetKeyDown(117);
    const std::vector<OutboxItem> items = drain();
    ASSERT_EQ(items.size(), 1u);
    // Kind 1 carries the target notice rather than a history line.
    EXPECT_EQ(items[0].kind, 1);
    EXPECT_EQ(items[0].text, "扔的目标：" + kNames[3] + "（F4 鲜花，F5 鸡蛋）");
    EXPECT_EQ(items[0].listA.size(), 4u);
    EXPECT_EQ(items[0].listB.size(), 5u);
    // Round the seated opponents, skipping the empty seat.
    m_plugin->SetKeyDown(117);
    // From relative 3 the next F6 wraps past the empty seat back to relative 1.
    EXPECT_EQ(drain()[0].text, "扔的目标：" + kNames[1] + "（F4 鲜花，F5 鸡蛋）");
}

TEST_F(PropPluginTest, SeatsThatContradictTheOwnSeatAreRefused) {
    seatEveryone();
    SeatInfo s;
    s.nickname = "x";
    s.relativeSeat = 1;
    // The own seat's bit at relative 1 contradicts the mapping (2 + 1) & 3 = 3.
    s.seatBit = 1 << kOwnSeat;  // the own seat's bit as the next seat's
    EXPECT_FALSE(m_plugin->SetUserinfo(s));
    // Two bits set name no single seat.
    s.seatBit = 3;
    EXPECT_FALSE(m_plugin->SetUserinfo(s));
    s.seatBit = 1 << ((kOwnSeat + 1) & 3);
    // The bit is right for relative 1, but relative seat 4 is out of range.
    s.relativeSeat = 4;
    EXPECT_FALSE(m_plugin->SetUserinfo(s));
}

TEST_F(PropPluginTest, ChestPicturesAndPlacesFitTheTable) {
    ChestLayout l;
    ASSERT_TRUE(m_plugin->GetBaoInfo(l));
    // Fifteen chests, all x values first and then all y values, as the loop at 523 reads them.
    ASSERT_EQ(l.chestPositions.size(), 30u);
    ASSERT_EQ(l.revealCentre.size(), 2u);
    // Four seats, x values then y values.
    ASSERT_EQ(l.seatDestinations.size(), 8u);
    ASSERT_EQ(l.labelAnchor.size(), 2u);
    EXPECT_GT(l.tickMillis, 0);
    EXPECT_GT(l.steps, 0);

    QImage closed, opened;
    // Both pictures must decode as PNG at the sizes the layout declares.
    ASSERT_TRUE(closed.loadFromData(QByteArray::fromStdString(l.closedChest.encoded), "PNG"));
    ASSERT_TRUE(opened.loadFromData(QByteArray::fromStdString(l.openedChest.encoded), "PNG"));
    EXPECT_EQ(closed.size(), QSize(l.closedChest.width, l.closedChest.height));
    EXPECT_EQ(opened.size(), QSize(l.openedChest.width, l.openedChest.height));
    EXPECT_NE(closed, opened);
    EXPECT_TRUE(closed.hasAlphaChannel());

    const QRect table(0, 0, 1024, 768);
    const QRect hand(190, 500, 680, 190);
    const QSize chest(l.closedChest.width, l.closedChest.height);
    std::vector<QRect> chests;
    for (size_t i = 0; i < 15; ++i)
        chests.emplace_back(QPoint(l.chestPositions[i], l.chestPositions[15 + i]), chest);
    for (size_t i = 0; i < chests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(table.contains(chests[i]));
        EXPECT_FALSE(chests[i].intersects(hand));
        for (size_t j = i + 1; j < chests.size(); ++j)
            EXPECT_FALSE(chests[i].intersects(chests[j])) << j;
        // The reveal brings the chest to the middle; no chest stands there already.
        EXPECT_FALSE(chests[i].contains(QPoint(l.revealCentre[0], l.revealCentre[1])));
    }
    // An opened chest placed at each seat's destination must fit on the table.
    for (size_t r = 0; r < 4; ++r)
        EXPECT_TRUE(table.contains(QRect(QPoint(l.seatDestinations[r], l.seatDestinations[4 + r]),
                                         QSize(l.openedChest.width, l.openedChest.height))))
            << r;
}

TEST_F(PropPluginTest, ConnectionStateAndExit) {
    seatEveryone();
    m_plugin->setbankstate(0);
    QWidget* w = window("propWindow");
    drain();
    // While state 3 reports the link as down, the bank buttons are disabled and nothing is queued.
    m_plugin->rec_state(3, false, 0);
    EXPECT_FALSE(part<QAbstractButton>(w, "deposit")->isEnabled());
    EXPECT_TRUE(drain().empty());
    // Back in touch, the wallet is asked for again.
    m_plugin->rec_state(3, true, 0);
    // Reconnecting queues a fresh wallet query as request 2.
    EXPECT_TRUE(part<QAbstractButton>(w, "deposit")->isEnabled());
    const std::vector<Frame> sent = frames();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], frameOf(request(1024, 2)));

    m_plugin->ShowGif(1, true);
    EXPECT_NE(m_table.findChild<QLabel*>("chestGlow"), nullptr);
    // The glow label is deleted, not just hidden, since findChild no longer finds it.
    m_plugin->ShowGif(1, false);
    EXPECT_EQ(m_table.findChild<QLabel*>("chestGlow"), nullptr);

    m_plugin->ShowGif(1, true);
    // InitExit(0) tears down the bank window and any glow. m_plugin is nulled after release so
    // TearDown does not exit a second time.
    m_plugin->InitExit(0);
    EXPECT_EQ(window("propWindow"), nullptr);
    EXPECT_EQ(m_table.findChild<QLabel*>("chestGlow"), nullptr);
    m_plugin->release();
    m_plugin = nullptr;
}

}  // namespace
}  // namespace vexal::props
