/*
 * Checks `parseGif`'s frame table and its companions `framePalette` and `buildSingleFrameGif`
 * against GIF bytes from two sources. Some files are encoded by giflib through the builder header;
 * others are assembled by hand for block layouts and sizes giflib would not write. The tests cover
 * signature matching, the per-frame offsets and timing, how block rules end or skip parts of a
 * file, truncation and random corruption, and size limits. Each built single-frame GIF is decoded
 * back with giflib, so the tests can compare colour indices.
 */
#include "media/gifparser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/media/gifparser_builder.h"

namespace vexal {
namespace {

using testgif::Frame;
using testgif::Gif;
using testgif::solid;

// Three frames on a 4x4 screen with loop count 3, exercising every disposal from 1 to 3. Frame b
// is transparent, and frame c brings a two-entry local palette. Delays are in hundredths of a
// second, so the parser is expected to report 100, 0 and 250 ms.
Gif threeFrames() {
    Gif g;
    g.width = 4;
    g.height = 4;
    g.loops = 3;
    Frame a = solid(0, 0, 4, 4, 1);
    a.delayCs = 10;
    a.disposal = 1;
    Frame b = solid(1, 1, 2, 2, 2);
    b.delayCs = 0;
    b.disposal = 2;
    b.transparent = 3;
    Frame c = solid(2, 0, 2, 3, 1);
    c.delayCs = 25;
    c.disposal = 3;
    c.localPalette = {0x102030, 0x405060};
    g.frames = {a, b, c};
    return g;
}

// Decodes a one-image GIF with giflib and returns its colour indices.
int readFromSpan(GifFileType* gif, GifByteType* out, int length) {
    // giflib input callback reading from the span passed to DGifOpen. It copies as much as is
    // asked or left, then narrows the span past what was copied. Near the end it returns fewer
    // bytes than requested.
    auto* s = static_cast<std::span<const uint8_t>*>(gif->UserData);
    const size_t n = std::min(s->size(), static_cast<size_t>(length));
    std::copy_n(s->begin(), n, out);
    *s = s->subspan(n);
    return static_cast<int>(n);
}

// Returns an empty vector when giflib cannot open or fully read the file, or when the file holds
// anything other than exactly one image. Otherwise it returns width times height indices of that
// image.
std::vector<uint8_t> decodeIndices(const std::vector<uint8_t>& gifBytes) {
    std::span<const uint8_t> source(gifBytes);
    int error = 0;
    GifFileType* gif = DGifOpen(&source, readFromSpan, &error);
    if (!gif)
        return {};
    std::vector<uint8_t> out;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
        const auto& d = gif->SavedImages[0].ImageDesc;
        out.assign(gif->SavedImages[0].RasterBits, gif->SavedImages[0].RasterBits + d.Width * d.Height);
    }
    DGifCloseFile(gif, &error);
    return out;
}

// Only the first six bytes are overwritten, so everything after the signature stays a valid
// three-frame file. Letter case varies freely and both 87a and 89a load. A wrong version, a blank
// in the version, or a signature from another format is refused with no frames.
TEST(GifParser, SignatureIsComparedWithoutCase) {
    const auto good = testgif::encode(threeFrames());
    struct Case {
        std::string signature;
        bool loads;
    };
    for (const Case& c : {Case{"GIF89a", true}, Case{"gif89a", true}, Case{"GiF87A", true},
                          Case{"GIF90a", false}, Case{"GIF8 a", false}, Case{"\x89PNG\r\n", false}}) {
        auto bytes = good;
        std::copy(c.signature.begin(), c.signature.end(), bytes.begin());
        const auto result = parseGif(bytes);
        EXPECT_EQ(result.ok(), c.loads) << c.signature;
        EXPECT_EQ(result.table.frames.size(), c.loads ? 3u : 0u) << c.signature;
    }
}

TEST(GifParser, FrameTableCarriesPositionsDelaysDisposalAndTransparency) {
    const auto bytes = testgif::encode(threeFrames());
    const auto result = parseGif(bytes);
    ASSERT_TRUE(result.ok());
    const auto& t = result.table;
    EXPECT_EQ(t.loops, 3);
    ASSERT_EQ(t.frames.size(), 3u);

    struct Expect {
        int left, top, width, height, delayMs, disposal, palette;
        bool transparent;
        int transparentIndex;
    };
    const Expect expected[] = {
        {0, 0, 4, 4, 100, 1, 0, false, 0}, {1, 1, 2, 2, 0, 2, 0, true, 3}, {2, 0, 2, 3, 250, 3, 3, false, 0}};
    for (size_t i = 0; i < 3; ++i) {
        const GifFrame& f = t.frames[i];
        const Expect& e = expected[i];
        EXPECT_EQ(f.left, e.left) << i;
        EXPECT_EQ(f.top, e.top) << i;
        EXPECT_EQ(f.width, e.width) << i;
        EXPECT_EQ(f.height, e.height) << i;
        EXPECT_EQ(f.delayMs, e.delayMs) << i;
        EXPECT_EQ(f.disposal, e.disposal) << i;
        EXPECT_EQ(f.palette, e.palette) << i;
        EXPECT_EQ(f.transparent, e.transparent) << i;
        EXPECT_EQ(f.transparentIndex, e.transparentIndex) << i;
        // The data offset names the graphic control extension in front of the image.
        ASSERT_LT(f.dataOffset + 1, bytes.size());
        EXPECT_EQ(bytes[f.dataOffset], 0x21) << i;
        EXPECT_EQ(bytes[f.dataOffset + 1], 0xF9) << i;
        // 0x2C is the image separator that starts the descriptor.
        EXPECT_EQ(bytes[f.descriptorOffset], 0x2C) << i;
    }
    EXPECT_EQ(t.frames[2].localPaletteEntries, 2);
    // Palette entries come back with 0xFF in the top byte over the file's 0xRRGGBB. Frame 2 uses
    // its own two entries, while frame 0 falls back to the four global ones.
    EXPECT_EQ(framePalette(bytes, t, 2), (std::vector<uint32_t>{0xFF102030, 0xFF405060}));
    EXPECT_EQ(framePalette(bytes, t, 0),
              (std::vector<uint32_t>{0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
}

// The 2x2 screen must grow to 5x5, because frame b sits at (3, 1) with size 2x4 and so reaches
// column 5 and row 5. Frame a's disposal 3 is reported as 0, while frame b keeps its 3.
TEST(GifParser, ScreenGrowsToCoverFramesAndFirstFrameCannotRestorePrevious) {
    Gif g;
    g.width = 2;
    g.height = 2;
    Frame a = solid(0, 0, 2, 2, 1);
    a.disposal = 3;
    Frame b = solid(3, 1, 2, 4, 2);
    b.disposal = 3;
    Frame c = solid(0, 0, 1, 1, 2);
    c.control = false;
    g.frames = {a, b, c};
    const auto bytes = testgif::encode(g);
    const auto result = parseGif(bytes);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.table.screenWidth, 5);
    EXPECT_EQ(result.table.screenHeight, 5);
    ASSERT_EQ(result.table.frames.size(), 3u);
    EXPECT_EQ(result.table.frames[0].disposal, 0);
    EXPECT_EQ(result.table.frames[1].disposal, 3);
    // No Gif::loops was set, so no loop extension exists.
    EXPECT_FALSE(result.table.loops.has_value());
    // Without a graphic control the frame's data starts at its descriptor.
    EXPECT_FALSE(result.table.frames[2].hasControl);
    EXPECT_EQ(result.table.frames[2].dataOffset, result.table.frames[2].descriptorOffset);
}

// Hand-built files for the block rules giflib would not write.
std::vector<uint8_t> header(bool globalPalette) {
    // A 2x2 GIF89a screen. Packed 0x80 declares a two-entry global table, whose black and white
    // entries follow when requested. The background and aspect bytes are 0.
    std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0};
    b.push_back(globalPalette ? 0x80 : 0x00);  // 2 entries when present
    b.push_back(0);
    b.push_back(0);
    if (globalPalette)
        b.insert(b.end(), {0, 0, 0, 255, 255, 255});
    return b;
}

// A 1x1 image at (0, 0). Packed 0x80 adds a two-entry local table. With `withData`, one two-byte
// sub-block follows the code size; without it only the code size and the zero terminator remain.
void appendImage(std::vector<uint8_t>& b, bool localPalette, bool withData) {
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0});
    b.push_back(localPalette ? 0x80 : 0x00);
    if (localPalette)
        b.insert(b.end(), {1, 2, 3, 4, 5, 6});
    b.push_back(2);  // code size
    if (withData)
        b.insert(b.end(), {2, 0x44, 0x01});
    b.push_back(0);
}

TEST(GifParser, BlockRules) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t frames;
        std::optional<int> loops;
    };
    std::vector<Case> cases;
    {
        auto b = header(true);
        // Application extension with an identifier in lower case. The sub-block {3, 1, 7, 1} holds
        // the count 7 + 1 * 256 = 263, so identifier matching ignores case.
        b.insert(b.end(),
                 {0x21, 0xFF, 11, 'n', 'e', 't', 's', 'c', 'a', 'p', 'e', '2', '.', '0', 3, 1, 7, 1, 0});
        appendImage(b, false, true);
        b.push_back(0x3B);
        cases.push_back({"lower-case NETSCAPE identifier gives the loop count", b, 1, 263});
    }
    {
        auto b = header(true);
        b.insert(b.end(),
                 {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 4, 1, 7, 0, 0, 0});
        appendImage(b, false, true);
        b.push_back(0x3B);
        cases.push_back({"a loop sub-block of another length is ignored", b, 1, std::nullopt});
    }
    {
        auto b = header(true);
        b.push_back(0x00);                                     // stray zero bytes between blocks are skipped
        b.insert(b.end(), {0x21, 0xFE, 3, 'h', 'i', '!', 0});  // a comment
        appendImage(b, false, false);                          // code size and terminator only
        appendImage(b, false, true);
        b.push_back(0x3B);
        cases.push_back({"an image without data is not a frame", b, 1, std::nullopt});
    }
    {
        auto b = header(false);
        appendImage(b, true, true);
        // The header has no global table, so only the first image, which has a local one, counts
        // as a frame. Nothing after the paletteless image is read, not even the third image.
        appendImage(b, false, true);  // neither local nor global palette: parsing ends here
        appendImage(b, true, true);
        b.push_back(0x3B);
        cases.push_back({"an image without any palette ends the file", b, 1, std::nullopt});
    }
    {
        auto b = header(true);
        appendImage(b, false, true);
        b.push_back(0x99);  // not a block: the frames so far are the file
        cases.push_back({"an unknown byte ends the blocks", b, 1, std::nullopt});
    }
    for (const Case& c : cases) {
        const auto result = parseGif(c.bytes);
        // Each of these files still parses successfully; the rule only decides how many frames are
        // kept.
        ASSERT_TRUE(result.ok()) << c.name;
        EXPECT_EQ(result.table.frames.size(), c.frames) << c.name;
        EXPECT_EQ(result.table.loops, c.loops) << c.name;
    }
}

// Every prefix shorter than the whole file must fail, from the empty span up to one missing only
// the trailer. Each failure uses error number 53 from "ReadGifFile" and leaves the frame table
// empty. Both a multi-frame file and a one-pixel file are cut at every length.
TEST(GifParser, EveryTruncationFailsAsEndOfFile) {
    Gif small;
    small.frames = {solid(0, 0, 1, 1, 1)};
    for (const auto& full : {testgif::encode(threeFrames()), testgif::encode(small)}) {
        ASSERT_TRUE(parseGif(full).ok());
        for (size_t n = 0; n < full.size(); ++n) {
            // Built as a span over the full buffer, so the sanitizer cannot catch reads past `n`;
            // this test only checks the reported error.
            const auto result = parseGif(std::span<const uint8_t>(full.data(), n));
            ASSERT_FALSE(result.ok()) << "prefix " << n;
            EXPECT_EQ(result.error->number, 53);
            EXPECT_EQ(result.error->source, "ReadGifFile");
            EXPECT_EQ(result.error->description, "End of File");
            EXPECT_TRUE(result.table.frames.empty());
        }
    }
}

TEST(GifParser, CorruptedFilesStayInsideTheirBytes) {
    const auto original = testgif::encode(threeFrames());
    std::mt19937 random(20261210);
    for (int round = 0; round < 3000; ++round) {
        auto bytes = original;
        // One to four bytes are replaced at random positions, and a replacement may equal the old
        // value.
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        // Heap copies of exactly the file's size let the address sanitizer see any overread.
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        const auto result = parseGif(exact);
        // Files the parser refuses are fine here; the checks are only on what it accepts.
        if (!result.ok())
            continue;
        for (size_t i = 0; i < result.table.frames.size(); ++i) {
            const GifFrame& f = result.table.frames[i];
            ASSERT_LE(f.dataEnd, exact.size());
            // Every accepted frame must point inside the file and have image data before its end.
            ASSERT_LT(f.imageDataOffset, f.dataEnd);
            const auto single = buildSingleFrameGif(exact, result.table, i);
            ASSERT_FALSE(single.empty());
            // The single-frame file may exceed the largest frame's data only by a fixed amount of
            // header, palette and control bytes.
            EXPECT_LE(single.size(), result.table.largestFrameData + 790);
            // Results are discarded; these two calls run only so the sanitizer can watch their
            // reads.
            framePalette(exact, result.table, i);
            decodeIndices(single);
        }
    }
}

// A declared size is believed only up to what the table can show; past it the file is refused
// before anything is sized by it (a 272-byte file of 65535 by 65535 once made a decoder allocate
// past 2 GB).
TEST(GifParser, PicturesLargerThanTheTableCanShowAreRefused) {
    struct Case {
        int screenWidth, screenHeight, left, top, width, height;
        const char* refusal;  // nullptr: read
    };
    // Limits of 2048 apply to the screen and to each frame's far edge, meaning position plus size.
    // A width of 2049 comes from 2000 + 49, and a height of 131070 from 65535 + 65535. The last
    // case reaches exactly 2048 on both axes and is read, growing the 1x1 screen to 2048x2048.
    const Case cases[] = {
        {65535, 65535, 0, 0, 65535, 65535, "Picture too large: screen width of 65535 pixels, at most 2048"},
        {16, 65535, 0, 0, 1, 1, "Picture too large: screen height of 65535 pixels, at most 2048"},
        {16, 16, 0, 0, 65535, 1, "Picture too large: frame width of 65535 pixels, at most 2048"},
        {16, 16, 2000, 0, 49, 1, "Picture too large: frame width of 2049 pixels, at most 2048"},
        {16, 16, 0, 65535, 1, 65535, "Picture too large: frame height of 131070 pixels, at most 2048"},
        {2048, 2048, 0, 0, 2048, 2048, nullptr},
        {1, 1, 2000, 1000, 48, 1048, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenWidth << "x" << c.screenHeight << " frame " << c.left << ","
                                        << c.top << " " << c.width << "x" << c.height);
        const auto bytes =
            testgif::declaredSizes(c.screenWidth, c.screenHeight, c.left, c.top, c.width, c.height, 272);
        ASSERT_EQ(bytes.size(), 272u);
        const GifParseResult result = parseGif(bytes);
        if (!c.refusal) {
            // `error` is only dereferenced on failure, when the assertion message is built.
            ASSERT_TRUE(result.ok()) << result.error->description;
            ASSERT_EQ(result.table.frames.size(), 1u);
            EXPECT_EQ(result.table.screenWidth, std::max(c.screenWidth, c.left + c.width));
            EXPECT_EQ(result.table.screenHeight, std::max(c.screenHeight, c.top + c.height));
            continue;
        }
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error->number, kGifTooLargeError);
        EXPECT_EQ(result.error->source, "ReadGifFile");
        EXPECT_EQ(result.error->description, c.refusal);
        EXPECT_TRUE(result.table.frames.empty());
    }
}

// Every frame is kept decoded: a small file repeating a frame of the largest size must not add
// up to gigabytes.
TEST(GifParser, FramesAddingUpPastTheBoundAreRefused) {
    // Unpadded, so the bytes split cleanly: 19 bytes of header and palette, 15 of frame, 1 of
    // trailer.
    const auto one = testgif::declaredSizes(2048, 2048, 0, 0, 2048, 2048);
    // Header and palette, then the frame (descriptor and data), then the trailer.
    const std::vector<uint8_t> head(one.begin(), one.begin() + 19), frame(one.begin() + 19, one.end() - 1);
    auto repeated = [&](int frames) {
        std::vector<uint8_t> out = head;
        for (int k = 0; k < frames; ++k) out.insert(out.end(), frame.begin(), frame.end());
        out.push_back(0x3B);
        return out;
    };
    // Each frame is 2048 * 2048 = 4194304 pixels. Sixteen add up to 67108864, exactly the bound,
    // and are accepted; seventeen reach 71303168 and the whole file is refused.
    const GifParseResult sixteen = parseGif(repeated(16));
    ASSERT_TRUE(sixteen.ok()) << sixteen.error->description;
    EXPECT_EQ(sixteen.table.frames.size(), 16u);
    const GifParseResult seventeen = parseGif(repeated(17));
    ASSERT_FALSE(seventeen.ok());
    EXPECT_EQ(seventeen.error->number, kGifTooLargeError);
    EXPECT_EQ(seventeen.error->description, "Picture too large: frames of 71303168 pixels together, at most 67108864");
    EXPECT_TRUE(seventeen.table.frames.empty());
}

TEST(GifParser, SingleFrameGifDecodesToTheFramesColourIndices) {
    Gif g = threeFrames();
    // Index 3 is frame b's transparent index.
    g.frames[1].pixels = {0, 1, 2, 3};  // a transparent index among them must survive as an index
    g.frames[2].pixels = {1, 0, 0, 1, 1, 1};
    const auto bytes = testgif::encode(g);
    const auto result = parseGif(bytes);
    ASSERT_TRUE(result.ok());
    for (size_t i = 0; i < 3; ++i) {
        const auto single = buildSingleFrameGif(bytes, result.table, i);
        // Screen sized to the frame, 256-entry global palette, index ramp in blue.
        EXPECT_EQ(single[6] | single[7] << 8, g.frames[i].width);
        EXPECT_EQ(single[8] | single[9] << 8, g.frames[i].height);
        // Global table flag plus size bits 7, meaning 256 entries. The 768-byte table starts at
        // byte 13, and entry 200's blue byte is 200.
        EXPECT_EQ(single[10] & 0x87, 0x87);
        EXPECT_EQ(single[13 + 3 * 200 + 2], 200);
        // The copied graphic control has its transparency flag cleared.
        EXPECT_EQ(single[13 + 768], 0x21);
        EXPECT_EQ(single[13 + 768 + 3] & 1, 0);
        EXPECT_EQ(single.back(), 0x3B);
        auto expected = g.frames[i].pixels;
        expected.resize(static_cast<size_t>(g.frames[i].width * g.frames[i].height), 0);
        EXPECT_EQ(decodeIndices(single), expected) << "frame " << i;
    }
    // Asking for a frame past the last one gives an empty result.
    EXPECT_TRUE(buildSingleFrameGif(bytes, result.table, 3).empty());
}

}  // namespace
}  // namespace vexal
