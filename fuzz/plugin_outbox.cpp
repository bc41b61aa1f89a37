// Items of the prop plug-in's outbox, as garbage as a plug-in may hand over: the host's sanity
// check, the table's decision on each item, and the notice label the chest model makes of one.
// Input: items one after another, each a kind (16 bits), a text, a frame and two lists, every
// length from the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "fuzz/input.h"
#include "model/chestround.h"
#include "model/pluginmodel.h"
#include "props/loader.h"

namespace {

std::vector<int> list(vexal::fuzz::Cursor& in) {
    std::vector<int> out(in.byte() % 24);
    for (int& v : out) v = static_cast<int>(static_cast<uint32_t>(in.u16()) << 16 | in.u16());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vexal;
    fuzz::Cursor in({data, size});
    SessionState session;
    PluginModel model(session);
    model.seatDescribed(0);
    model.loadAnswered(true, true, in.byte() & 1);
    ChestRoundModel chests([] { return 0.5; });
    while (!in.empty()) {
        props::OutboxItem item;
        item.kind = static_cast<int16_t>(in.u16());
        const auto text = in.take(in.u16() % 5000);
        item.text.assign(text.begin(), text.end());
        const auto frame = in.take(in.u16() % 300);
        item.frame.assign(frame.begin(), frame.end());
        item.listA = list(in);
        item.listB = list(in);
        if (!props::saneOutboxItem(item))
            continue;
        const PropOutboxItem kept{item.kind, item.text, item.frame, item.listA, item.listB};
        for (const PluginStep& step : model.outboxItem(kept)) {
            const auto* notice = std::get_if<plugin::Notice>(&step);
            if (!notice)
                continue;
            chests.notice(notice->text, notice->listA, notice->listB);
            for (int tick = 0; tick < 4; ++tick) chests.timerTick();
        }
    }
    return 0;
}
