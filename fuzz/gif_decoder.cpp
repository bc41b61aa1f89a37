// The GIF decoder as the animated control runs it, without the control: the frame table, then for
// every frame the one-image GIF handed to the stock decoder and the frame's palette.
#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "media/gifparser.h"

namespace {

// giflib read callback. UserData holds the input still unread. Each call copies at most `length`
// bytes, with a negative length counting as 0, and then moves the span past them. A short tail
// therefore yields fewer bytes, and an empty span yields 0.
int readFromSpan(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<std::span<const uint8_t>*>(gif->UserData);
    const size_t n = std::min(source->size(), static_cast<size_t>(std::max(length, 0)));
    std::copy_n(source->begin(), n, out);
    *source = source->subspan(n);
    return static_cast<int>(n);
}

// The decoder reads through a pointer to this local span, so the span must live until
// DGifCloseFile. DGifSlurp's result is not checked: only the decoding itself is exercised.
void decode(std::span<const uint8_t> single) {
    int error = 0;
    GifFileType* gif = DGifOpen(&single, readFromSpan, &error);
    if (!gif)
        return;
    DGifSlurp(gif);
    DGifCloseFile(gif, &error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vexal;
    const std::span<const uint8_t> bytes(data, size);
    const GifParseResult parsed = parseGif(bytes);
    if (!parsed.ok())
        return 0;
    const GifFrameTable& table = parsed.table;
    // A screen past kGifMaxSide must never get through the parser; aborting makes the fuzzer keep
    // the input as a crash.
    if (table.screenWidth > kGifMaxSide || table.screenHeight > kGifMaxSide) {
        std::fprintf(stderr, "a screen of %d x %d was believed\n", table.screenWidth, table.screenHeight);
        std::abort();
    }
    int64_t pixels = 0;
    // Each product is taken in 64 bits, so the sum over many frames cannot wrap before the limit
    // check.
    for (const GifFrame& f : table.frames) pixels += int64_t{f.width} * f.height;
    if (pixels > kGifMaxTotalPixels) {
        std::fprintf(stderr, "frames of %lld pixels together were believed\n", static_cast<long long>(pixels));
        std::abort();
    }
    for (size_t k = 0; k < table.frames.size(); ++k) {
        const auto single = buildSingleFrameGif(bytes, table, k);
        if (single.size() > table.largestFrameData + 790) {
            std::fprintf(stderr, "frame %zu's GIF is %zu bytes, past its buffer\n", k, single.size());
            std::abort();
        }
        // The palette is built even when the frame's single GIF comes back empty; only decoding is
        // skipped then.
        framePalette(bytes, table, k);
        if (!single.empty())
            decode(single);
    }
    return 0;
}
