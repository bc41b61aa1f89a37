// Crafts GIF files for the tests with giflib's encoder.
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vexal::testgif {

// One image for `encode`: position, size and colour indices, plus the graphic control and palette
// settings written in front of it. `encode` pads `pixels` shorter than width times height with
// index 0 and cuts longer ones, so the defaults describe a single black-indexed pixel.
struct Frame {
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    std::vector<uint8_t> pixels;  // colour indices, row by row
    // When false, no graphic control extension is written, so delay, disposal and transparency are
    // not stored at all and the parser sees a frame without control.
    bool control = true;          // write a graphic control extension
    int delayCs = 0;              // hundredths of a second
    // Only the low three bits reach the file; they sit in bits 2 to 4 of the packed byte.
    int disposal = 0;
    int transparent = -1;                // transparent index, -1 for none
    std::vector<uint32_t> localPalette;  // 0xRRGGBB, size a power of two; empty for none
    bool interlaced = false;             // rows stored in the four interlace passes
};

// The whole file for `encode`: logical screen size, global palette, optional loop count and the
// frames in order. An empty `globalPalette` writes no global colour table, leaving frames to bring
// their own.
struct Gif {
    int width = 1;
    int height = 1;
    std::vector<uint32_t> globalPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // When set, a NETSCAPE2.0 application extension carrying this count is written after the
    // screen descriptor; when empty, no loop extension appears.
    std::optional<int> loops;
    std::vector<Frame> frames;
};

// Splits each 0xRRGGBB value into red, green and blue bytes for giflib. giflib refuses a colour
// count that is not a power of two, which is why palettes must have such sizes. The caller owns
// the returned map and must free it with GifFreeMapObject.
inline ColorMapObject* makeMap(const std::vector<uint32_t>& colours) {
    std::vector<GifColorType> c(colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        c[i] = {static_cast<GifByteType>(colours[i] >> 16), static_cast<GifByteType>(colours[i] >> 8),
                static_cast<GifByteType>(colours[i])};
    }
    return GifMakeMapObject(static_cast<int>(c.size()), c.data());
}

// giflib's output callback: `UserData` is the vector handed to EGifOpen, and every block is
// appended to it. It always reports the full length as written, so output never fails here.
inline int writeToVector(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Writes `spec` through giflib into memory: screen descriptor, optional loop extension, then for
// each frame an optional graphic control, its image descriptor and its lines. `ok` carries the
// first failure forward so later steps are skipped, and the file is closed in every case. Any
// failure throws instead of returning a partial file.
inline std::vector<uint8_t> encode(const Gif& spec) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeToVector, &error);
    if (!gif)
        throw std::runtime_error("EGifOpen failed");
    // Marks the header as 89a, the version that allows the extensions written below.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = spec.globalPalette.empty() ? nullptr : makeMap(spec.globalPalette);
    // Colour resolution 8 and background index 0; the global map is freed right after this call.
    bool ok = EGifPutScreenDesc(gif, spec.width, spec.height, 8, 0, global) == GIF_OK;
    if (global)
        GifFreeMapObject(global);
    if (ok && spec.loops) {
        // Loop sub-block: a 1, then the count little-endian. For loops = 3 it is {1, 3, 0}; for
        // 263 it would be {1, 7, 1}.
        const uint8_t loop[] = {1, static_cast<uint8_t>(*spec.loops & 0xFF),
                                static_cast<uint8_t>(*spec.loops >> 8)};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
             EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    for (const Frame& f : spec.frames) {
        if (!ok)
            break;
        if (f.control) {
            // Packed byte: disposal in bits 2 to 4, bit 0 set when a transparent index is given.
            // Frame b of the tests' three-frame file (disposal 2, transparent 3, delay 0) gives
            // bytes 0x09, 0, 0, 3. Without transparency the index byte is 0.
            const uint8_t gce[] = {static_cast<uint8_t>((f.disposal & 7) << 2 | (f.transparent >= 0 ? 1 : 0)),
                                   static_cast<uint8_t>(f.delayCs & 0xFF),
                                   static_cast<uint8_t>(f.delayCs >> 8),
                                   static_cast<uint8_t>(f.transparent >= 0 ? f.transparent : 0)};
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_OK;
        }
        ColorMapObject* local = f.localPalette.empty() ? nullptr : makeMap(f.localPalette);
        // `ok &&` keeps a failed graphic control from being followed by a descriptor.
        ok = ok && EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local) == GIF_OK;
        if (local)
            GifFreeMapObject(local);
        // Copied so `spec` stays untouched while the pixels are padded or cut to exactly width
        // times height.
        std::vector<uint8_t> pixels = f.pixels;
        pixels.resize(static_cast<size_t>(f.width * f.height), 0);
        std::vector<int> rows;
        // Interlaced lines must be handed to the encoder in stored order: every 8th row from 0,
        // every 8th from 4, every 4th from 2, then every 2nd from 1. For a height of 4 that gives
        // rows 0, 2, 1, 3, and pass 1 adds none.
        if (f.interlaced) {
            const int start[] = {0, 4, 2, 1};
            const int step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < f.height; y += step[pass]) rows.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y) rows.push_back(y);
        }
        // Stops at the first line giflib rejects.
        for (size_t i = 0; ok && i < rows.size(); ++i) {
            ok = EGifPutLine(gif, pixels.data() + rows[i] * f.width, f.width) == GIF_OK;
        }
    }
    // Closing comes first so the handle is released even when an earlier step failed; either
    // failure then throws.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok)
        throw std::runtime_error("GIF encoding failed");
    return out;
}

// A frame of one colour index.
inline Frame solid(int left, int top, int width, int height, uint8_t index) {
    // The other fields keep their defaults, so the frame gets a graphic control with zero delay,
    // disposal 0 and no transparency.
    Frame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.pixels.assign(static_cast<size_t>(width * height), index);
    return f;
}

// A GIF that only declares its sizes: a logical screen and one image descriptor as given, a
// two-colour palette, a few bytes of image data, and a comment padding the file to `padTo` bytes.
// No encoder is asked, so the sizes may be anything the fields hold.
inline std::vector<uint8_t> declaredSizes(int screenWidth, int screenHeight, int left, int top, int width,
                                          int height, size_t padTo = 0) {
    // Little-endian 16 bits; a value above 65535 keeps only its low 16 bits.
    auto u16 = [](std::vector<uint8_t>& out, int v) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    };
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    u16(out, screenWidth);
    u16(out, screenHeight);
    // Packed 0x80 declares a global table of two entries (size bits 0), then background index and
    // aspect 0, then the two RGB entries. After this, `out` holds 19 bytes.
    out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});
    // LZW minimum code size 2, one two-byte data sub-block, the block terminator, then the
    // trailer.
    const std::vector<uint8_t> image = {0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    // The 10 is the image descriptor: separator, four 16-bit fields and the packed byte. Unpadded,
    // the file is 19 + 10 + 6 = 35 bytes.
    const size_t fixed = out.size() + 10 + image.size();
    // A comment extension needs at least label and terminator plus one sub-block, so padding only
    // happens when `padTo` exceeds 38. For 272, `left` is 234: one sub-block of 233 'x' bytes plus
    // its length byte. That makes 19 + 2 + 234 + 1 + 10 + 6 = 272.
    if (padTo > fixed + 3) {
        size_t left = padTo - fixed - 3;  // the comment's label and terminator
        out.insert(out.end(), {0x21, 0xFE});
        while (left > 0) {
            // Each sub-block costs its length byte plus `n` data bytes, and `n` is capped at 255.
            const size_t n = std::min<size_t>(left - 1, 255);
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), n, 'x');
            left -= n + 1;
        }
        out.push_back(0);
    }
    // Image separator, then position and size, then a packed byte of 0: no local table and not
    // interlaced.
    out.push_back(0x2C);
    u16(out, left);
    u16(out, top);
    u16(out, width);
    u16(out, height);
    out.push_back(0);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

}  // namespace vexal::testgif
