#include "app/chests.h"

#include "table/mainform.h"

namespace vexal {

struct ChestTable::Impl {
    MainForm& form;
    std::function<double()> random;
};

ChestTable::ChestTable(MainForm& form, std::function<double()> random)
    : m_impl(std::make_unique<Impl>(Impl{form, std::move(random)})) {}

ChestTable::~ChestTable() = default;

void ChestTable::setLayout(const props::ChestLayout&) {}
void ChestTable::start(const props::ScoreInfo&, int) {}
void ChestTable::countdownTick() {}
bool ChestTable::countdownRunning() const { return false; }
void ChestTable::showNotice(const std::string&, const std::vector<int>&, const std::vector<int>&) {}
void ChestTable::newRound() {}
void ChestTable::unload() {}

}  // namespace vexal
