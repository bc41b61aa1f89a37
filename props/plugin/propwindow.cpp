/*
 * Builds the bank-and-shop tool window over the table and passes every user action out through the
 * Actions callbacks, without holding prop state itself. The owner pushes data back with
 * showWallet, showStatus, showTargets and setOnline. Both pages are built once in the constructor:
 * bankPage and shopPage fill the member pointers and collect every request-sending button in
 * m_requestButtons, so setOnline can switch them all together. F1..F6 pressed here are forwarded
 * as key codes 112..117, and Escape hides the window.
 */
#include "props/plugin/propwindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vexal::props {

namespace {

constexpr const char* kKeysHelp = "F1 银行　F2 使用记牌器　F3 商店\nF4 扔鲜花　F5 扔鸡蛋　F6 换扔的目标";

// The selectors rely on the object names set below (propWindow, purse, bank, keysHelp), so
// renaming a widget loses its style.
constexpr const char* kStyle = R"(
QWidget#propWindow { background: #fbf3df; }
QLabel { color: #3a2a10; }
QLabel#purse, QLabel#bank { font-size: 15px; font-weight: bold; color: #7a4a00; }
QLabel#keysHelp { color: #6b5a3a; font-size: 11px; }
QPushButton { background: #f0c24a; border: 1px solid #9a7420; border-radius: 4px; padding: 3px 10px;
              color: #3a2a10; }
QPushButton:hover { background: #ffd766; }
QPushButton:disabled { background: #ddd3bb; color: #8a8070; border-color: #b0a488; }
QTabWidget::pane { border: 1px solid #c8b27a; }
QTabBar::tab { background: #ead9ae; padding: 4px 16px; border: 1px solid #c8b27a; }
QTabBar::tab:selected { background: #fbf3df; }
)";

QString coinsText(int64_t coins) { return QString::number(coins) + QStringLiteral(" 金币"); }

QLabel* label(const QString& text, const char* name = nullptr) {
    auto* l = new QLabel(text);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

PropWindow::PropWindow(QWidget* tableWindow, Actions actions)
    : QWidget(tableWindow, Qt::Tool), m_actions(std::move(actions)) {
    setObjectName("propWindow");
    // A plain QWidget paints a stylesheet background only with this attribute, so without it the
    // #propWindow colour would not show.
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(QStringLiteral("银行与道具"));
    setStyleSheet(QString::fromLatin1(kStyle));

    m_tabs = new QTabWidget;
    m_tabs->addTab(bankPage(), QStringLiteral("银行"));
    m_tabs->addTab(shopPage(), QStringLiteral("商店"));

    m_status = label(QString(), "status");
    m_status->setWordWrap(true);
    m_status->setMinimumHeight(20);
    auto* help = label(QString::fromUtf8(kKeysHelp), "keysHelp");
    auto* close = new QPushButton(QStringLiteral("关闭"));
    close->setObjectName("close");
    // Closing only hides the window; its widgets and their contents stay for the next open().
    connect(close, &QPushButton::clicked, this, &QWidget::hide);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(help, 1);
    bottom->addWidget(close, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_status);
    layout->addLayout(bottom);
    setFixedSize(400, 290);
}

QWidget* PropWindow::bankPage() {
    auto* page = new QWidget;
    m_purse = label(QStringLiteral("—"), "purse");
    m_bank = label(QStringLiteral("—"), "bank");
    m_amount = new QLineEdit;
    m_amount->setObjectName("amount");
    m_amount->setPlaceholderText(QStringLiteral("金币数"));
    // At most twelve digits, the same ceiling as PropState's parseAmount. Empty text or zeros can
    // still reach the callbacks and are refused there.
    m_amount->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{1,12}"), m_amount));
    auto* in = new QPushButton(QStringLiteral("存入"));
    in->setObjectName("deposit");
    auto* out = new QPushButton(QStringLiteral("取出"));
    out->setObjectName("withdraw");
    // The raw text is passed unparsed; the receiving side decides whether it is a valid amount.
    connect(in, &QPushButton::clicked, this, [this] { m_actions.deposit(m_amount->text().toStdString()); });
    connect(out, &QPushButton::clicked, this, [this] { m_actions.withdraw(m_amount->text().toStdString()); });
    // Collected so setOnline can disable every button that would send a request.
    m_requestButtons.push_back(in);
    m_requestButtons.push_back(out);

    auto* grid = new QGridLayout(page);
    grid->addWidget(label(QStringLiteral("现金：")), 0, 0);
    grid->addWidget(m_purse, 0, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("银行：")), 1, 0);
    grid->addWidget(m_bank, 1, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("金额：")), 2, 0);
    grid->addWidget(m_amount, 2, 1, 1, 2);
    grid->addWidget(in, 3, 1);
    grid->addWidget(out, 3, 2);
    grid->addWidget(label(QStringLiteral("存取金币只能在两局之间进行。")), 4, 0, 1, 3);
    grid->setRowStretch(5, 1);
    return page;
}

QWidget* PropWindow::shopPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(label(QStringLiteral("道具")), 0, 0);
    grid->addWidget(label(QStringLiteral("价格")), 0, 1);
    grid->addWidget(label(QStringLiteral("拥有")), 0, 2);
    grid->addWidget(label(QStringLiteral("数量")), 0, 3);
    // Row i must match wallet index i, since showWallet fills prices and counts by that index.
    // Object names use i + 1.
    const uint8_t props[kPropTypes] = {kPropCardCounter, kPropFlower, kPropEgg};
    const char* useText[kPropTypes] = {"使用 F2", "扔 F4", "扔 F5"};
    for (int i = 0; i < kPropTypes; ++i) {
        const uint8_t prop = props[i];
        const QString id = QString::number(i + 1);
        ShopRow& row = m_rows[i];
        row.price = label(QStringLiteral("—"));
        row.price->setObjectName("price" + id);
        row.held = label(QStringLiteral("—"));
        row.held->setObjectName("held" + id);
        row.count = new QSpinBox;
        row.count->setObjectName("count" + id);
        row.count->setRange(1, 99);
        auto* buyButton = new QPushButton(QStringLiteral("购买"));
        buyButton->setObjectName("buy" + id);
        auto* useButton = new QPushButton(QString::fromUtf8(useText[i]));
        useButton->setObjectName("use" + id);
        connect(buyButton, &QPushButton::clicked, this,
                [this, prop, &row] { m_actions.buy(prop, row.count->value()); });
        if (prop == kPropCardCounter)
            connect(useButton, &QPushButton::clicked, this, [this] { m_actions.useCounter(); });
        else
            connect(useButton, &QPushButton::clicked, this, [this, prop] { m_actions.throwProp(prop); });
        m_requestButtons.push_back(buyButton);
        m_requestButtons.push_back(useButton);
        grid->addWidget(label(QString::fromStdString(PropState::propName(prop))), i + 1, 0);
        grid->addWidget(row.price, i + 1, 1);
        grid->addWidget(row.held, i + 1, 2);
        grid->addWidget(row.count, i + 1, 3);
        grid->addWidget(buyButton, i + 1, 4);
        grid->addWidget(useButton, i + 1, 5);
    }
    m_target = new QComboBox;
    m_target->setObjectName("target");
    // activated fires only on user choice, not when showTargets sets the index, so refilling the
    // list sends no chooseTarget. The item data holds the relative seat.
    connect(m_target, &QComboBox::activated, this, [this](int index) {
        m_actions.chooseTarget(m_target->itemData(index).toInt());
    });
    grid->addWidget(label(QStringLiteral("扔给：")), 4, 0);
    grid->addWidget(m_target, 4, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("记牌器用一局：显示每种牌还有几张没出。")), 5, 0, 1, 6);
    grid->setRowStretch(6, 1);
    return page;
}

void PropWindow::open(Page page) {
    // The tab indexes follow the order in which the constructor added the pages: bank 0, shop 1.
    m_tabs->setCurrentIndex(page == Page::Bank ? 0 : 1);
    show();
    raise();
}

void PropWindow::showWallet(const Wallet& wallet) {
    m_purse->setText(coinsText(wallet.purse));
    m_bank->setText(coinsText(wallet.bank));
    for (int i = 0; i < kPropTypes; ++i) {
        m_rows[i].price->setText(coinsText(wallet.prices[static_cast<size_t>(i)]));
        m_rows[i].held->setText(QString::number(wallet.counts[static_cast<size_t>(i)]));
    }
}

void PropWindow::showStatus(const StatusLine& line) {
    // A per-label stylesheet overrides the window's QLabel colour: red for a refusal, green
    // otherwise.
    m_status->setStyleSheet(line.refusal ? "color: #c00000;" : "color: #1a6a1a;");
    m_status->setText(QString::fromStdString(line.text));
}

void PropWindow::showTargets(const std::vector<Target>& targets, int current) {
    // If current matches no target, the combo box keeps the first added item as its selection.
    m_target->clear();
    for (const Target& t : targets) {
        m_target->addItem(QString::fromStdString(t.name), t.relativeSeat);
        if (t.relativeSeat == current)
            m_target->setCurrentIndex(m_target->count() - 1);
    }
}

void PropWindow::setOnline(bool online) {
    for (QPushButton* b : m_requestButtons)
        b->setEnabled(online);
    // Going offline shows a red line, and coming back clears whatever line was shown, including an
    // earlier answer.
    if (!online)
        showStatus({"与服务器的连接已断开", true});
    else
        m_status->clear();
}

void PropWindow::keyPressEvent(QKeyEvent* event) {
    // Qt's F1..F6 key codes are consecutive, so F3 becomes 112 + 2 = 114.
    if (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F6) {
        m_actions.key(112 + event->key() - Qt::Key_F1);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    // Other keys go to the base class, so typing in the amount field and the spin boxes still
    // works.
    QWidget::keyPressEvent(event);
}

}  // namespace vexal::props
