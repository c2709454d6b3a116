/* Encoder tables and header writing: quality curve, Annex K code assignment,
 * number writers, stream assembly from segment records and the EXIF APP1. */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "core/ImvaMemory.h"
#include "JPG/JPGEncoder.h"
#include "JPG/JPGJfif.h"
#include "JPG/JPG.h"

using namespace imva;
using encoder_test::Code;

// Each row lists the first eight divisors in line order, not zig-zag. The curve is not monotonic:
// quality 49 starts luminance at 5, quality 50 at 14 again, and 75 returns to 5. Code that assumes
// a higher number means finer steps fails across that boundary.
TEST(EncoderQuality, CurveRowsMatchTheQualityTable) {
    struct Case {
        long quality;
        std::vector<int> luminance, chrominance;
    } cases[] = {
        {20, {32, 22, 21, 35, 50, 79, 101, 128}, {33, 35, 50, 104, 208, 197, 197, 208}},
        {30, {14, 10, 10, 16, 23, 36, 46, 58}, {15, 16, 23, 47, 95, 90, 90, 95}},
        {49, {5, 4, 4, 6, 9, 14, 18, 23}, {6, 6, 9, 18, 37, 35, 35, 37}},
        {50, {14, 9, 9, 15, 21, 33, 43, 54}, {14, 15, 21, 44, 88, 84, 84, 88}},
        {75, {5, 3, 3, 5, 7, 11, 14, 17}, {5, 5, 7, 14, 28, 26, 26, 28}},
        {98, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 2, 2, 2, 2}},
        {100, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        JPGQuantTb lum{}, chrom{};
        JPGQuantTb* tables[2] = {&lum, &chrom};
        // Slot 0 receives the luminance and slot 1 the chrominance table, both filled by one call.
        ASSERT_EQ(jpgInitBaselineDCTQuantTb(tables, c.quality), 1);
        EXPECT_EQ(std::vector<int>(lum.byValue, lum.byValue + 8), c.luminance) << c.quality;
        EXPECT_EQ(std::vector<int>(chrom.byValue, chrom.byValue + 8), c.chrominance) << c.quality;
    }
}

TEST(EncoderQuality, HundredIsTwoOnlyWhereAnnexKHoldsAtLeast113AndChromaAllOne) {
    JPGQuantTb lum{}, chrom{};
    JPGQuantTb* tables[2] = {&lum, &chrom};
    ASSERT_EQ(jpgInitBaselineDCTQuantTb(tables, 100), 1);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(chrom.byValue[i], 1) << i;
        // The indexes count line by line. The next lower Annex K luminance value, 112 at index 60,
        // already gives 1, so the rounding limit lies between 112 and 113. The chrominance values
        // end at 99, which is why that table is all ones.
        const bool large = i == 46 || i == 53 || i == 54; /* 113, 121, 120 */
        EXPECT_EQ(lum.byValue[i], large ? 2 : 1) << i;
    }
}

TEST(EncoderQuality, ArgumentsAndOuterRanges) {
    EXPECT_EQ(jpgInitBaselineDCTQuantTb(nullptr, 50), JPGMsg_WrongArg);
    JPGQuantTb chrom{};
    // A missing table in either slot is skipped and the other is still filled; only a missing
    // array is an error. The 6 equals the first chrominance divisor for quality 49 in the curve
    // rows above.
    JPGQuantTb* onlyChroma[2] = {nullptr, &chrom};
    EXPECT_EQ(jpgInitBaselineDCTQuantTb(onlyChroma, 49), 1);
    EXPECT_EQ(chrom.byValue[0], 6);
    /* Above 127 the curve is flat at b = 305.04; below -1 b is negative. */
    for (long quality : {200L, -5L}) {
        JPGQuantTb lum{};
        JPGQuantTb* t[2] = {&lum, nullptr};
        EXPECT_EQ(jpgInitBaselineDCTQuantTb(t, quality), 1);
        // Out-of-range qualities are accepted, and the divisors stop at 1. A zero would make the
        // quantiser divide by zero and is not a legal entry in a quantisation table.
        for (int i = 0; i < 64; ++i) ASSERT_EQ(lum.byValue[i], 1) << quality << " " << i;
    }
}

TEST(EncoderHuffmanTables, AnnexKCodeAssignment) {
    /* Packed records: one aligned block each, as in the encoder. */
    std::unique_ptr<JPGHuffTb> tables[4];
    for (auto& t : tables) t.reset(new JPGHuffTb{});
    JPGHuffTb* dc[2] = {tables[0].get(), tables[1].get()};
    JPGHuffTb* ac[2] = {tables[2].get(), tables[3].get()};
    JPGHuffTb** d = dc;
    JPGHuffTb** a = ac;
    ASSERT_EQ(jpgInitBaselineDCTHuffmanTb(d, a), 1);
    const int counts[4] = {dc[0]->nCount, dc[1]->nCount, ac[0]->nCount, ac[1]->nCount};
    // DC symbols are the categories 0 to 11. AC symbols are 16 runs times 10 categories plus EOB
    // and ZRL, 162 in total.
    EXPECT_EQ(std::vector<int>(counts, counts + 4), (std::vector<int>{12, 12, 162, 162}));
    // Codes exist only after this step; before it the records hold just the counts and symbols.
    for (auto& t : tables) jpgBuildHuffTb(t.get());
    // Codes count upwards within a length and gain a zero when the length grows. In the luminance
    // DC table 00 is followed by 01, extended to 010 for symbol 1; symbol 5 has 110, and the next
    // code 111 becomes 1110 for symbol 6. The longest AC code ends in a 0 because a code of
    // nothing but ones is not allowed.
    struct Case {
        const JPGHuffTb* table;
        int symbol;
        const char* code;
    } cases[] = {
        {dc[0], 0, "00"},          {dc[0], 1, "010"},          {dc[0], 5, "110"},
        {dc[0], 6, "1110"},        {dc[0], 11, "111111110"},   {dc[1], 0, "00"},
        {dc[1], 2, "10"},          {dc[1], 3, "110"},          {dc[1], 11, "11111111110"},
        {ac[0], 0x00, "1010"},     {ac[0], 0x01, "00"},        {ac[0], 0x02, "01"},
        {ac[0], 0x03, "100"},      {ac[0], 0x11, "1100"},      {ac[0], 0xF0, "11111111001"},
        {ac[0], 0xFA, "1111111111111110"},                      {ac[1], 0x00, "00"},
        {ac[1], 0x01, "01"},       {ac[1], 0xF0, "1111111010"}, {ac[1], 0xFA, "1111111111111110"},
    };
    for (const auto& c : cases) EXPECT_EQ(Code(*c.table, c.symbol), c.code) << c.symbol;
    /* Every AC table codes EOB, ZRL and every run/category pair once. */
    for (const JPGHuffTb* t : {ac[0], ac[1]}) {
        // The set drops duplicates, so a size of 162 proves that the symbols are distinct. As 160
        // pairs and two special codes are then found, there is no room for any other symbol.
        std::set<int> symbols(t->byValues, t->byValues + 162);
        EXPECT_EQ(symbols.size(), 162u);
        for (int run = 0; run < 16; ++run)
            for (int cat = 1; cat <= 10; ++cat) EXPECT_TRUE(symbols.count(run * 16 + cat));
        EXPECT_TRUE(symbols.count(0x00) && symbols.count(0xF0));
    }
    EXPECT_EQ(jpgInitBaselineDCTHuffmanTb(nullptr, a), JPGMsg_WrongArg);
    EXPECT_EQ(jpgInitBaselineDCTHuffmanTb(d, nullptr), JPGMsg_WrongArg);
}

// The function names do not describe the bytes written. The LittleEndian pair puts the high byte
// first, 0x1234 as 12 34, which is the order JPEG uses for lengths and markers; the BigEndian pair
// gives 34 12. Picking one by its name alone would swap every field. Each call also advances the
// position by the bytes it wrote.
TEST(EncoderWriters, NamesFollowTheHostOrderTheyServe) {
    uint8_t b[4];
    struct Case {
        void (*word)(uint16_t, uint8_t*, uint32_t&);
        void (*dword)(uint32_t, uint8_t*, uint32_t&);
        std::vector<uint8_t> wordBytes, dwordBytes;
    } cases[] = {
        {jpgPutWord_BigEndian, jpgPutDWord_BigEndian, {0x34, 0x12}, {0x78, 0x56, 0x34, 0x12}},
        {jpgPutWord_LittleEndian, jpgPutDWord_LittleEndian, {0x12, 0x34}, {0x12, 0x34, 0x56, 0x78}},
    };
    for (const auto& c : cases) {
        uint32_t pos = 0;
        c.word(0x1234, b, pos);
        EXPECT_EQ(pos, 2u);
        EXPECT_EQ(std::vector<uint8_t>(b, b + 2), c.wordBytes);
        pos = 0;
        c.dword(0x12345678, b, pos);
        EXPECT_EQ(pos, 4u);
        EXPECT_EQ(std::vector<uint8_t>(b, b + 4), c.dwordBytes);
    }
}

namespace {

/* A gray 8x8 record with hand-made segments in place of coded data. */
struct HandMade : encoder_test::Record {
    explicit HandMade(const std::vector<std::vector<uint8_t>>& segments, int dri = 1) {
        EXPECT_EQ(jpgEncoderSetUp(&info, 0, 0, 85, 8, 0, 8, 8, 300, 300), 1);
        // The segment list from the setup is released first, and the count goes back to 0 with the
        // pointer. The allocation below takes the counter by address, so a leftover count would no
        // longer match the new list.
        jpgFreeECS(info.pECSFirst);
        info.pECSFirst = nullptr;
        info.nECSCount = 0;
        // Tail of the new list: the first segment becomes pECSFirst and each later one is linked
        // behind the tail, so the stream order equals the order of the argument.
        JPGECS* last = nullptr;
        for (const auto& bytes : segments) {
            JPGECS* seg = jpgAllocateFirstECS(&info.nECSCount, 64, 64);
            // An empty segment is legal input here. It skips the copy, since an empty vector may
            // return a null pointer, and keeps a length of 0, which is what the end-of-data case
            // relies on.
            if (!bytes.empty()) std::memcpy(seg->pData, bytes.data(), bytes.size());
            seg->ulSize = uint32_t(bytes.size());
            (last ? last->pNext : info.pECSFirst) = seg;
            last = seg;
        }
        info.nDRI = dri;
    }
    std::vector<uint8_t> Stream() const { return {info.pJFIF, info.pJFIF + info.nJFIFSize}; }
    // Cuts off the header, so the result starts with the first coded byte and includes stuffing,
    // restart markers and the end marker.
    std::vector<uint8_t> Data() const {
        const auto s = Stream();
        return {s.begin() + long(encoder_test::DataOffset(s)), s.end()};
    }
};

bool HasMarker(const std::vector<encoder_test::Segment>& segments, uint8_t marker) {
    for (const auto& s : segments)
        if (s.marker == marker) return true;
    return false;
}

}  // namespace

// A 0xFF in coded data is followed by 0x00, or a decoder would read it as a marker. Restart
// markers depend on the number of segments alone, while the DRI segment needs both a value and
// more than one segment. An empty segment stops the output: neither the 0x04 behind it nor a
// restart marker before it appears, yet the end marker is still written.
TEST(EncoderStreamAssembly, StuffingRestartMarkersAndEnd) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> segments;
        int dri;
        std::vector<uint8_t> data; /* everything after SOS */
        bool hasDri;
    } cases[] = {
        {"stuffing", {{0x12, 0xFF, 0x34}}, 1, {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD9}, false},
        {"stuffing at the end", {{0xFF, 0xFF}}, 0, {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xD9}, false},
        {"one segment, DRI set", {{0x01}}, 5, {0x01, 0xFF, 0xD9}, false},
        {"two segments, no DRI value", {{0x01}, {0x02}}, 0, {0x01, 0xFF, 0xD0, 0x02, 0xFF, 0xD9}, false},
        {"empty middle segment ends the data", {{0x01}, {0x02}, {}, {0x04}}, 1,
         {0x01, 0xFF, 0xD0, 0x02, 0xFF, 0xD9}, true},
    };
    for (const auto& c : cases) {
        HandMade rec(c.segments, c.dri);
        ASSERT_EQ(jpgWriteJFIFInfo(&rec.info), 1) << c.name;
        EXPECT_EQ(rec.Data(), c.data) << c.name;
        const auto header = encoder_test::HeaderSegments(rec.Stream());
        EXPECT_EQ(HasMarker(header, 0xDD), c.hasDri) << c.name;
        EXPECT_NE(rec.info.pECSFirst, nullptr) << "the segment list stays with the caller";
    }

    std::vector<std::vector<uint8_t>> nine;
    for (uint8_t k = 0; k < 9; ++k) nine.push_back({k});
    HandMade rec(nine, 1);
    ASSERT_EQ(jpgWriteJFIFInfo(&rec.info), 1);
    std::vector<uint8_t> expected;
    for (uint8_t k = 0; k < 9; ++k) {
        // Nine segments have eight gaps, so the markers run from 0xD0 to 0xD7 once. The remainder
        // would return to 0xD0 from a tenth segment onwards.
        if (k > 0) expected.insert(expected.end(), {0xFF, uint8_t(0xD0 + (k - 1) % 8)});
        expected.push_back(k);
    }
    expected.insert(expected.end(), {0xFF, 0xD9});
    EXPECT_EQ(rec.Data(), expected);
    const auto header = encoder_test::HeaderSegments(rec.Stream());
    const auto dri = std::find_if(header.begin(), header.end(), [](const auto& s) { return s.marker == 0xDD; });
    ASSERT_NE(dri, header.end());
    EXPECT_EQ(dri->body, (std::vector<uint8_t>{0, 1}));
}

TEST(EncoderStreamAssembly, StuffingWorstCaseFitsWithoutOverflow) {
    /* 3 MiB of 0xFF doubles to 6 MiB: beyond the initial block and the
     * segment length plus 64 KiB. */
    HandMade rec(std::vector<std::vector<uint8_t>>{{0x00}});
    JPGECS* seg = rec.info.pECSFirst;
    const uint32_t size = 3u << 20;
    uint32_t capacity = seg->ulSize;
    // Enlarges the one-byte segment to hold 3 MiB. The returned pointer has to be stored back, as
    // the data may have moved to another block.
    seg->pData = jpgAllocateECSData(seg->pData, 0, &capacity, 64, size);
    std::memset(seg->pData, 0xFF, size);
    seg->ulSize = size;
    ASSERT_EQ(jpgWriteJFIFInfo(&rec.info), 1);
    const auto data = rec.Data();
    // 3145728 input bytes become 6291456, plus two for the end marker.
    ASSERT_EQ(data.size(), size_t(size) * 2 + 2);
    for (size_t i = 0; i < size_t(size) * 2; i += 2) ASSERT_TRUE(data[i] == 0xFF && data[i + 1] == 0x00) << i;
}

TEST(EncoderStreamAssembly, Failures) {
    EXPECT_EQ(jpgWriteJFIFInfo(nullptr), JPGMsg_WrongArg);
    {
        HandMade rec(std::vector<std::vector<uint8_t>>{{0x01}});
        // The list is still linked, so the refusal comes from the count and not from the pointer.
        // The count is set back to 1 to let the next call get as far as the frame type.
        rec.info.nECSCount = 0;
        EXPECT_EQ(jpgWriteJFIFInfo(&rec.info), JPGMsg_WrongSequence);
        rec.info.nECSCount = 1;
        rec.info.nFrameType = 0;
        EXPECT_EQ(jpgWriteJFIFInfo(&rec.info), JPGMsg_WrongArg);
        /* Written so far: everything up to the frame marker. */
        const std::vector<uint8_t> s(rec.info.pJFIF, rec.info.pJFIF + rec.info.nJFIFSize);
        // A failed call can leave a partial stream behind: here the quantisation tables are the
        // last complete segment. The return value, not a nonzero size, tells whether the stream is
        // usable.
        EXPECT_EQ(encoder_test::HeaderSegments(s).back().marker, 0xDB);
    }
    {
        /* A segment whose stuffed size cannot be addressed fails before any copy. */
        HandMade rec(std::vector<std::vector<uint8_t>>{{0x01}});
        // Only the length is changed; the buffer still holds one byte. Doubled, it would be
        // 0x180000000, beyond 32 bits, so the size check has to refuse before a single byte is
        // read. The header written up to then stays in place.
        rec.info.pECSFirst->ulSize = 0xC0000000u;
        EXPECT_EQ(jpgWriteJFIFInfo(&rec.info), JPGMsg_NoMemory);
        EXPECT_NE(rec.info.pJFIF, nullptr);
        EXPECT_GT(rec.info.nJFIFSize, 0u);
        // Puts the real length back before the record goes out of scope.
        rec.info.pECSFirst->ulSize = 1;
    }
}

namespace {

std::vector<uint8_t> WriteExif(const std::string& software, const std::string& artist) {
    EXIFImageInfo exif{};
    std::snprintf(exif.Software, sizeof exif.Software, "%s", software.c_str());
    std::snprintf(exif.Artist, sizeof exif.Artist, "%s", artist.c_str());
    std::vector<uint8_t> buffer(kJpgMaxEXIFAPP1Size + 16, 0xEE);
    // The position is both input and output. Starting at 3 shows that the writer respects it and
    // that the offsets inside the segment do not count from the start of the buffer.
    uint32_t pos = 3;
    EXPECT_EQ(jpgWriteEXIFAPP1(&exif, buffer.data(), &pos), 1);
    return {buffer.begin() + 3, buffer.begin() + pos};
}

// Reads a number with the high byte first: the bytes 01 31 give 0x131.
uint32_t Be(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[at + i];
    return v;
}

}  // namespace

// The segment starts with marker, length and the Exif identifier, ten bytes in all, and offsets
// inside count from there. The directory follows at 10 + 8 = 18: a two-byte count, entries of 12
// bytes, then four bytes for the next directory. Without texts that makes 24 bytes, and the length
// field says 22 because it leaves out the marker.
TEST(EncoderExif, SegmentLayout) {
    const auto empty = WriteExif("", "");
    EXPECT_EQ(empty, (std::vector<uint8_t>{0xFF, 0xE1, 0, 22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                                           0, 0, 0, 0, 0, 0}));

    const auto three = WriteExif("Abc", "");
    ASSERT_EQ(three.size(), 40u);
    EXPECT_EQ(Be(three, 2, 2), 38u);
    EXPECT_EQ(Be(three, 18, 2), 1u);
    EXPECT_EQ(Be(three, 20, 2), 0x131u);
    EXPECT_EQ(Be(three, 22, 2), 2u);
    // The character count includes the terminating zero, so "Abc" counts as 4.
    EXPECT_EQ(Be(three, 24, 4), 4u);
    // 26 = 8 for the TIFF header + 2 for the count + 12 for one entry + 4 for the next-directory
    // field.
    EXPECT_EQ(Be(three, 28, 4), 26u); /* stored at an offset although it would fit inline */
    EXPECT_EQ(Be(three, 32, 4), 0u);
    EXPECT_EQ(std::string(three.begin() + 10 + 26, three.end()), std::string("Abc\0", 4));

    const auto both = WriteExif("Scan", "Operator");
    EXPECT_EQ(Be(both, 2, 2), 22u + 24 + 5 + 9);
    EXPECT_EQ(Be(both, 20 + 12, 2), 0x13Bu);
    // The second text starts behind both entries and the five bytes of "Scan" with its zero: 8 + 2
    // + 24 + 4 + 5 = 43.
    EXPECT_EQ(Be(both, 20 + 12 + 8, 4), 8u + 2 + 24 + 4 + 5);
    EXPECT_EQ(std::string(both.end() - 9, both.end()), std::string("Operator\0", 9));

    // An empty text gets no entry at all, so the artist moves up into the first slot and the count
    // drops to 1.
    const auto artistOnly = WriteExif("", "Me");
    EXPECT_EQ(Be(artistOnly, 18, 2), 1u);
    EXPECT_EQ(Be(artistOnly, 20, 2), 0x13Bu);
}

TEST(EncoderExif, LongTextsAreCutToFitTheirField) {
    EXIFImageInfo exif;
    // Without a zero in either field, a plain string copy would run on past its end. Each text
    // must stop at 255 characters plus a zero that the writer adds itself.
    std::memset(&exif, 'x', sizeof exif); /* no terminating zero at all */
    std::vector<uint8_t> buffer(kJpgMaxEXIFAPP1Size, 0);
    uint32_t pos = 0;
    ASSERT_EQ(jpgWriteEXIFAPP1(&exif, buffer.data(), &pos), 1);
    // Two full texts make the largest segment: 24 fixed bytes, 24 for the entries and 2 * 256 for
    // the texts, 560 in total. The buffer has exactly the size of the constant, so a longer field
    // or another tag needs a larger constant.
    EXPECT_EQ(pos, kJpgMaxEXIFAPP1Size);
    EXPECT_EQ(Be(buffer, 24, 4), 256u);
    EXPECT_EQ(Be(buffer, 36, 4), 256u);
    EXPECT_EQ(buffer[10 + 8 + 2 + 24 + 4 + 255], 0);
    EXPECT_EQ(buffer[pos - 1], 0);

    EXPECT_EQ(jpgWriteEXIFAPP1(nullptr, buffer.data(), &pos), JPGMsg_WrongArg);
    EXPECT_EQ(jpgWriteEXIFAPP1(&exif, nullptr, &pos), JPGMsg_WrongArg);
    EXPECT_EQ(jpgWriteEXIFAPP1(&exif, buffer.data(), nullptr), JPGMsg_WrongArg);
}
