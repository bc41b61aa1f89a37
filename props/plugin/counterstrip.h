// The card counter's strip: a small window that stays over the table, with the count of each rank
// the player has not seen yet this round, as the server sent it after the last play.
#pragma once

#include <QWidget>
#include <array>

#include "props/plugin/wire.h"

class QLabel;

namespace vexal::props {

class CounterStrip : public QWidget {
public:
    explicit CounterStrip(QWidget* tableWindow);
    void showCounts(const std::array<int, wire::kCounterRanks>& counts);

private:
    std::array<QLabel*, wire::kCounterRanks> m_counts{};
};

}  // namespace vexal::props
