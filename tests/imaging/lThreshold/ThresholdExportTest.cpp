/* lThreshold end to end: synthetic pages with known ink scored by
 * precision and recall, one page in its colour layouts, the record's side
 * effects, statuses, Group 4 output, memory shortage and bad input. */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <regex>
#include <string>

#include "BP/BPG4.h"
#include "core/ImvaDebug.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"
#include "InkPages.h"
#include "TempDir.h"
#include "lThreshold/lThreshold.h"

namespace {

using lttest::Kind;
using pagegen::Layout;

// What one call left behind. Either `out` holds a copy of the caller's buffer and `coded` is null,
// or `coded` points to the library's own block and `out` is empty; whoever receives a `coded`
// block must give it back with FreeMemoryBlock.
struct Result {
    long r, status;
    std::vector<uint8_t> out;
    NIDATA ni;
    uint8_t* coded;
};

/* The output buffer comes from the library allocator, as the Group 4 step
 * gives it back and hands out its own. */
Result Threshold(lttest::Scan s, long status = 0) {
    // The record may ask for 0 bytes a row and leave the choice to the library, so the size falls
    // back on the width rounded up to whole bytes. The extra byte keeps the size above zero when a
    // test sets the height to 0.
    const size_t bpl = std::max<size_t>(s.ni.OutImage.BW.BytesPerLine, (size_t(s.ni.InImage.Pixel) + 7) / 8);
    const size_t size = bpl * s.ni.InImage.Line + 1;
    Result res{0, status, {}, {}, nullptr};
    uint8_t* out = static_cast<uint8_t*>(imva::AllocateMemory(nullptr, uint32_t(size), 0));
    // The call may replace `out`, so the first address is kept to tell the two outcomes apart
    // afterwards.
    uint8_t* const mine = out;
    if (!out) {
        // The same result the library gives for a shortage, as this allocation also counts towards
        // the failure hook.
        res.r = -4001;
        return res;
    }
    // A known fill makes bytes the call did not write recognisable; the test without packing
    // relies on it.
    memset(out, 0xA5, size);
    res.r = lThreshold(s.page.data.data(), &out, &s.ni, nullptr, &res.status);
    // The scan was passed by value, so the changes to the record reach the test only through this
    // copy, and the caller can use its scan again.
    res.ni = s.ni;
    if (out != mine) {
        // The first buffer is no longer ours once the pointer has changed, so only the unchanged
        // one is freed here.
        res.coded = out;
    } else {
        res.out.assign(out, out + size);
        imva::FreeMemoryBlock(out);
    }
    return res;
}

std::vector<uint8_t> BlackOf(const Result& res, const lttest::InkPage& p) {
    // The row length is the width rounded up, so this suits results whose record asked for that
    // length, not those where the library chose the shorter rows.
    return lttest::BlackOf(res.out.data(), (p.width + 7) / 8, p.width, p.height);
}

TEST(DynamicThreshold, FindsTheInkOfTextShadedAndTintedPages) {
    struct Case {
        Kind kind;
        int dpi;
        double precision, recall;
    } cases[] = {
        {Kind::Text, 200, 0.97, 0.97},        {Kind::Text, 300, 0.97, 0.97},   {Kind::Text, 600, 0.97, 0.97},
        {Kind::Text, 1200, 0.97, 0.97},       {Kind::Shaded, 300, 0.97, 0.97}, {Kind::Shaded, 200, 0.97, 0.97},
        {Kind::DarkBacking, 300, 0.97, 0.97}, {Kind::LowContrast, 300, 0.97, 0.97},
        /* The cell borders are edges too: they come out as table lines. */
        {Kind::TintedCells, 300, 0.6, 0.97},
    };
    for (const Case& c : cases) {
        // At 1200 dpi the page shrinks from 4800 x 3600 to 1800 x 1440 pixels, which keeps the
        // test quick.
        const bool big = c.dpi >= 1200;
        const auto page = lttest::MakeInkPage(c.kind, c.dpi, 11, big ? 1.5 : 4.0, big ? 1.2 : 3.0);
        const Result res = Threshold(lttest::ScanOf(page, Layout::Gray8));
        ASSERT_EQ(res.r, 0);
        const auto score = lttest::ScoreOf(BlackOf(res, page), page.ink, page.width, page.height, page.paper);
        EXPECT_GE(score.precision, c.precision) << int(c.kind) << " at " << c.dpi;
        EXPECT_GE(score.recall, c.recall) << int(c.kind) << " at " << c.dpi;
    }
}

TEST(DynamicThreshold, BlankPaperStaysWhite) {
    for (int dpi : {200, 300, 600}) {
        const auto page = lttest::MakeInkPage(Kind::Blank, dpi, 3);
        const Result res = Threshold(lttest::ScanOf(page, Layout::Gray8));
        ASSERT_EQ(res.r, 0);
        const auto score = lttest::ScoreOf(BlackOf(res, page), page.ink, page.width, page.height, page.paper);
        // With no ink on the page precision and recall say nothing, so the black pixels are
        // counted: at most one in 10000 may be noise.
        EXPECT_LE(score.black, size_t(page.width) * page.height / 10000) << dpi;
    }
}

TEST(DynamicThreshold, OnePageInItsColourLayoutsGivesOneResult) {
    const auto page = lttest::MakeInkPage(Kind::Text, 300, 5);
    const Result rgb = Threshold(lttest::ScanOf(page, Layout::Rgb24));
    ASSERT_EQ(rgb.r, 0);
    for (Layout layout : {Layout::Rgbx32, Layout::Xrgb32}) {
        const Result other = Threshold(lttest::ScanOf(page, layout));
        ASSERT_EQ(other.r, 0);
        // Whole buffers are compared, so the layouts must agree on the bytes left untouched as
        // well.
        EXPECT_EQ(other.out, rgb.out) << int(layout);
    }
    /* The colour page is as readable as its gray rendering. */
    const auto score = lttest::ScoreOf(BlackOf(rgb, page), page.ink, page.width, page.height, page.paper);
    EXPECT_GE(score.precision, 0.97);
    EXPECT_GE(score.recall, 0.97);
}

/* The conversion routine the log names, for the resolution class. */
std::string ConversionOf(uint16_t xres) {
    vexo_test::TempDir dir;
    imva::DebugVarInitilize(1, dir.path().c_str());
    auto page = lttest::MakeInkPage(Kind::Text, 100, 2, 3.0, 2.0);
    lttest::Scan s = lttest::ScanOf(page, Layout::Gray8);
    // Only the record's resolution changes. The page stays the small 100 dpi one, 300 x 200
    // pixels, as the choice of routine is to follow from XRes and not from the size.
    s.ni.InImage.XRes = xres;
    Threshold(s);
    imva::SetDebugWord(0);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    std::smatch m;
    // The name is taken from the routine's entry line, between the bracket and " in". With no such
    // line the result is an empty string, which matches no expected name.
    return std::regex_search(log, m, std::regex("\\] (Convert\\w+) in")) ? m[1].str() : std::string();
}

TEST(DynamicThreshold, ResolutionClassBoundaries) {
    const struct {
        uint16_t xres;
        // Each class is tried at its first and last value: up to 249, 250 to 499, 500 to 899, and
        // from 900 on. A resolution of 0 falls into the lowest class.
        const char* conversion;
    } cases[] = {{0, "Convert200dpiGamma"},   {249, "Convert200dpiGamma"}, {250, "Convert300dpiGamma"},
                 {499, "Convert300dpiGamma"}, {500, "Convert600dpiGamma"}, {899, "Convert600dpiGamma"},
                 {900, "ConvertNdpiGamma"},   {2400, "ConvertNdpiGamma"}};
    for (const auto& c : cases) EXPECT_EQ(ConversionOf(c.xres), c.conversion) << c.xres;
}

/* The driver's own lines of one call in the debug log. */
TEST(DynamicThreshold, EntryAndExitLines) {
    const auto page = lttest::MakeInkPage(Kind::Text, 100, 2, 3.0, 2.0);
    for (bool refused : {false, true}) {
        vexo_test::TempDir dir;
        imva::DebugVarInitilize(1, dir.path().c_str());
        lttest::Scan s = lttest::ScanOf(page, Layout::Gray8);
        if (refused) s.ni.InImage.SamplePerPixel = 4;
        Threshold(s);
        imva::SetDebugWord(0);
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        // A refused page must not log the entry line, while the exit line below is expected in
        // both cases, with the result and the status of the refusal.
        EXPECT_EQ(std::regex_search(log, std::regex("\\n0:\\[lThreshold:[0-9]+\\] DoScanEye In\\n")), !refused);
        const std::string out = refused ? "-4002, status: -1008" : "0, status: 0";
        EXPECT_TRUE(std::regex_search(log, std::regex("0:\\[lThreshold:[0-9]+\\] DoScanEye out: " + out + "\\n\\n")))
            << log.substr(log.size() > 200 ? log.size() - 200 : 0);
    }
}

TEST(DynamicThreshold, RecordSideEffects) {
    const auto page = lttest::MakeInkPage(Kind::Text, 200, 4, 5.005, 1.0);  /* 1001 pixels wide */
    lttest::Scan s = lttest::ScanOf(page, Layout::Gray8, 0);
    // A row length of 0 leaves the choice to the library, and the sensitivity of 0 above does the
    // same for the threshold.
    s.ni.OutImage.BW.BytesPerLine = 0;
    imva::IdentifyProductSetting(nullptr, nullptr, nullptr);
    // Taken after the edits, so that the comparison at the end sees only what the call changed.
    const NIDATA before = s.ni;
    Result res = Threshold(s, 0);
    ASSERT_EQ(res.r, 0);
    EXPECT_EQ(res.status, 0);
    // Adding 0 makes a temporary value, so the macro binds no reference to the record's member and
    // a failure prints a number, not a character.
    EXPECT_EQ(res.ni.OutImage.BW.DyThreshold + 0, 20);       /* product setting 40 */
    EXPECT_EQ(res.ni.OutImage.BW.BytesPerLine + 0, 125);     /* 1001 / 8 */
    // The width is cut to what the rows hold, 125 * 8 = 1000, so the last of the 1001 pixels is
    // dropped.
    EXPECT_EQ(res.ni.OutImage.ImageWidth + 0u, 1000u);
    EXPECT_EQ(res.ni.OutImage.ImageHeight + 0u, 200u);
    /* Only those bytes of the record and the detected background change. */
    NIDATA expect = before;
    expect.OutImage.BW.DyThreshold = 20;
    expect.OutImage.BW.BytesPerLine = 125;
    expect.OutImage.ImageWidth = 1000;
    expect.OutImage.ImageHeight = 200;
    expect.InImage.BackgroundColor = res.ni.InImage.BackgroundColor;
    // Comparing the raw bytes also catches a write to a field that no line here names.
    EXPECT_EQ(memcmp(&expect, &res.ni, sizeof expect), 0);

    /* Without bit 0 of OutMode the output is left alone. */
    lttest::Scan raw = lttest::ScanOf(page, Layout::Gray8);
    raw.ni.OutImage.OutMode = 0;
    res = Threshold(raw);
    ASSERT_EQ(res.r, 0);
    EXPECT_EQ(res.ni.OutImage.ImageWidth + 0u, 1001u);
    EXPECT_EQ(res.out, std::vector<uint8_t>(res.out.size(), 0xA5));
}

/* Rows of a TIFF in memory as libtiff reads them (0 white), inverted to the
 * library's convention (set bit white). */
std::vector<uint8_t> DecodedRows(const uint8_t* file, size_t size, uint32_t* w, uint32_t* h) {
    vexo_test::TempDir dir;
    // TIFFOpen takes a path, so the bytes go through a file in a temporary directory.
    const std::string path = dir.file("page.tif");
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(file, 1, size, f);
    fclose(f);
    std::vector<uint8_t> rows;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    // A file that can't be opened gives no rows and leaves the sizes alone. The callers start them
    // at 0, so their checks on width and row count fail.
    if (!tif) return rows;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, h);
    std::vector<uint8_t> line(TIFFScanlineSize(tif));
    for (uint32_t y = 0; y < *h; ++y) {
        // Stopping at the first bad row leaves the result short, which a caller notices by its
        // size.
        if (TIFFReadScanline(tif, line.data(), y) != 1) break;
        for (uint8_t b : line) rows.push_back(uint8_t(~b));
    }
    TIFFClose(tif);
    return rows;
}

TEST(DynamicThreshold, TheDebugPageOfAnUnpackedCallIsReadAtTheWidthsStride) {
    /* 1000 pixels wide with 200 bytes a row asked for, and no packing: the
     * output stays as the caller left it and its dump takes rows of
     * 1000 / 8 = 125 bytes, in both modes. */
    const auto page = lttest::MakeInkPage(Kind::Text, 200, 4, 5.0, 1.0);
    for (uint8_t mode : {uint8_t(1), uint8_t(10)}) {
        vexo_test::TempDir dir;
        imva::DebugVarInitilize(imva::kDebugImages | 1, dir.path().c_str());
        lttest::Scan s = lttest::ScanOf(page, Layout::Gray8);
        s.ni.OutImage.OutMode = 0;
        s.ni.OutImage.BW.Mode = mode;
        s.ni.OutImage.BW.BytesPerLine = 200;
        std::vector<uint8_t> out(200 * size_t(page.height));
        // The pattern repeats every 251 bytes, so the two candidate strides differ at once: a
        // second row read at 125 starts with 125, one read at 200 starts with 200.
        for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i % 251);
        const std::vector<uint8_t> before = out;
        int64_t status = 0;
        // The driver is called directly, so the test keeps hold of the buffer that the dump is
        // made from.
        ASSERT_EQ(imva::DoScanEye(out.data(), s.page.data.data(), &s.ni, int32_t(page.height), &status, 0), 0);
        imva::SetDebugWord(0);
        EXPECT_EQ(s.ni.OutImage.ImageWidth + 0u, 1000u) << int(mode);
        const std::string file = vexo_test::ReadFile(dir.file("dynamic_bw.tif"));
        uint32_t w = 0, h = 0;
        const std::vector<uint8_t> rows =
            DecodedRows(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &w, &h);
        ASSERT_EQ(w, 1000u) << int(mode);
        ASSERT_GE(rows.size(), 2 * 125u) << int(mode);
        /* Its second row starts at byte 125 of the caller's buffer (the
         * writer may store the bits inverted). */
        const std::vector<uint8_t> second(rows.begin() + 125, rows.begin() + 250);
        // The wanted row is cut from the buffer as it is after the call, so the dump is compared
        // with what the buffer then holds. Only mode 1 is also asked to have left it unchanged.
        std::vector<uint8_t> want(out.begin() + 125, out.begin() + 250), inverted(want);
        for (uint8_t& b : inverted) b = uint8_t(~b);
        EXPECT_TRUE(second == want || second == inverted) << int(mode);
        if (mode == 1) EXPECT_EQ(out, before);
    }
}

TEST(DynamicThreshold, RowsLeftToTheRoutineFitABufferOfTheWholeBytesOfTheWidth) {
    /* 1484 pixels wide: rows left to the routine are 1484 / 8 = 185 bytes,
     * and the caller's buffer holds exactly 185 bytes a row. */
    const auto page = lttest::MakeInkPage(Kind::Text, 200, 12, 7.42, 1.0);
    ASSERT_EQ(page.width, 1484);
    for (uint8_t mode : {1, 10}) {
        lttest::Scan given = lttest::ScanOf(page, Layout::Gray8);
        given.ni.OutImage.BW.Mode = mode;
        // (1484 + 7) / 8 = 186, one byte more than the library picks for itself. The two runs
        // therefore differ in stride and have to be compared row by row.
        ASSERT_EQ(given.ni.OutImage.BW.BytesPerLine + 0, 186);
        const Result rowsGiven = Threshold(given);
        ASSERT_EQ(rowsGiven.r, 0) << int(mode);
        lttest::Scan left = given;
        left.ni.OutImage.BW.BytesPerLine = 0;
        // The helper would allocate 186 bytes a row and hide an overrun, so this call uses a
        // buffer of its own with nothing to spare.
        std::vector<uint8_t> exact(size_t(185) * page.height);
        uint8_t* out = exact.data();
        long status = 0;
        ASSERT_EQ(lThreshold(left.page.data.data(), &out, &left.ni, nullptr, &status), 0) << int(mode);
        EXPECT_EQ(out, exact.data());
        EXPECT_EQ(left.ni.OutImage.BW.BytesPerLine + 0, 185) << int(mode);
        // 185 * 8 = 1480, so the last four pixels of each row are dropped.
        EXPECT_EQ(left.ni.OutImage.ImageWidth + 0u, 1480u) << int(mode);
        for (int y = 0; y < page.height; ++y)
            ASSERT_EQ(memcmp(&exact[size_t(y) * 185], &rowsGiven.out[size_t(y) * 186], 185), 0) << int(mode) << " " << y;
        /* Coded, the page is the 1480 pixels the rows hold. */
        lttest::Scan codedScan = given;
        codedScan.ni.OutImage.BW.BytesPerLine = 0;
        codedScan.ni.OutImage.BW.Compression = 1;
        const Result coded = Threshold(codedScan);
        ASSERT_EQ(coded.r, 0) << int(mode);
        ASSERT_NE(coded.coded, nullptr);
        const auto& bw = coded.ni.OutImage.BW;
        // The coded size is spread over three bytes of the record. High 1, median 2 and low 3
        // would mean 65536 + 512 + 3 = 66051 bytes.
        const size_t size = (size_t(bw.G4SizeHighByte) << 16) | (size_t(bw.G4SizeMedianByte) << 8) | bw.G4SizeLowByte;
        uint32_t w = 0, h = 0;
        const std::vector<uint8_t> rows = DecodedRows(coded.coded, size, &w, &h);
        imva::FreeMemoryBlock(coded.coded);
        EXPECT_EQ(w, 1480u) << int(mode);
        ASSERT_EQ(rows.size(), exact.size()) << int(mode);
        EXPECT_TRUE(rows == exact) << int(mode);
    }
}

TEST(DynamicThreshold, InputAndOutputMayBeOneBuffer) {
    const auto page = lttest::MakeInkPage(Kind::Text, 300, 6);
    lttest::Scan s = lttest::ScanOf(page, Layout::Rgb24);
    // This run works on a copy of the scan, so the page is still intact for the call below, which
    // overwrites it with its own output.
    const Result apart = Threshold(s);
    long status = 0;
    uint8_t* out = s.page.data.data();
    ASSERT_EQ(lThreshold(s.page.data.data(), &out, &s.ni, nullptr, &status), 0);
    // The last byte is left out: it is the helper's spare one, and in the page buffer that place
    // still belongs to the input.
    EXPECT_EQ(memcmp(s.page.data.data(), apart.out.data(), apart.out.size() - 1), 0);
}

TEST(DynamicThreshold, StatusesOfRefusedInput) {
    const auto page = lttest::MakeInkPage(Kind::Text, 200, 7, 1.0, 1.0);
    const struct {
        const char* what;
        // Every case changes one field of a record that is otherwise accepted, so the codes can be
        // put down to that field.
        void (*edit)(NIDATA&);
        long result, status;
    } cases[] = {
        {"one-bit page", [](NIDATA& n) { n.InImage.ScanMode = 1; }, -4003, -1006},
        {"scan mode 32", [](NIDATA& n) { n.InImage.ScanMode = 32; }, -4003, -1008},
        {"four samples", [](NIDATA& n) { n.InImage.SamplePerPixel = 4; }, -4002, -1008},
        {"16-bit gray", [](NIDATA& n) { n.InImage.BitsPerPixel = 16; }, -4002, -1008},
        {"rows shorter than the width", [](NIDATA& n) { n.InImage.BytesPerLine -= 1; }, -4002, -1008},
        {"zero width", [](NIDATA& n) { n.InImage.Pixel = 0; }, -4005, -1007},
        {"zero height", [](NIDATA& n) { n.InImage.Line = 0; }, -4005, -1007},
    };
    for (const auto& c : cases) {
        lttest::Scan s = lttest::ScanOf(page, Layout::Gray8);
        c.edit(s.ni);
        // The status starts at 1, so a refusal that forgot to set it would be noticed.
        const Result res = Threshold(s, 1);
        EXPECT_EQ(res.r, c.result) << c.what;
        EXPECT_EQ(res.status, c.status) << c.what;
    }
    /* The top bit of the scan mode is ignored. */
    lttest::Scan s = lttest::ScanOf(page, Layout::Gray8);
    // 0x82 without its top bit is 2, the mode of a gray page.
    s.ni.InImage.ScanMode = 0x82;
    EXPECT_EQ(Threshold(s).r, 0);
    long status = 0;
    uint8_t* out = nullptr;
    EXPECT_EQ(lThreshold(nullptr, &out, &s.ni, nullptr, &status), -4007);
    EXPECT_EQ(status, -1018);
    EXPECT_EQ(lThreshold(s.page.data.data(), &out, nullptr, nullptr, &status), -4003);
    /* A caller without an output buffer (the SANE backend) gets one from the
     * library allocator, holding the page a caller's buffer would get. */
    const Result into = Threshold(lttest::ScanOf(page, Layout::Gray8));
    ASSERT_EQ(into.r, 0);
    lttest::Scan given = lttest::ScanOf(page, Layout::Gray8);
    out = nullptr;
    ASSERT_EQ(lThreshold(given.page.data.data(), &out, &given.ni, nullptr, &status), 0);
    ASSERT_NE(out, nullptr);
    // Only the packed rows are compared, as the helper's buffer has a spare byte that the
    // library's block need not have.
    const size_t packed = size_t(into.ni.OutImage.BW.BytesPerLine) * into.ni.InImage.Line;
    EXPECT_TRUE(std::equal(out, out + packed, into.out.begin()));
    imva::FreeMemoryBlock(out);
}

TEST(DynamicThreshold, AGeometryBeyondMemoryIsRefusedWithoutReading) {
    // The 64 bytes stand for both input and output, so touching even one full row of the claimed
    // page would run far past them.
    uint8_t tiny[64] = {};
    NIDATA ni{};
    ni.InImage.ScanMode = 2;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = 100000;
    // 100000 * 100000 is 10000000000. Cut to 32 bits it would be 1410065408, which looks like a
    // usable size, so the check has to be made before the product is narrowed.
    ni.InImage.Line = 100000;
    ni.InImage.BytesPerLine = 100000;
    ni.InImage.XRes = 300;
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.DyThreshold = 20;
    uint8_t* out = tiny;
    long status = 0;
    /* 10 GB of lines, more than the library counts: a layout the threshold
     * does not read. */
    EXPECT_EQ(lThreshold(tiny, &out, &ni, nullptr, &status), -4002);
    EXPECT_EQ(status, -1008);
}

TEST(DynamicThreshold, GroupFourOutputDecodesToTheRawPage) {
    const auto page = lttest::MakeInkPage(Kind::Text, 300, 8, 2.0, 1.0);
    const lttest::Scan s = lttest::ScanOf(page, Layout::Gray8);
    const Result raw = Threshold(s);
    ASSERT_EQ(raw.r, 0);
    lttest::Scan g4 = s;
    g4.ni.OutImage.BW.Compression = 1;
    const Result coded = Threshold(g4);
    ASSERT_EQ(coded.r, 0);
    ASSERT_NE(coded.coded, nullptr);
    const auto& bw = coded.ni.OutImage.BW;
    const size_t size = ((size_t(bw.G4SizeHighByte) << 16) | (size_t(bw.G4SizeMedianByte) << 8) | bw.G4SizeLowByte);
    vexo_test::TempDir dir;
    const std::string path = dir.file("page.tif");
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(coded.coded, 1, size, f);
    fclose(f);
    imva::FreeMemoryBlock(coded.coded);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    EXPECT_EQ(w, uint32_t(page.width));
    EXPECT_EQ(h, uint32_t(page.height));
    std::vector<uint8_t> line(TIFFScanlineSize(tif));
    const uint32_t bpl = uint32_t(page.width + 7) / 8;
    for (uint32_t y = 0; y < h; ++y) {
        ASSERT_EQ(TIFFReadScanline(tif, line.data(), y), 1);
        /* The file stores 0 as white. */
        for (uint32_t i = 0; i < bpl; ++i) ASSERT_EQ(uint8_t(~line[i]), raw.out[y * bpl + i]) << y << "," << i;
    }
    TIFFClose(tif);
}

TEST(DynamicThreshold, EveryMemoryShortageGivesBackWhatItTook) {
    const auto page = lttest::MakeInkPage(Kind::DarkBacking, 300, 9, 2.0, 1.5);
    for (uint8_t mode : {1, 10})
        for (Layout layout : {Layout::Gray8, Layout::Xrgb32})
            for (uint8_t compression : {0, 2}) {
                bool done = false;
                // Allocation n is made to fail, with n growing until a call gets through. A call
                // that makes five allocations in all fails for n = 2 to 5 and succeeds at 6; one
                // that still fails at 19 leaves `done` false.
                for (uint64_t n = 1; n < 20 && !done; ++n) {
                    lttest::Scan s = lttest::ScanOf(page, layout);
                    s.ni.OutImage.BW.Mode = mode;
                    s.ni.OutImage.BW.Compression = compression;
                    imva::SetDebugWord(imva::kDebugMemory);
                    // Both readings of the usage are taken under the same debug word, which is
                    // reset only after the second.
                    const uint32_t before = imva::MemoryUsage_Current();
                    imva::SetAllocationFailure(n);
                    Result res = Threshold(s);
                    // The counter tells whether the failure was really reached, and it is read
                    // before the hook is switched off.
                    const bool failed = imva::AllocationsCounted() >= n;
                    imva::SetAllocationFailure(0);
                    // A coded page belongs to the test and would otherwise count as memory the
                    // library had kept.
                    if (res.coded) imva::FreeMemoryBlock(res.coded);
                    /* Allocation 1 is the test's own output buffer. */
                    if (n == 1) continue;
                    EXPECT_EQ(imva::MemoryUsage_Current(), before) << n;
                    imva::SetDebugWord(0);
                    if (failed) {
                        EXPECT_EQ(res.r, -4001) << n;
                    } else {
                        EXPECT_EQ(res.r, 0);
                        done = true;
                    }
                }
                EXPECT_TRUE(done);
            }
}

TEST(DynamicThreshold, TheStopHookRunsAtInitialisationAndTermination) {
    // The values are set to something other than 0 first, so the zero after initialisation shows
    // that they were cleared and not merely unused.
    imva::LtValues() = {33, 1, 2, 3};
    ASSERT_GE(imva::InitializeLibEx2("test", nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(imva::LtValues().dyThreshold, 0);
    const auto page = lttest::MakeInkPage(Kind::Text, 200, 1, 1.0, 1.0);
    Threshold(lttest::ScanOf(page, Layout::Gray8, 25));
    // The call leaves its sensitivity in the shared values, which gives termination something to
    // clear.
    EXPECT_EQ(imva::LtValues().dyThreshold, 25);
    imva::TerminateLib();
    EXPECT_EQ(imva::LtValues().dyThreshold, 0);
    EXPECT_EQ(imva::LtValues().bkmax, 0);
}

}  // namespace

namespace {

TEST(DynamicThreshold, TinyPagesAreBinarisedWithoutStrayReads) {
    /* Pages smaller than the sampling step or the cells, in every layout
     * and class (the buffers are exactly as large as the record says). */
    for (Layout layout : {Layout::Gray8, Layout::Rgb24, Layout::Rgbx32, Layout::Xrgb32})
        for (const auto& [w, h] : {std::pair{1, 1}, {40, 1}, {1, 40}, {7, 7}, {13, 30}})
            for (uint16_t dpi : {150, 300, 600, 1200}) {
                lttest::InkPage p{w, h, dpi, {0, 0, w, h}, std::vector<uint8_t>(size_t(w) * h * 3, 200), {}};
                // A step of 7 over three samples a pixel moves on by one channel each time, so the
                // dark samples fall on red, green and blue in turn. The ink map is empty and
                // nothing is scored; only the result code counts.
                for (size_t i = 0; i < p.rgb.size(); i += 7) p.rgb[i] = 10;
                const Result res = Threshold(lttest::ScanOf(p, layout));
                EXPECT_EQ(res.r, 0) << w << "x" << h << " at " << dpi;
            }
}

}  // namespace
