/*
 * Builds the card counter strip as a frameless tool window over the table and fills it from rank
 * counts. The constructor lays out a grid with the title in column 0 across both rows, the rank
 * names in row 0 and one count label per rank in row 1, and keeps the count labels in m_counts by
 * rank index. showCounts then rewrites those labels in that same order on each update.
 */
#include "props/plugin/counterstrip.h"

#include <QGridLayout>
#include <QLabel>

namespace vexal::props {

namespace {

// This order must match the counts array that showCounts receives: index i names the rank whose
// count lands in grid column i + 1.
constexpr const char* kRanks[kCountedRanks] = {"3", "4", "5", "6", "7", "8", "9", "10",
                                                     "J", "Q", "K", "A", "2", "小", "大"};

constexpr const char* kStyle = R"(
QWidget#counterStrip { background: #20160c; border: 1px solid #c8a040; }
QLabel { color: #f4e4b0; font-size: 12px; }
QLabel#title { color: #ffd24a; font-weight: bold; }
QLabel[rank="true"] { color: #c8b890; font-size: 11px; }
QLabel[gone="true"] { color: #6a5a40; }
)";

}  // namespace

CounterStrip::CounterStrip(QWidget* tableWindow)
    : QWidget(tableWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus) {
    setObjectName("counterStrip");
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QString::fromLatin1(kStyle));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(5, 2, 5, 2);
    grid->setHorizontalSpacing(1);
    grid->setVerticalSpacing(0);
    auto* title = new QLabel(QStringLiteral("记牌器"));
    title->setObjectName("title");
    grid->addWidget(title, 0, 0, 2, 1);
    for (int i = 0; i < kCountedRanks; ++i) {
        auto* rank = new QLabel(QString::fromUtf8(kRanks[i]));
        rank->setProperty("rank", true);
        rank->setAlignment(Qt::AlignCenter);
        // The names of the last two ranks get a red of their own.
        if (i >= 13)
            rank->setStyleSheet("color: #ff7070;");
        // Shows a dash until the first counts arrive.
        auto* count = new QLabel(QStringLiteral("-"));
        count->setObjectName(QStringLiteral("unseen%1").arg(i));
        count->setAlignment(Qt::AlignCenter);
        count->setMinimumWidth(16);
        grid->addWidget(rank, 0, i + 1);
        grid->addWidget(count, 1, i + 1);
        m_counts[static_cast<size_t>(i)] = count;
    }
}

void CounterStrip::showCounts(const std::array<uint8_t, kCountedRanks>& counts) {
    for (size_t i = 0; i < counts.size(); ++i) {
        QLabel* l = m_counts[i];
        l->setText(QString::number(counts[i]));
        // A rank all of whose cards are out is drawn faint, so the ones still to come stand out.
        const bool gone = counts[i] == 0;
        // The inline style is set only when the gone state flips, so repeated updates leave it
        // alone. An empty sheet falls back to the strip's own colours.
        if (l->property("gone").toBool() != gone) {
            l->setProperty("gone", gone);
            l->setStyleSheet(gone ? "color: #6a5a40;" : QString());
        }
    }
}

}  // namespace vexal::props
