// A replay with every hand open: the opponents' cards still held, face up where their back piles lie.
#include "table/round.h"

#include "table/mainform.h"

#include <algorithm>

namespace vexal {

namespace {
// Small cards in rows, each row a little lower than the one before so that every card's corner
// shows; table units.
constexpr double kOpenCardWidth = 40;
constexpr double kOpenCardHeight = 54;
constexpr double kOpenStep = 12;
constexpr double kOpenRowDrop = 30;
// Where each seat's rows lie, clear of its portrait, clock, points and plays: the side seats' under
// their countdown clocks in three rows of ten (the right seat's ending at the right edge, clear of
// its plays, which grow towards it), the top seat's right of its portrait in rows of fourteen.
constexpr int kOpenPerRow[4] = {0, 10, 14, 10};
constexpr double kOpenLeft[4] = {0, 20, 470, 1016};
constexpr double kOpenTop[4] = {0, 262, 62, 262};
}  // namespace

void RoundView::showOpenHands(const std::array<std::vector<CardCode>, 4>& held) {
    m_openHands = held;
    drawOpenHands();
    drawBackPiles();
}

void RoundView::drawOpenHands() {
    const RoundState& st = m_model.state();
    for (size_t r = 1; r < 4; ++r) {
        std::vector<CardCode> cards = st.handsRevealed ? std::vector<CardCode>{} : m_openHands[r];
        std::sort(cards.begin(), cards.end(), [](CardCode a, CardCode b) {
            return std::pair(cardRank(a), suitBit(a)) < std::pair(cardRank(b), suitBit(b));
        });
        std::vector<QLabel*>& labels = m_openCards[r];
        while (labels.size() < cards.size()) {
            auto* l = new QLabel(m_form.Pic1);
            l->setScaledContents(true);
            labels.push_back(l);
        }
        const int perRow = kOpenPerRow[r];
        const int widest = std::min<int>(perRow, static_cast<int>(cards.size()));
        const double left =
            r == 3 ? kOpenLeft[r] - (widest - 1) * kOpenStep - kOpenCardWidth : kOpenLeft[r];
        for (size_t i = 0; i < labels.size(); ++i) {
            if (i >= cards.size()) {
                putAway(labels[i]);
                continue;
            }
            const int row = static_cast<int>(i) / perRow;
            const int column = static_cast<int>(i) % perRow;
            labels[i]->setGeometry(m_form.units(left + column * kOpenStep, kOpenTop[r] + row * kOpenRowDrop,
                                                kOpenCardWidth, kOpenCardHeight));
            setCardImage(labels[i], cards[i]);
            labels[i]->show();
            labels[i]->raise();
        }
    }
}

int RoundView::openCardsShown(int r) const {
    if (r < 1 || r > 3)
        return 0;
    const auto& labels = m_openCards[static_cast<size_t>(r)];
    return static_cast<int>(std::count_if(labels.begin(), labels.end(), [this](QLabel* l) { return l->isVisibleTo(&m_form); }));
}

}  // namespace vexal
