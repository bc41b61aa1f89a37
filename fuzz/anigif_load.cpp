// The animated control's load, then a few frame ticks, mirrored and stretched: what the table does
// with a picture. Runs on the offscreen platform with a frame timer fired by hand.
#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "media/anigif.h"

namespace {

class HandTimer final : public vexal::FrameTimer {
public:
    void start(int) override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void fireNow() {
        m_active = false;
        fire();
    }

private:
    bool m_active = false;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexal::ucAniGIF gif;
    auto timer = std::make_unique<HandTimer>();
    HandTimer* hand = timer.get();
    gif.setFrameTimer(std::move(timer));
    gif.setDelayAnimation(size % 2);  // decode at once, or frame 1 first and the rest on the first tick
    if (!gif.LoadAnimatedGIF_Array(std::span<const uint8_t>(data, size)))
        return 0;
    gif.setMirrored(3);
    gif.setStretch(2);
    gif.resize(40, 30);
    for (int tick = 0; tick < 8 && hand->isActive(); ++tick) hand->fireNow();
    gif.presentedImage();
    return 0;
}
