/* The Group 4 page coder and its TIFF writer: the worked codes, decoding by
 * libtiff on every fixture, identity with libtiff's own coder where the
 * first line is white, tiffinfo and tiffcmp, and the memory failures. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BP/BPG4.h"
#include "G4Support.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "PageGenerator.h"
#include "TempDir.h"

namespace {

using namespace imva;
using pagegen::Bilevel;

// Runs small two-level pages through SaveBWToG4Tiff and checks the outcome as exact bits, as
// pixels decoded by libtiff, and as bytes compared with libtiff's own coder. Compression 1 yields
// a whole TIFF and 2 the bare code; both close with these 24 bits. Code does the allocation and
// cleanup for most tests, while those about refusal and memory failure call the coder themselves
// to watch the caller's block. The G4TiffFile tests check the 168-byte header separately, by fixed
// offsets.
const char* kEofb = "000000000001000000000001";

// What one coding run left behind. The bytes stay empty unless result is 0, while sizeField is
// taken from the record in either case.
struct Coded {
    int32_t result;
    std::vector<uint8_t> bytes;
    uint32_t sizeField;
};

/* Codes a page through SaveBWToG4Tiff, which replaces (and frees) the block
 * it is given. */
Coded Code(const Bilevel& page, uint8_t compression, int xRes = 300, int yRes = 300) {
    NIDATA ni{};
    ni.OutImage.BW.Compression = compression;
    // The coder takes over the block, so it gets a copy from the library's allocator and the
    // fixture's own vector stays intact for later comparison.
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(page.data.size()), 0));
    memcpy(block, page.data.data(), page.data.size());
    const uint32_t w = uint32_t(page.width), h = uint32_t(page.height);
    // The block goes in twice: as the source, and by address so that the coder can put the coded
    // block in its place.
    Coded c{SaveBWToG4Tiff(block, &w, &h, page.bytesPerLine, xRes, yRes, &ni, &block), {}, 0};
    // The size is spread over three bytes, highest first: 1, 17, 112 would mean 65536 + 4352 + 112
    // = 70000.
    c.sizeField = uint32_t(ni.OutImage.BW.G4SizeHighByte) << 16 | uint32_t(ni.OutImage.BW.G4SizeMedianByte) << 8 |
                  ni.OutImage.BW.G4SizeLowByte;
    // After a failure the pointer does not hold code, so nothing is copied.
    if (c.result == 0) c.bytes.assign(block, block + c.sizeField);
    // Frees whichever block the pointer holds now, the coded one or the original page.
    FreeMemoryBlock(block);
    return c;
}

// Writes the highest bit of each byte first, the order in which the code is packed: 0x08 becomes
// 00001000.
std::string Bits(const std::vector<uint8_t>& bytes) {
    std::string s;
    for (uint8_t b : bytes)
        for (int k = 7; k >= 0; --k) s += char('0' + ((b >> k) & 1));
    return s;
}

/* The expected code: the bits, then the end block, then 0 bits to a byte. */
std::string Expected(const std::string& lines) {
    // Eight lines of one bit give 8 + 24 = 32 bits and need no filling; the 11 bits of 9W1B give
    // 35 and are filled to 40.
    std::string s = lines + kEofb;
    while (s.size() % 8) s += '0';
    return s;
}

// In the expected strings 001 opens a horizontal mode and is followed by a white and a black run
// code; 1 is V0, 011 is VR1, and a black run of 1 is 010. Runs above 63 need make-up codes and
// then a terminating code, even for a rest of 0: 2559 is 2496 + 63, 2560 is 2560 + 0, 2624 is 2560
// + 64 + 0, and 5120 is 2560 twice and then 0.
TEST(G4Coder, WorkedCodes) {
    struct {
        const char* what;
        Bilevel page;
        // Code bits without the end block, which Expected adds. The literals are split by code
        // word and join into one string.
        std::string lines;
    } cases[] = {
        {"all white 5 x 8: one V0 a line", pagegen::Blank(5, 8, true), "11111111"},
        {"nine white and one black: a horizontal mode", pagegen::FromRuns(10, {{9, 1}}), "001" "10100" "010"},
        {"15 white, 3 black, 1 white: horizontal, then V0", pagegen::FromRuns(19, {{15, 3, 1}}),
         "001" "110101" "10" "1"},
        {"one pixel wide, white", pagegen::Blank(1, 1, true), "1"},
        {"starting black: a white run of 0", pagegen::FromRuns(4, {{0, 2, 2}}), "001" "00110101" "11" "1"},
        {"run 2559", pagegen::FromRuns(2560, {{2559, 1}}), "001" "000000011110" "00110100" "010"},
        {"run 2560", pagegen::FromRuns(2561, {{2560, 1}}), "001" "000000011111" "00110101" "010"},
        {"run 2561", pagegen::FromRuns(2562, {{2561, 1}}), "001" "000000011111" "000111" "010"},
        {"run 2623", pagegen::FromRuns(2624, {{2623, 1}}), "001" "000000011111" "00110100" "010"},
        {"run 2624", pagegen::FromRuns(2625, {{2624, 1}}), "001" "000000011111" "11011" "00110101" "010"},
        {"run 5120", pagegen::FromRuns(5121, {{5120, 1}}),
         "001" "000000011111" "000000011111" "00110101" "010"},
        /* Line 2 against line 1: black at 9 above, all white now: VR1. */
        {"a white line under 9W1B", pagegen::FromRuns(10, {{9, 1}, {10}}), "001" "10100" "010" "011"},
    };
    for (auto& c : cases) {
        const Coded coded = Code(c.page, 2);
        ASSERT_EQ(coded.result, 0) << c.what;
        EXPECT_EQ(Bits(coded.bytes), Expected(c.lines)) << c.what;
    }
}

TEST(G4Coder, SixtyOneCodeBitsMakeEightBytes) {
    /* 11 + 3 + 23 x 1 + 24 = 61 bits. */
    std::vector<std::vector<int>> rows = {{9, 1}};
    // 24 white lines follow the first. The line directly under 9W1B costs 3 bits as VR1, and the
    // other 23 cost one V0 each.
    rows.resize(25, std::vector<int>{10});
    const Bilevel page = pagegen::FromRuns(10, rows);
    const Coded raw = Code(page, 2);
    ASSERT_EQ(raw.result, 0);
    EXPECT_EQ(raw.sizeField, 8u);
    ASSERT_EQ(raw.bytes.size(), 8u);
    EXPECT_EQ(raw.bytes[7], 0x08); /* the final five bits 00001, then three 0 bits */
    const Coded tiff = Code(page, 1);
    ASSERT_EQ(tiff.result, 0);
    // 168 header bytes and the 8 bytes of code.
    EXPECT_EQ(tiff.sizeField, 176u);
    uint32_t stripBytes;
    // The directory entries start at byte 10 and take 12 bytes each, with the value 8 bytes in.
    // Entry 8, counted from 0, is the strip byte count.
    memcpy(&stripBytes, &tiff.bytes[10 + 8 * 12 + 8], 4);
    EXPECT_EQ(stripBytes, 8u);
    // The strip in the TIFF must be the same bytes as the bare code.
    EXPECT_EQ(std::vector<uint8_t>(tiff.bytes.begin() + 168, tiff.bytes.end()), raw.bytes);
}

// A compression other than 1 or 2 is refused with -4002, and both the caller's pointer and the
// size bytes keep their values.
TEST(G4Coder, OtherCompressionsChangeNothing) {
    const Bilevel page = pagegen::Blank(16, 4, true);
    for (uint8_t compression : {0, 3}) {
        NIDATA ni{};
        ni.OutImage.BW.Compression = compression;
        // A mark that would be lost if the refused call wrote a size.
        ni.OutImage.BW.G4SizeLowByte = 77;
        uint8_t* block = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(page.data.size()), 0));
        uint8_t* kept = block;
        const uint32_t w = 16, h = 4;
        EXPECT_EQ(SaveBWToG4Tiff(block, &w, &h, page.bytesPerLine, 300, 300, &ni, &block), -4002);
        EXPECT_EQ(block, kept);
        EXPECT_EQ(ni.OutImage.BW.G4SizeLowByte, 77);
        FreeMemoryBlock(block);
    }
}

// Shapes that strain a run coder: single pixels, one-colour pages, widths that leave unused bits
// in the last byte (97 pixels leave 7 of 13 bytes), lines that start black through a first run of
// 0, and runs at and beyond the 2560 make-up code. The runs of a row add up to its width, as 5120
// + 1 + 879 = 6000.
std::vector<std::pair<std::string, Bilevel>> Fixtures() {
    return {
        {"white 300x40", pagegen::Blank(300, 40, true)},
        {"black 300x40", pagegen::Blank(300, 40, false)},
        {"checkerboard 1", pagegen::Checkerboard(97, 31, 1)},
        {"checkerboard 3", pagegen::Checkerboard(200, 50, 3)},
        {"noise 50%", pagegen::Noise(333, 77, 0.5, 1)},
        {"noise 5% padded", pagegen::Noise(301, 60, 0.05, 2, 3)},
        {"dither", pagegen::Dither(257, 64)},
        {"width 1", pagegen::Noise(1, 50, 0.5, 3)},
        {"width 13", pagegen::Noise(13, 40, 0.3, 4)},
        {"width 19", pagegen::FromRuns(19, {{15, 3, 1}, {0, 19}, {19}, {3, 3, 3, 3, 3, 3, 1}})},
        {"1x1 white", pagegen::Blank(1, 1, true)},
        {"1x1 black", pagegen::Blank(1, 1, false)},
        {"text", pagegen::TextPage(620, 400, 150, 5)},
        {"long runs", pagegen::FromRuns(6000, {{5120, 1, 879}, {2559, 2, 3439}, {0, 2624, 3376}, {6000}})},
    };
}

TEST(G4Coder, LibtiffDecodesEveryFixtureToTheSourcePage) {
    vexo_test::TempDir dir;
    for (auto& [name, page] : Fixtures()) {
        // Both forms of output must decode to the same page.
        for (uint8_t compression : {1, 2}) {
            const Coded coded = Code(page, compression);
            ASSERT_EQ(coded.result, 0) << name;
            std::vector<uint8_t> rows;
            const std::string path = dir.file("page.tif");
            if (compression == 1) {
                vexo_test::WriteFile(path, std::string(coded.bytes.begin(), coded.bytes.end()));
                int w = 0, h = 0;
                ASSERT_TRUE(g4test::DecodeTiffFile(path, &w, &h, &rows)) << name;
                EXPECT_EQ(w, page.width);
                EXPECT_EQ(h, page.height);
            } else {
                // Bare code carries no dimensions, so the page's width and height are supplied for
                // the wrapper.
                ASSERT_TRUE(g4test::DecodeRaw(path, coded.bytes.data(), coded.bytes.size(), page.width, page.height,
                                              &rows))
                    << name;
            }
            EXPECT_EQ(g4test::FirstDifferentRow(page, rows), -1) << name << " compression " << int(compression);
        }
    }
}

TEST(G4Coder, PagesWithAWhiteFirstLineCodeAsLibtiffCodesThem) {
    vexo_test::TempDir dir;
    for (auto& [name, page] : Fixtures()) {
        Bilevel p = page;
        for (int x = 0; x < p.width; ++x) p.Set(x, 0, true);
        const Coded coded = Code(p, 2);
        ASSERT_EQ(coded.result, 0);
        // The comparison covers the whole strip, so the end block and the filling bits have to
        // agree as well.
        EXPECT_EQ(coded.bytes, g4test::LibtiffEncode(dir.file("ref.tif"), p)) << name;
    }
}

TEST(G4Coder, TiffPassesTiffinfoAndTiffcmp) {
    vexo_test::TempDir dir;
    const Bilevel page = pagegen::TextPage(700, 500, 150, 9);
    // The two resolutions differ so that an exchange of x and y would show in the tiffinfo text.
    const Coded coded = Code(page, 1, 150, 200);
    ASSERT_EQ(coded.result, 0);
    const std::string ours = dir.file("g4.tif"), plain = dir.file("plain.tif");
    vexo_test::WriteFile(ours, std::string(coded.bytes.begin(), coded.bytes.end()));
    /* The source as an uncompressed TIFF of the same photometric meaning. */
    TIFF* tif = TIFFOpen(plain.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(page.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(page.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(page.height));
    std::vector<uint8_t> row(size_t((page.width + 7) / 8));
    for (int y = 0; y < page.height; ++y) {
        // The page has white as 1 and this photometric meaning has white as 0, hence the
        // inversion. Source lines advance by bytesPerLine, which may exceed the 88 bytes of a
        // 700-pixel row.
        for (size_t b = 0; b < row.size(); ++b) row[b] = uint8_t(~page.data[y * page.bytesPerLine + b]);
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    // Closing writes the directory, which tiffcmp needs to open the file.
    TIFFClose(tif);
    int status = -1;
    const std::string info = vexo_test::RunCommand("tiffinfo " + ours + " 2>&1", &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_NE(info.find("CCITT Group 4"), std::string::npos) << info;
    EXPECT_NE(info.find("Image Width: 700 Image Length: 500"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 150, 200"), std::string::npos) << info;
    const std::string cmp = vexo_test::RunCommand("tiffcmp " + plain + " " + ours + " 2>&1", &status);
    EXPECT_EQ(status, 0) << cmp;
}

TEST(G4TiffFile, HeaderOfTheWorkedExample) {
    vexo_test::TempDir dir;
    const uint8_t data[7] = {1, 2, 3, 4, 5, 6, 7};
    uint8_t out[175];
    // A filler other than 0 shows up any header byte left unwritten, the six zero bytes at 162
    // included.
    memset(out, 0xEE, sizeof out);
    SaveG4TiffFile(data, 64, 6, 8, 1, 1, 300, 200, dir.file("h.tif").c_str(), out, 7);
    // Little-endian mark, 42, the directory at offset 8, and its count of 11 entries.
    const uint8_t head[10] = {'I', 'I', 42, 0, 8, 0, 0, 0, 11, 0};
    EXPECT_EQ(memcmp(out, head, 10), 0);
    struct {
        uint16_t tag, type;
        uint32_t count, value;
    } entries[11] = {{254, 4, 1, 0},   {256, 4, 1, 64},   {257, 4, 1, 6},    {258, 3, 1, 1},
                     {259, 3, 1, 4},   {262, 3, 1, 0},    {273, 4, 1, 168},  {277, 3, 1, 1},
                     {279, 4, 1, 7},   {282, 5, 1, 146},  {283, 5, 1, 154}};
    for (int i = 0; i < 11; ++i) {
        // Ten bytes come before the entries. Eleven of 12 bytes end at 142, the next-directory
        // offset ends at 146, and the two resolutions fill 146 to 161.
        const uint8_t* e = out + 10 + 12 * i;
        uint16_t tag, type;
        uint32_t count, value;
        memcpy(&tag, e, 2);
        memcpy(&type, e + 2, 2);
        memcpy(&count, e + 4, 4);
        memcpy(&value, e + 8, 4);
        EXPECT_EQ(tag, entries[i].tag);
        EXPECT_EQ(type, entries[i].type);
        EXPECT_EQ(count, entries[i].count);
        EXPECT_EQ(value, entries[i].value) << "tag " << tag;
    }
    uint32_t words[5];
    // Word 0 says that no further directory follows; then come the resolutions as fractions, 300/1
    // and 200/1.
    memcpy(words, out + 142, 20);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 300u);
    EXPECT_EQ(words[2], 1u);
    EXPECT_EQ(words[3], 200u);
    EXPECT_EQ(words[4], 1u);
    // This room is for the bits per sample of a three-channel image; with one channel the value
    // fits in its entry and the room stays 0.
    for (int i = 162; i < 168; ++i) EXPECT_EQ(out[i], 0);
    EXPECT_EQ(memcmp(out + 168, data, 7), 0);
    // The file and the caller's buffer must receive the same 175 bytes.
    EXPECT_EQ(vexo_test::ReadFile(dir.file("h.tif")), std::string(reinterpret_cast<char*>(out), 175));
}

TEST(G4TiffFile, ColourCountsWidthRuleAndRefusals) {
    const uint8_t data[4] = {9, 9, 9, 9};
    uint8_t out[172];
    // With a null path the result is checked in the buffer alone.
    SaveG4TiffFile(data, 64, 6, 192, 24, 3, 300, 300, nullptr, out, 4);
    uint16_t bps[3];
    uint32_t count, offset;
    // Entry 3 is bits per sample. Three 2-byte values do not fit in the 4-byte value field, so it
    // holds the offset 162 instead.
    memcpy(&count, out + 10 + 36 + 4, 4);
    memcpy(&offset, out + 10 + 36 + 8, 4);
    memcpy(bps, out + 162, 6);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(offset, 162u);
    EXPECT_EQ(bps[0] + bps[1] + bps[2], 24);
    uint16_t photometric;
    // Entry 5 is the photometric meaning, where 2 stands for RGB.
    memcpy(&photometric, out + 10 + 60 + 8, 2);
    EXPECT_EQ(photometric, 2);

    SaveG4TiffFile(data, 64, 6, 2, 1, 1, 300, 300, nullptr, out, 4);
    uint32_t width;
    memcpy(&width, out + 10 + 12 + 8, 4);
    EXPECT_EQ(width, 16u); /* 2 bytes a line hold 16 pixels */

    vexo_test::TempDir dir;
    // Zero bytes of code still give a file, made of the header alone.
    SaveG4TiffFile(data, 8, 1, 1, 1, 1, 300, 300, dir.file("empty.tif").c_str(), out, 0);
    EXPECT_EQ(vexo_test::ReadFile(dir.file("empty.tif")).size(), 168u);

    uint8_t untouched[172];
    memset(untouched, 0x5A, sizeof untouched);
    // Three refusals, for two samples of 16 bits in all, a width of 0 and null data, must leave
    // both the buffer and the disk untouched.
    SaveG4TiffFile(data, 64, 6, 8, 16, 2, 300, 300, dir.file("no.tif").c_str(), untouched, 4);
    SaveG4TiffFile(data, 0, 6, 8, 1, 1, 300, 300, dir.file("no.tif").c_str(), untouched, 4);
    SaveG4TiffFile(nullptr, 64, 6, 8, 1, 1, 300, 300, dir.file("no.tif").c_str(), untouched, 4);
    EXPECT_EQ(untouched[0], 0x5A);
    EXPECT_FALSE(vexo_test::FileExists(dir.file("no.tif")));
}

TEST(G4TiffFile, BigEndianHeaderReadsBack) {
    vexo_test::TempDir dir;
    const Bilevel page = pagegen::Noise(90, 30, 0.2, 8);
    const Coded raw = Code(page, 2);
    ASSERT_EQ(raw.result, 0);
    std::vector<uint8_t> file(kG4TiffHeader + raw.bytes.size());
    // The true asks for big-endian order. Only the header depends on it; the code is a byte stream
    // and is appended as it is.
    BuildG4TiffHeader(file.data(), true, page.width, page.height, int32_t(page.bytesPerLine), 1, 1, 300, 300,
                      uint32_t(raw.bytes.size()));
    memcpy(file.data() + kG4TiffHeader, raw.bytes.data(), raw.bytes.size());
    EXPECT_EQ(file[0], 'M');
    vexo_test::WriteFile(dir.file("mm.tif"), std::string(file.begin(), file.end()));
    std::vector<uint8_t> rows;
    int w = 0, h = 0;
    ASSERT_TRUE(g4test::DecodeTiffFile(dir.file("mm.tif"), &w, &h, &rows));
    EXPECT_EQ(g4test::FirstDifferentRow(page, rows), -1);
}

TEST(G4Coder, TheTiffCopyGoesOnlyIntoTheDebugFolderWithImageDumpsOn) {
    vexo_test::TempDir work, debug;
    const std::string cwd = vexo_test::RunCommand("pwd");
    // Works from an empty folder, so a file written under a relative path would appear in its
    // listing.
    ASSERT_EQ(chdir(work.path().c_str()), 0);
    const Bilevel page = pagegen::TextPage(300, 200, 100, 3);
    ASSERT_EQ(Code(page, 1).result, 0);
    EXPECT_TRUE(vexo_test::RunCommand("ls -A " + work.path()).empty()); /* logging off: nothing anywhere */
    DebugVarInitilize(kDebugImages | kDebugAlways | 9, "");
    ASSERT_EQ(Code(page, 1).result, 0);
    EXPECT_TRUE(vexo_test::RunCommand("ls -A " + work.path()).empty()); /* no debug folder: no file, no log */
    DebugVarInitilize(kDebugImages | 1, debug.path().c_str());
    ASSERT_EQ(Code(page, 1).result, 0);
    // Switches logging off before the debug folder is examined.
    SetDebugWord(0);
    EXPECT_TRUE(vexo_test::RunCommand("ls -A " + work.path()).empty());
    EXPECT_TRUE(vexo_test::FileExists(debug.file(kG4TestFile)));
    for (const char* dump : {"BP_BinaryImg.tif", "BP_BinaryImg2.tif", "BP_pGrayG4.tif", "BP_pBWG4.tif"})
        EXPECT_TRUE(vexo_test::FileExists(debug.file(dump))) << dump;
    std::vector<uint8_t> rows;
    int w = 0, h = 0;
    ASSERT_TRUE(g4test::DecodeTiffFile(debug.file(kG4TestFile), &w, &h, &rows));
    EXPECT_EQ(g4test::FirstDifferentRow(page, rows), -1);
    // Returns to the starting folder, without the line end that pwd prints, so that later tests do
    // not run from a deleted folder.
    ASSERT_EQ(chdir(cwd.substr(0, cwd.find('\n')).c_str()), 0);
}

// Fails allocation 1, then 2, and so on until a run finishes without reaching the failing one. If
// coding took three allocations, n = 1 to 3 would have to fail and n = 4 succeed.
TEST(G4Coder, EveryAllocationFailureKeepsTheCallersPage) {
    const Bilevel page = pagegen::Noise(700, 300, 0.5, 4); /* makes the code buffer grow */
    for (uint8_t compression : {1, 2}) {
        bool done = false;
        for (uint64_t n = 1; !done && n < 50; ++n) {
            NIDATA ni{};
            ni.OutImage.BW.Compression = compression;
            // Allocated before the failure is armed, so the page itself is never the allocation
            // that fails.
            uint8_t* block = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(page.data.size()), 0));
            memcpy(block, page.data.data(), page.data.size());
            uint8_t* kept = block;
            const uint32_t w = uint32_t(page.width), h = uint32_t(page.height);
            const uint32_t liveBefore = MemoryUsage_Current();
            SetDebugWord(kDebugMemory);
            SetAllocationFailure(n);
            const int32_t r = SaveBWToG4Tiff(block, &w, &h, page.bytesPerLine, 300, 300, &ni, &block);
            // Read while the failure is still armed, before the next call resets it.
            const bool failed = AllocationsCounted() >= n;
            SetAllocationFailure(0);
            if (failed) {
                EXPECT_EQ(r, -4001) << "allocation " << n;
                EXPECT_EQ(block, kept);
                EXPECT_EQ(memcmp(block, page.data.data(), page.data.size()), 0);
                EXPECT_EQ(ni.OutImage.BW.G4SizeLowByte | ni.OutImage.BW.G4SizeMedianByte, 0);
                // Live memory is back at its earlier level, so the failed run released all its
                // partial work.
                EXPECT_EQ(MemoryUsage_Current(), liveBefore) << "allocation " << n;
            } else {
                EXPECT_EQ(r, 0);
                done = true;
            }
            // The caller owns the block in both outcomes: the kept page after a failure, the coded
            // block after success.
            FreeMemoryBlock(block);
            SetDebugWord(0);
        }
        // Guards against a loop that ends at its bound of 49 without one complete run.
        EXPECT_TRUE(done);
    }
}

}  // namespace
