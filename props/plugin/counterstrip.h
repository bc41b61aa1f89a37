// The card counter's strip: a small window that stays over the table, with the count of each rank
// the player has not seen yet this round, as the server sent it after the last play.
#pragma once

#include <QWidget>
#include <array>

#include "net/messages/props.h"

class QLabel;

namespace vexal::props {

class CounterStrip : public QWidget {
public:
    explicit CounterStrip(QWidget* tableWindow);
    void showCounts(const std::array<uint8_t, kCountedRanks>& counts);

private:
    std::array<QLabel*, kCountedRanks> m_counts{};
};

}  // namespace vexal::props
