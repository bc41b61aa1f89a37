// A replay with every hand open: the opponents' cards still held, face up where their back piles lie.
#include "table/round.h"

#include "table/mainform.h"

#include <algorithm>

namespace vexal {

namespace {
// Small cards in rows of 14, each row a little lower than the one before so that every card's
// corner shows; table units.
constexpr double kOpenCardWidth = 40;
constexpr double kOpenCardHeight = 54;
constexpr double kOpenStep = 12;
constexpr double kOpenRowDrop = 30;
constexpr int kOpenPerRow = 14;
// Where each seat's rows start: the left seat's at the table's left edge, the top seat's over its
// pile; the right seat's rows end at the right edge. All clear of the seats' plays.
constexpr double kOpenLeft[4] = {0, 20, 400, 1004};
constexpr double kOpenTop[4] = {0, 235, 62, 235};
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
        const int widest = std::min<int>(kOpenPerRow, static_cast<int>(cards.size()));
        const double left =
            r == 3 ? kOpenLeft[r] - (widest - 1) * kOpenStep - kOpenCardWidth : kOpenLeft[r];
        for (size_t i = 0; i < labels.size(); ++i) {
            if (i >= cards.size()) {
                putAway(labels[i]);
                continue;
            }
            const int row = static_cast<int>(i) / kOpenPerRow;
            const int column = static_cast<int>(i) % kOpenPerRow;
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
