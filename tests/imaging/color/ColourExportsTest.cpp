/* The colour dropout and keep exports: the engine decision table, the
 * refusals, the custom lists, the Group 4 step, the record after every
 * path, thread counts and every memory shortage. */
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ColorPages.h"
#include "G4Support.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"
#include "TempDir.h"

namespace {

using colortest::Page;
using colortest::Record;

// The number that many failure messages print first is this value: 0 for Drop, 1 for Drop2, 2 for
// Drop2IR, 3 for Drop3 and 4 for Keep.
enum class Ex { Drop, Drop2, Drop2IR, Drop3, Keep };

// What one export call left behind. At most one of `out` and `coded` is filled: `out` is a copy of
// the test's buffer when the export left the pointer alone, `coded` is a library block that the
// export put in its place. A non-null `coded` belongs to the test, which has to free it. `ni` is
// the record as the export left it.
struct Call {
    long result, status;
    std::vector<uint8_t> out;
    NIDATA ni;
    uint8_t* coded = nullptr;
};

/* Runs an export into a library buffer of `outBytes` (0: a null *pDes). */
Call Export(Ex e, const Page& p, NIDATA ni, void* extra, size_t outBytes) {
    // Status starts at 77, a value none of the tests expect, so an expected status of 0 proves
    // that the export wrote it.
    Call c{0, 77, {}, {}};
    // The block has to come from the library's own allocator because it is given back through
    // FreeMemoryBlock below. It also counts as the first allocation of a run, which the memory
    // shortage test allows for.
    uint8_t* out = outBytes ? static_cast<uint8_t*>(imva::AllocateMemory(nullptr, uint32_t(outBytes), 0)) : nullptr;
    // The 0x33 fill lets a refusal be checked: a buffer still full of 0x33 was not written.
    if (out) memset(out, 0x33, outBytes);
    // Kept so that an export which swaps the pointer can be told from one that filled the buffer
    // it was given.
    uint8_t* const given = out;
    const uint8_t* src = p.data.data();
    // `extra` is untyped. Drop3 casts it to a CustomColorStructure, so its callers must pass such
    // a record or null; the others hand it on as it is, and the tests give them a list of R, G, B
    // bytes.
    switch (e) {
        case Ex::Drop: c.result = AdvColorDrop(src, &out, &ni, extra, &c.status); break;
        case Ex::Drop2: c.result = AdvColorDrop2(src, &out, &ni, extra, &c.status); break;
        case Ex::Drop2IR: c.result = AdvColorDrop2_IR(src, nullptr, &out, &ni, extra, nullptr, &c.status); break;
        case Ex::Drop3: c.result = AdvColorDrop3(src, &out, &ni, static_cast<CustomColorStructure*>(extra), &c.status); break;
        case Ex::Keep: c.result = AdvColorKeep(src, &out, &ni, extra, &c.status); break;
    }
    // `ni` is this function's own copy, so the caller's record stays as it was and can be used
    // again for a second run; the changes are seen only through the returned Call.
    c.ni = ni;
    // Three endings: the same pointer is copied out and freed, a different one is passed on in
    // `coded`, and a null one leaves both fields empty.
    if (out && out == given) {
        c.out.assign(out, out + outBytes);
        imva::FreeMemoryBlock(out);
    } else if (out) {
        // Not freed here, because its length is not known at this point: for a Group 4 page it
        // stands in the record.
        c.coded = out;
    }
    return c;
}

/* Red, black, white and green: each engine gives them other values. */
const Page kFour = colortest::Rgb(4, 1, {200, 30, 30, 0, 0, 0, 255, 255, 255, 10, 200, 30});

// Fills the gray and the black-and-white settings alike, so that one table row can be run in
// either output mode without caring which half of the record the export reads.
NIDATA FourRecord(uint16_t mode, uint8_t adv, uint8_t filter) {
    NIDATA ni = Record(kFour, mode);
    auto& o = ni.OutImage;
    o.Gray.AdvDrop = o.BW.AdvDrop = adv;
    o.Gray.ColorFilter = o.BW.ColorFilter = filter;
    o.Gray.DropThreshold = o.BW.DropThreshold = 40;
    /* The plain engine's exact colour: pure blue at tolerance 0 gives the raw blue byte. */
    o.Gray.BDropValue = o.BW.BDropValue = 255;
    return ni;
}

TEST(ColourDropExports, TheDecisionTableChoosesTheEngine) {
    // The four values belong to red, black, white and green. plain0 fits 0.3 R + 0.6 G + 0.1 B:
    // red gives 60 + 18 + 3 = 81, green 3 + 120 + 3 = 126. plain4 is the blue byte of each pixel
    // and redByte the red byte. In `custom` and plain1 the red pixel has become background, 255,
    // and the rest equals plain0.
    const std::vector<uint8_t> plain4 = {30, 0, 255, 30}, custom = {255, 0, 255, 126}, plain0 = {81, 0, 255, 126},
                               plain1 = {255, 0, 255, 126}, redByte = {200, 0, 255, 10};
    const std::vector<uint8_t> automatic; /* the automatic engine ran: checked below */
    // Four pixels fill the high half of one byte, leftmost in the highest bit, and the unused low
    // half comes back set. 0x2F is 0010 1111, only the white pixel set; 0xBF is 1011 1111, where
    // the dropped red is set too and only black is 0.
    const std::vector<uint8_t> plainBW = {0x2F}, customBW = {0xBF};
    // One colour, then the white triplet that ends the list.
    const uint8_t triplets[6] = {200, 30, 30, 255, 255, 255};
    CustomDropColor entry[1];
    memset(entry, 0, sizeof entry);
    // The same colour as in `triplets`, with the tolerance of 50 that the triplet form implies, so
    // Drop2 and Drop3 rows can share one expected page.
    entry[0].Drop_R = 200, entry[0].Drop_G = 30, entry[0].Drop_B = 30, entry[0].Tolerance = 50, entry[0].BackgroundLevel = 255;
    // The filter can outweigh the automatic bits: Drop2 with 0x41 and filter 5 runs the automatic
    // engine, but 0x41 with filter 4 runs the custom one. The export matters as well: for 1 and 4
    // Drop2IR gives the plain engine's page where Drop2 gives the custom one, and AdvColorDrop
    // answers 0x41 and 5 with the red bytes.
    struct Row {
        Ex e;
        uint16_t mode;
        uint8_t adv, filter;
        const std::vector<uint8_t>* expect; /* null: refused as not supported */
    } rows[] = {
        {Ex::Drop2, 2, 1, 4, &custom},    {Ex::Drop2IR, 2, 1, 4, &plain4},  {Ex::Drop3, 2, 1, 4, &custom},
        {Ex::Drop2, 2, 1, 0, &plain0},    {Ex::Drop2, 2, 0, 0, &plain0},    {Ex::Drop2, 2, 1, 1, &plain1},
        {Ex::Drop2, 2, 0, 2, nullptr},    {Ex::Drop3, 2, 0, 4, nullptr},    {Ex::Drop2, 2, 0x41, 4, &custom},
        {Ex::Drop2IR, 2, 0x41, 4, &custom}, {Ex::Drop3, 2, 0x80, 4, &redByte}, {Ex::Drop2, 2, 0x41, 5, &automatic},
        {Ex::Drop2, 2, 0x81, 1, &automatic}, {Ex::Drop2, 2, 0xC1, 3, &automatic}, {Ex::Drop2, 2, 0x03, 5, nullptr},
        {Ex::Drop2IR, 1, 0x81, 2, &automatic}, {Ex::Drop3, 2, 0x41, 5, &automatic},
        {Ex::Drop2, 3, 1, 4, nullptr},    {Ex::Drop2, 0, 1, 4, nullptr},    {Ex::Drop3, 3, 1, 0, nullptr},
        {Ex::Drop2, 1, 1, 4, &customBW},  {Ex::Drop2IR, 1, 1, 4, &plainBW}, {Ex::Drop3, 1, 0x81, 4, &customBW},
        {Ex::Drop2, 1, 0, 0, nullptr},    {Ex::Drop, 2, 0x41, 5, &redByte}, {Ex::Drop, 2, 1, 4, &plain4},
    };
    for (const Row& r : rows) {
        NIDATA ni = FourRecord(r.mode, r.adv, r.filter);
        // Built anew for each row because AdvColorDrop3 may rewrite the list it is given.
        CustomColorStructure list{};
        list.DropColor = entry, list.DropNum = 1;
        void* extra = r.e == Ex::Drop3 ? static_cast<void*>(&list) : const_cast<uint8_t*>(triplets);
        // One bit a pixel makes 4 pixels one byte in mode 1; the other modes get one byte a pixel.
        const size_t bytes = r.mode == 1 ? 1 : 4;
        const Call c = Export(r.e, kFour, ni, extra, bytes);
        const std::string what = std::to_string(int(r.e)) + " mode " + std::to_string(r.mode) + " adv " +
                                 std::to_string(r.adv) + " filter " + std::to_string(r.filter);
        // Handled before the general checks, so the null `expect` of this row is not taken as a
        // refusal; only the result is looked at.
        if (r.e == Ex::Drop2 && r.mode == 1 && r.adv == 0 && r.filter == 0) {
            /* F = 0 with A = 0 is the plain engine's fixed threshold. */
            EXPECT_EQ(c.result, 0) << what;
            continue;
        }
        // The marker is recognised by its address, not its content, so `expect` must point at this
        // very vector; an equal empty vector would be compared as a page.
        if (r.expect == &automatic) {
            EXPECT_EQ(c.result, 0) << what;
            EXPECT_EQ(c.status, 0) << what;
            /* The automatic engine stores the drop threshold 40 back as 20. A
             * black-and-white page 4 pixels wide has lines of no whole byte. */
            EXPECT_EQ(r.mode == 1 ? c.ni.OutImage.BW.DropThreshold : c.ni.OutImage.Gray.DropThreshold, 20) << what;
            if (r.mode == 2) EXPECT_NE(c.out, std::vector<uint8_t>(bytes, 0x33)) << what;
            else EXPECT_EQ(uint32_t(c.ni.OutImage.ImageWidth), 0u) << what;
            continue;
        }
        // A refusal has to come before any output: both codes are set and the fill is still there.
        if (!r.expect) {
            EXPECT_EQ(c.result, -4002) << what;
            EXPECT_EQ(c.status, -1014) << what;
            EXPECT_EQ(c.out, std::vector<uint8_t>(bytes, 0x33)) << what;
            continue;
        }
        EXPECT_EQ(c.result, 0) << what;
        EXPECT_EQ(c.status, 0) << what;
        EXPECT_EQ(c.out, *r.expect) << what;
    }
}

// Checks which paths write the decision line to the log. The plain engine and the refusal for a
// missing advanced dropout write none, while the custom and automatic choices do, and so do two
// refusals: automatic bits without a variant and an unknown output mode.
TEST(ColourDropExports, TheDecisionLineComesWithTheCustomAutomaticAndOutModeRows) {
    const uint8_t triplets[6] = {200, 30, 30, 255, 255, 255};
    struct Row {
        const char* what;
        Ex e;
        uint16_t mode;
        uint8_t adv, filter;
        bool logged;
    } rows[] = {
        {"plain engine", Ex::Drop2, 2, 1, 1, false},
        {"plain engine for the infrared export's custom colour", Ex::Drop2IR, 2, 1, 4, false},
        {"plain engine without a filter", Ex::Drop2, 2, 0, 0, false},
        {"no advanced dropout refused", Ex::Drop2, 2, 0, 2, false},
        {"custom engine", Ex::Drop2, 2, 1, 4, true},
        {"custom engine by its filter", Ex::Drop2, 2, 0x41, 4, true},
        {"automatic engine", Ex::Drop2, 2, 0x41, 5, true},
        {"automatic bits naming no variant", Ex::Drop2, 2, 0x03, 5, true},
        {"another output mode", Ex::Drop2, 3, 1, 4, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh directory for each row keeps the line of an earlier row out of the log that is
        // searched.
        vexo_test::TempDir dir;
        imva::DebugVarInitilize(1, dir.path().c_str());
        Export(r.e, kFour, FourRecord(r.mode, r.adv, r.filter), const_cast<uint8_t*>(triplets), 4);
        // Switches debugging off again before the log is read, so that the following rows and
        // tests start without it.
        imva::SetDebugWord(0);
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        // The search is for the text with fast mode 0, and it is expected for the 0x41 rows too;
        // only its presence is tested here.
        EXPECT_EQ(log.find("AdvColorDrop2 : IsFastMode = 0") != std::string::npos, r.logged) << log;
    }
}

TEST(ColourDropExports, TheAutomaticEngineTakesPackedRowsOnly) {
    /* Padded rows, or a 24-bit depth on a four-byte mode, would be read past. */
    const Page padded = colortest::Rgb(4, 1, {200, 30, 30, 0, 0, 0, 255, 255, 255, 10, 200, 30}, 3);
    // Three bytes of padding make a row 15 bytes long where four packed pixels take 12.
    NIDATA pad = Record(padded, 2);
    pad.OutImage.Gray.AdvDrop = 0x81, pad.OutImage.Gray.ColorFilter = 1;
    NIDATA mode8 = FourRecord(2, 0x41, 5);
    // Scan mode 8 goes with four bytes a pixel, but the record still says 24 bits, so the two
    // fields contradict each other.
    mode8.InImage.ScanMode = 8;
    for (auto [page, ni] : {std::pair{&padded, pad}, std::pair{&kFour, mode8}}) {
        // With no buffer given, an output allocated by the export would show up in `coded`; both
        // fields empty means that nothing was handed out.
        const Call c = Export(Ex::Drop2, *page, ni, nullptr, 0);
        EXPECT_EQ(c.result, -4003);
        EXPECT_EQ(c.status, -1008);
        EXPECT_TRUE(c.out.empty() && !c.coded);
    }
    /* It writes the whole bytes of the width: a 20-pixel page needs 2 bytes
     * a row, so a caller's buffer laid out for 1 is refused untouched, while
     * rows left to the engines come back at 2 bytes. */
    std::vector<uint8_t> pixels;
    // Forty pixels for 20 by 2, with red rising in steps of 6 up to 39 * 6 = 234, which still fits
    // a byte.
    for (int i = 0; i < 40; ++i) pixels.insert(pixels.end(), {uint8_t(i * 6), 30, 30});
    const Page wide = colortest::Rgb(20, 2, pixels);
    NIDATA bw = Record(wide, 1);
    // Replaces the 3 bytes a row that Record works out by rounding up, (20 + 7) / 8, with one less
    // than the 20 / 8 = 2 whole bytes the engine writes.
    bw.OutImage.BW.AdvDrop = 0x81, bw.OutImage.BW.ColorFilter = 1, bw.OutImage.BW.BytesPerLine = 1;
    const Call shortRows = Export(Ex::Drop2, wide, bw, nullptr, 2);
    EXPECT_EQ(shortRows.result, -4003);
    EXPECT_EQ(shortRows.status, -1008);
    EXPECT_EQ(shortRows.out, std::vector<uint8_t>(2, 0x33));
    // Zero leaves the row length to the engine, which reports its choice in the returned record: 2
    // bytes for each of 2 rows fill the 4-byte buffer.
    bw.OutImage.BW.BytesPerLine = 0;
    const Call chosen = Export(Ex::Drop2, wide, bw, nullptr, 4);
    EXPECT_EQ(chosen.result, 0);
    EXPECT_EQ(int(chosen.ni.OutImage.BW.BytesPerLine), 2);
}

TEST(ColourDropExports, QualityDetectionFailsOnFourBytePixels) {
    /* The quality engine's colour detection makes its foreground mask with
     * the dynamic threshold, which refuses four samples a pixel: on a page
     * of an inch or more each way (200 lines at 200 dpi) modes 1, 2 and 5
     * give detection's -4000 and mode 3 gives -4005, both with status -1007,
     * and the engine's output is released. A page one line short of an inch
     * skips detection, the fast engine takes no mask, and a 24-bit page
     * passes the threshold. */
    const struct {
        // The heights 199 and 200 lie on each side of one inch at the 200 dpi that Record sets;
        // the width of 240 is over an inch in every row. 0x81 selects the quality engine and 0x41
        // the fast one.
        uint8_t adv, filter;
        int height;
        long result;
    } rows[] = {{0x81, 1, 200, -4000}, {0x81, 2, 200, -4000}, {0x81, 3, 200, -4005}, {0x81, 5, 200, -4000},
                {0x81, 5, 199, 0},     {0x81, 1, 199, 0},     {0x41, 5, 200, 0},     {0x41, 1, 200, 0}};
    // Stays set from before the first reading of the memory use until after the last, so the
    // readings compared below are taken under one setting.
    imva::SetDebugWord(imva::kDebugMemory);
    for (const auto& r : rows) {
        pagegen::FormSpec spec;
        spec.width = 240, spec.height = r.height, spec.photo = false;
        const auto form = pagegen::MakeForm(spec);
        for (auto layout : {pagegen::FormLayout::Rgbx32, pagegen::FormLayout::Xrgb32, pagegen::FormLayout::Rgb24})
            for (uint16_t mode : {1, 2}) {
                const Page p = colortest::FromForm(pagegen::PackForm(form, layout));
                NIDATA ni = Record(p, mode);
                auto& o = ni.OutImage;
                o.Gray.AdvDrop = o.BW.AdvDrop = r.adv;
                o.Gray.ColorFilter = o.BW.ColorFilter = r.filter;
                o.Gray.DropThreshold = o.BW.DropThreshold = 10;
                const std::string what = std::to_string(int(layout)) + " out " + std::to_string(mode) + " adv " +
                                         std::to_string(r.adv) + " filter " + std::to_string(r.filter) + " lines " +
                                         std::to_string(r.height);
                const uint32_t used = imva::MemoryUsage_Current();
                // No buffer is passed, so the engine allocates its output itself. On success that
                // block arrives in `coded`; on failure the pointer must be null again.
                const Call c = Export(Ex::Drop2, p, ni, nullptr, 0);
                // The expected codes in the table hold for the two four-byte layouts; a 24-bit
                // page succeeds in every row.
                const long expect = layout == pagegen::FormLayout::Rgb24 ? 0 : r.result;
                EXPECT_EQ(c.result, expect) << what;
                EXPECT_EQ(c.status, expect ? -1007 : 0) << what;
                if (expect) {
                    EXPECT_EQ(c.coded, nullptr) << what << ": the output is released";
                } else {
                    ASSERT_NE(c.coded, nullptr) << what;
                    // Freed before the memory use is compared, so that any difference left over
                    // comes from the export itself.
                    imva::FreeMemoryBlock(c.coded);
                }
                EXPECT_EQ(imva::MemoryUsage_Current(), used) << what;
            }
    }
    imva::SetDebugWord(0);
}

// Every call here carries a fault, except the 32-bit page in the middle. The status tells which
// check answered, so reordering the checks in the exports can change these values even when the
// result stays -4003.
TEST(ColourDropExports, RefuseBadInputInTheirOrder) {
    NIDATA ni = FourRecord(2, 1, 4);
    long status = 0;
    uint8_t* out = nullptr;
    EXPECT_EQ(AdvColorDrop(nullptr, &out, &ni, nullptr, &status), -4007);
    EXPECT_EQ(status, -1018);
    EXPECT_EQ(AdvColorDrop2(kFour.data.data(), &out, nullptr, nullptr, &status), -4003);
    // The last argument is the status pointer: without one the call is refused, although the
    // record and the source are valid.
    EXPECT_EQ(AdvColorKeep(kFour.data.data(), &out, &ni, nullptr, nullptr), -4003);
    NIDATA gray = ni;
    gray.InImage.ScanMode = 2, gray.InImage.BitsPerPixel = 16;
    for (Ex e : {Ex::Drop, Ex::Drop2, Ex::Drop2IR, Ex::Drop3, Ex::Keep}) {
        const Call c = Export(e, kFour, gray, nullptr, 4);
        EXPECT_EQ(c.result, -4003);
        EXPECT_EQ(c.status, -1004) << "the scan mode is looked at before the bits";
    }
    NIDATA thirtyTwo = ni;
    // A matching pair of four-byte mode and 32 bits, which Drop and Keep refuse all the same; the
    // next page shows Drop2 accepting it.
    thirtyTwo.InImage.BitsPerPixel = 32, thirtyTwo.InImage.ScanMode = 8;
    for (Ex e : {Ex::Drop, Ex::Keep}) {
        const Call c = Export(e, kFour, thirtyTwo, nullptr, 4);
        EXPECT_EQ(c.result, -4003);
        EXPECT_EQ(c.status, -1008);
    }
    // The colours of kFour with a fourth byte after each pixel. The expected values equal plain0
    // of the decision table, so that byte has no effect.
    const Page p32{4, 1, 16, 8, 32, {200, 30, 30, 0, 0, 0, 0, 0, 255, 255, 255, 0, 10, 200, 30, 0}};
    NIDATA ok32 = Record(p32, 2);
    ok32.OutImage.Gray.AdvDrop = 1;
    EXPECT_EQ(Export(Ex::Drop2, p32, ok32, nullptr, 4).out, (std::vector<uint8_t>{81, 0, 255, 126}));
    /* Missing custom lists and records, and more than three colours. */
    const Call noList = Export(Ex::Drop2, kFour, ni, nullptr, 4);
    EXPECT_EQ(noList.result, -4003);
    EXPECT_EQ(noList.status, -1013);
    const Call noRecord = Export(Ex::Drop3, kFour, ni, nullptr, 4);
    EXPECT_EQ(noRecord.result, -4003);
    EXPECT_EQ(noRecord.status, -1013);
    // The four entries exist and only their number is wrong, which gives the "not supported" pair
    // -4002 and -1014 and not the bad-input result -4003.
    CustomColorStructure four{};
    CustomDropColor entries[4] = {};
    four.DropColor = entries, four.DropNum = 4;
    const Call tooMany = Export(Ex::Drop3, kFour, ni, &four, 4);
    EXPECT_EQ(tooMany.result, -4002);
    EXPECT_EQ(tooMany.status, -1014);
    CustomColorStructure dangling{};
    // A count of 1 with a null array is refused as bad input before the entry could be read.
    dangling.DropNum = 1;
    EXPECT_EQ(Export(Ex::Drop3, kFour, ni, &dangling, 4).result, -4003);
}

TEST(ColourDropExports, TheTripletListGivesOneColourOfToleranceFiftyAndEndsAtWhite) {
    // The first pixel differs from the listed red by 20, 10 and 10, within the tolerance of 50.
    // The last is exactly the second listed colour and still comes out as 126, which shows that
    // this entry is ignored.
    const Page p = colortest::Rgb(3, 1, {180, 40, 40, 0, 0, 0, 10, 200, 30});
    NIDATA ni = Record(p, 2);
    ni.OutImage.Gray.AdvDrop = 1, ni.OutImage.Gray.ColorFilter = 4;
    const uint8_t list[9] = {200, 30, 30, 10, 200, 30, 255, 255, 255};
    /* Only the first listed colour takes part. */
    EXPECT_EQ(Export(Ex::Drop2, p, ni, const_cast<uint8_t*>(list), 3).out, (std::vector<uint8_t>{255, 0, 126}));
    // The end mark comes first, so the list holds no colour.
    const uint8_t empty[3] = {255, 255, 255};
    /* An empty list gives the plain conversion (the red byte for filter value 4). */
    EXPECT_EQ(Export(Ex::Drop2, p, ni, const_cast<uint8_t*>(empty), 3).out, (std::vector<uint8_t>{180, 0, 10}));
}

TEST(ColourDropExports, AColourListComesBackCleanedThroughAdvColorDrop3) {
    const Page p = colortest::Rgb(2, 1, {180, 40, 40, 30, 50, 170});
    NIDATA ni = Record(p, 2);
    ni.OutImage.Gray.AdvDrop = 1, ni.OutImage.Gray.ColorFilter = 4;
    // The first entry is left all zero on purpose: it is the one the export has to remove.
    CustomDropColor entries[3] = {};
    entries[1].Drop_R = 200, entries[1].Drop_G = 30, entries[1].Drop_B = 30, entries[1].Tolerance = 50;
    entries[1].BackgroundLevel = 255;
    entries[2].Drop_R = 30, entries[2].Drop_G = 50, entries[2].Drop_B = 170, entries[2].Tolerance = 50;
    entries[2].BackgroundLevel = 240;
    CustomColorStructure list{};
    list.DropColor = entries, list.DropNum = 3;
    const Call c = Export(Ex::Drop3, p, ni, &list, 2);
    // Each pixel takes the background level of the entry it matches: the reddish one 255, the blue
    // one 240.
    EXPECT_EQ(c.out, (std::vector<uint8_t>{255, 240}));
    // The caller's own list is edited in place: the empty entry goes, the other two move down one
    // slot with their levels, and the vacated third slot is cleared. Code that uses the array
    // after the call must read it with the new count.
    EXPECT_EQ(list.DropNum, 2);
    EXPECT_EQ(entries[0].Drop_R, 200);
    EXPECT_EQ(entries[1].Drop_B, 170);
    EXPECT_EQ(entries[1].BackgroundLevel, 240);
    EXPECT_EQ(entries[2].Drop_R, 0);
}

// Drop2 differs here: given the same null pointer it returns a buffer of its own.
TEST(ColourDropExports, DropAndKeepWriteOnlyIntoTheCallersBuffer) {
    /* Without a buffer their engines answer -4001 (status -4001) and nothing
     * is allocated for the caller. */
    for (Ex e : {Ex::Drop, Ex::Keep})
        for (uint16_t mode : {1, 2}) {
            NIDATA ni = FourRecord(mode, 1, 1);
            imva::SetDebugWord(imva::kDebugMemory);
            const uint32_t used = imva::MemoryUsage_Current();
            const Call c = Export(e, kFour, ni, nullptr, 0);
            EXPECT_EQ(imva::MemoryUsage_Current(), used);
            imva::SetDebugWord(0);
            EXPECT_EQ(c.result, -4001) << int(e) << " " << mode;
            EXPECT_EQ(c.status, -4001) << int(e) << " " << mode;
            EXPECT_TRUE(c.out.empty() && !c.coded) << int(e) << " " << mode;
        }
}

TEST(ColourDropExports, ThresholdedRowsLeftToTheEnginesFitTheWholeBytesOfTheWidth) {
    /* A page 301 pixels wide through the dynamic threshold (BW.Mode 1) with
     * BW.BytesPerLine 0: rows of 301 / 8 = 37 bytes, 296 pixels, into a
     * caller's buffer of exactly 37 bytes a row. */
    pagegen::FormSpec spec;
    // 301 pixels leave 5 over after 37 whole bytes, so truncating and rounding up give different
    // row lengths, 37 and 38.
    spec.width = 301, spec.height = 211;
    const Page p = colortest::FromForm(pagegen::PackForm(pagegen::MakeForm(spec), pagegen::FormLayout::Rgb24));
    for (Ex e : {Ex::Drop, Ex::Keep}) {
        NIDATA ni = Record(p, 1);
        ni.OutImage.BW.Mode = 1, ni.OutImage.BW.AdvDrop = 1, ni.OutImage.BW.ColorFilter = 1;
        ni.OutImage.BW.DropThreshold = 40, ni.OutImage.BW.BytesPerLine = 0;
        // A plain vector of exactly the needed size, so the exports are called directly: Export
        // would hand the block to FreeMemoryBlock, which must not get memory from the vector.
        std::vector<uint8_t> exact(size_t(37) * p.h);
        uint8_t* out = exact.data();
        long status = 77;
        const long r = e == Ex::Drop ? AdvColorDrop(p.data.data(), &out, &ni, nullptr, &status)
                                     : AdvColorKeep(p.data.data(), &out, &ni, nullptr, &status);
        EXPECT_EQ(r, 0) << int(e);
        EXPECT_EQ(out, exact.data());
        EXPECT_EQ(int(ni.OutImage.BW.BytesPerLine), 37) << int(e);
        EXPECT_EQ(ni.OutImage.ImageWidth, 296u) << int(e);
    }
}

// Filter 2 is turned into the exact colour (0, 255, 0) with filter 4 and tolerance 20, and the
// record keeps that rewrite after the call. A caller that uses the record again therefore no
// longer has its original filter in it.
TEST(ColourKeepExport, RewritesTheFilterColourIntoAnExactColour) {
    const Page p = colortest::Rgb(2, 1, {10, 200, 30, 200, 10, 30});
    for (uint16_t mode : {1, 2}) {
        NIDATA ni = Record(p, mode);
        (mode == 1 ? ni.OutImage.BW.ColorFilter : ni.OutImage.Gray.ColorFilter) = 2;
        const Call c = Export(Ex::Keep, p, ni, nullptr, mode == 1 ? 1 : 2);
        ASSERT_EQ(c.result, 0);
        const auto& g = mode == 1 ? c.ni.OutImage.BW.AdvDrop : c.ni.OutImage.Gray.AdvDrop;
        EXPECT_EQ(g, 1);
        if (mode == 2) {
            EXPECT_EQ(c.ni.OutImage.Gray.RDropValue, 0);
            EXPECT_EQ(c.ni.OutImage.Gray.GDropValue, 255);
            EXPECT_EQ(c.ni.OutImage.Gray.BDropValue, 0);
            EXPECT_EQ(c.ni.OutImage.Gray.ColorFilter, 4);
            EXPECT_EQ(c.ni.OutImage.Gray.DropTolerance, 20);
            /* Green kept, red (neither green nor dark) becomes background. */
            EXPECT_EQ(c.out, (std::vector<uint8_t>{126, 255}));
        } else {
            EXPECT_EQ(c.ni.OutImage.BW.ColorFilter, 4);
            // The first bit is the green pixel, kept as black; the second is the red one, turned
            // into background. The six bits past the width of 2 come back set.
            EXPECT_EQ(c.out[0], 0b01111111);
        }
    }
}

/* Decodes the Group 4 page of a call into its width, height and rows; frees it. */
bool DecodeCoded(const Call& coded, const std::string& path, int* w, int* h, std::vector<uint8_t>* rows) {
    const auto& bw = coded.ni.OutImage.BW;
    // The length is spread over three bytes of the record: high 1, median 2 and low 3 would mean
    // 65536 + 512 + 3 = 66051 bytes.
    const uint32_t len = uint32_t(bw.G4SizeHighByte) << 16 | uint32_t(bw.G4SizeMedianByte) << 8 | bw.G4SizeLowByte;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(coded.coded, 1, len, f);
    fclose(f);
    // The file now holds the page, so the block can go before decoding. The Call still carries the
    // old pointer, and a caller must not use or free it again.
    imva::FreeMemoryBlock(coded.coded);
    return g4test::DecodeTiffFile(path, w, h, rows);
}

TEST(ColourDropExports, CompressedBlackAndWhiteIsCodedOnceAndDecodesToTheRawPage) {
    pagegen::FormSpec spec;
    spec.width = 301, spec.height = 211;
    const auto form = pagegen::MakeForm(spec);
    const Page p = colortest::FromForm(pagegen::PackForm(form, pagegen::FormLayout::Rgb24));
    vexo_test::TempDir dir;
    for (uint8_t mode : {0, 1}) {
        NIDATA ni = Record(p, 1);
        ni.OutImage.BW.AdvDrop = 1, ni.OutImage.BW.ColorFilter = 1, ni.OutImage.BW.DropThreshold = 40;
        ni.OutImage.BW.Mode = mode;
        // Record rounds 301 pixels up to 38 bytes a row, so the buffer has 38 * 211 = 8018 bytes
        // and the decoded page is 304 pixels wide, padding included.
        const size_t bytes = size_t(ni.OutImage.BW.BytesPerLine) * p.h;
        const Call raw = Export(Ex::Drop2, p, ni, nullptr, bytes);
        ASSERT_EQ(raw.result, 0);
        // The only setting that differs between the two runs, so the raw page can serve as the
        // reference for the decoded one.
        ni.OutImage.BW.Compression = 1;
        const Call coded = Export(Ex::Drop2, p, ni, nullptr, bytes);
        ASSERT_EQ(coded.result, 0);
        // The coded page arrives in a block other than the buffer passed in, even though that
        // buffer was large enough for the raw page.
        ASSERT_NE(coded.coded, nullptr);
        int w = 0, h = 0;
        std::vector<uint8_t> rows;
        ASSERT_TRUE(DecodeCoded(coded, dir.path() + "/drop" + std::to_string(mode) + ".tif", &w, &h, &rows));
        EXPECT_EQ(w, ni.OutImage.BW.BytesPerLine * 8);
        EXPECT_EQ(h, p.h);
        EXPECT_EQ(rows, raw.out) << int(mode);
    }
}

TEST(ColourDropExports, AutomaticBlackAndWhiteFitsACallersBufferOfTheWholeBytesOfTheWidth) {
    /* A page 301 pixels wide with BW.BytesPerLine 0: rows of 301 / 8 = 37
     * bytes, 296 pixels, into a caller's buffer of exactly 37 bytes a row;
     * the Group 4 page is those 296 pixels. */
    pagegen::FormSpec spec;
    spec.width = 301, spec.height = 211, spec.stamp = false, spec.signature = false;
    const Page p = colortest::FromForm(pagegen::PackForm(pagegen::MakeForm(spec), pagegen::FormLayout::Rgb24));
    // An empty list, so that AdvColorDrop3 gets a record without any colour in it while the
    // automatic bits choose the engine.
    CustomColorStructure none{};
    const struct {
        Ex e;
        uint8_t adv, filter;
    } rows[] = {{Ex::Drop2, 0x41, 1}, {Ex::Drop2, 0x81, 5}, {Ex::Drop2IR, 0x81, 1}, {Ex::Drop3, 0xC1, 5}};
    vexo_test::TempDir dir;
    for (const auto& r : rows) {
        const std::string what = std::to_string(int(r.e)) + " adv " + std::to_string(r.adv);
        NIDATA ni = Record(p, 1);
        ni.OutImage.BW.AdvDrop = r.adv, ni.OutImage.BW.ColorFilter = r.filter, ni.OutImage.BW.DropThreshold = 10;
        ni.OutImage.BW.BytesPerLine = 0;
        void* extra = r.e == Ex::Drop3 ? &none : nullptr;
        // 37 * 211 = 7807 bytes, with no room for a 38th byte in any row.
        const Call raw = Export(r.e, p, ni, extra, size_t(37) * p.h);
        ASSERT_EQ(raw.result, 0) << what;
        EXPECT_EQ(raw.status, 0) << what;
        // Export fills `out` only if the pointer came back unchanged; with a block of the engine's
        // own this size would be 0.
        EXPECT_EQ(raw.out.size(), size_t(37) * p.h) << what << ": the caller's buffer is the output";
        EXPECT_EQ(int(raw.ni.OutImage.BW.BytesPerLine), 37) << what;
        EXPECT_EQ(uint32_t(raw.ni.OutImage.ImageWidth), 296u) << what;
        EXPECT_EQ(uint32_t(raw.ni.OutImage.ImageHeight), uint32_t(p.h)) << what;
        ni.OutImage.BW.Compression = 1;
        const Call coded = Export(r.e, p, ni, extra, size_t(37) * p.h);
        ASSERT_EQ(coded.result, 0) << what;
        ASSERT_NE(coded.coded, nullptr) << what;
        int w = 0, h = 0;
        std::vector<uint8_t> decoded;
        ASSERT_TRUE(DecodeCoded(coded, dir.path() + "/auto.tif", &w, &h, &decoded)) << what;
        EXPECT_EQ(w, 296) << what;
        EXPECT_EQ(h, p.h) << what;
        EXPECT_EQ(decoded, raw.out) << what;
    }
}

/* The whole record after a call: only the output size (and, where a
 * dynamic threshold ran, its strength and the page background) may change. */
TEST(ColourDropExports, TheRecordComesBackOnEveryPath) {
    pagegen::FormSpec spec;
    spec.width = 240, spec.height = 160;
    const auto form = pagegen::MakeForm(spec);
    const Page p = colortest::FromForm(pagegen::PackForm(form, pagegen::FormLayout::Rgb24));
    const auto c = pagegen::ColoursOf(spec);
    CustomDropColor entries[2] = {};
    entries[0].Drop_R = c.ruling[0], entries[0].Drop_G = c.ruling[1], entries[0].Drop_B = c.ruling[2];
    entries[0].Tolerance = 40, entries[0].BackgroundLevel = 255;
    // Copies the tolerance and the background level; only the colour is replaced, so both entries
    // are valid and the list needs no cleaning.
    entries[1] = entries[0];
    entries[1].Drop_R = c.signature[0], entries[1].Drop_G = c.signature[1], entries[1].Drop_B = c.signature[2];
    for (Ex e : {Ex::Drop, Ex::Drop2, Ex::Drop3, Ex::Keep})
        for (uint16_t mode : {1, 2})
            for (uint8_t bwMode : {0, 1})
                for (uint8_t grayMode : {0, 1, 2})
                    for (uint64_t fail : {0, 1, 2, 3}) {
                        // Skips combinations that would vary the settings of the unused output
                        // mode. Five remain, two for black-and-white and three for gray, which
                        // with 4 exports and 4 failure positions makes 80 runs.
                        if (mode == 2 && bwMode) continue;
                        if (mode == 1 && grayMode != 2) continue;
                        NIDATA ni = Record(p, mode);
                        ni.OutImage.Gray.Mode = grayMode, ni.OutImage.BW.Mode = bwMode;
                        auto& out = mode == 1 ? ni.OutImage.BW.AdvDrop : ni.OutImage.Gray.AdvDrop;
                        out = 1;
                        (mode == 1 ? ni.OutImage.BW.ColorFilter : ni.OutImage.Gray.ColorFilter) = 4;
                        (mode == 1 ? ni.OutImage.BW.RDropValue : ni.OutImage.Gray.RDropValue) = c.ruling[0];
                        // This value is not among the fields allowed to change below, so it has to
                        // come back as 30 even where the dynamic threshold ran.
                        ni.OutImage.BW.DyThreshold = 30;
                        const NIDATA before = ni;
                        CustomColorStructure list{};
                        list.DropColor = entries, list.DropNum = 2;
                        const uint8_t triplets[6] = {c.ruling[0], c.ruling[1], c.ruling[2], 255, 255, 255};
                        void* extra = e == Ex::Drop3 ? static_cast<void*>(&list) : const_cast<uint8_t*>(triplets);
                        imva::SetDebugWord(imva::kDebugMemory);
                        const uint32_t used = imva::MemoryUsage_Current();
                        // fail = 1 therefore hits the first allocation made by the export itself,
                        // 2 the second and 3 the third; 0 turns the failures off.
                        imva::SetAllocationFailure(fail ? fail + 1 : 0); /* allocation 1 is the test's buffer */
                        const Call r = Export(e, p, ni, extra, size_t(p.w) * p.h);
                        imva::SetAllocationFailure(0);
                        // Holds after a failed run too: whatever the export had allocated before
                        // the shortage must have been released.
                        EXPECT_EQ(imva::MemoryUsage_Current(), used);
                        imva::SetDebugWord(0);
                        // Starts from the record before the call and takes over only the fields
                        // that may change, so a change in any other byte appears in the difference
                        // with its offset and both values.
                        NIDATA allowed = before;
                        allowed.OutImage.ImageWidth = r.ni.OutImage.ImageWidth;
                        allowed.OutImage.ImageHeight = r.ni.OutImage.ImageHeight;
                        allowed.InImage.BackgroundColor = r.ni.InImage.BackgroundColor;
                        if (e == Ex::Keep) {
                            allowed.OutImage.BW.ColorFilter = r.ni.OutImage.BW.ColorFilter;
                            allowed.OutImage.Gray.ColorFilter = r.ni.OutImage.Gray.ColorFilter;
                        }
                        const std::string what = std::to_string(int(e)) + "/" + std::to_string(mode) + "/" +
                                                 std::to_string(bwMode) + "/" + std::to_string(grayMode) + "/" +
                                                 std::to_string(fail);
                        EXPECT_EQ(colortest::RecordDiff(allowed, r.ni), "") << what;
                        // Success is accepted for every failure position, since a path that makes
                        // fewer allocations does not reach the one chosen to fail.
                        if (r.result != 0) {
                            EXPECT_TRUE(r.result == -4001 || r.result == -4005) << what << " " << r.result;
                            if (r.result == -4001) EXPECT_TRUE(r.status == -4001 || r.status == -1012) << what;
                        }
                    }
}

TEST(ColourDropExports, OneAndEightThreadsGiveTheSamePages) {
    pagegen::FormSpec spec;
    spec.width = 700, spec.height = 500, spec.photo = true;
    const auto form = pagegen::MakeForm(spec);
    const auto c = pagegen::ColoursOf(spec);
    for (auto layout : {pagegen::FormLayout::Rgb24, pagegen::FormLayout::Xrgb32}) {
        const Page p = colortest::FromForm(pagegen::PackForm(form, layout, layout == pagegen::FormLayout::Rgb24 ? 3 : 0));
        for (uint16_t mode : {1, 2})
            for (uint8_t filter : {1, 4}) {
                NIDATA ni = Record(p, mode);
                // The two output modes go through different settings here: gray mode 0, and the
                // dynamic threshold for black-and-white.
                ni.OutImage.Gray.Mode = 0, ni.OutImage.BW.Mode = 1;
                ni.OutImage.Gray.AdvDrop = ni.OutImage.BW.AdvDrop = 1;
                ni.OutImage.Gray.ColorFilter = ni.OutImage.BW.ColorFilter = filter;
                ni.OutImage.Gray.DropThreshold = ni.OutImage.BW.DropThreshold = 40;
                const uint8_t triplets[6] = {c.ruling[0], c.ruling[1], c.ruling[2], 255, 255, 255};
                std::vector<uint8_t> pages[2];
                for (int k = 0; k < 2; ++k) {
                    // The thread count stays in force until it is set again, so it is set before
                    // each run; the first pass uses one thread and the second eight.
                    omp_set_num_threads(k ? 8 : 1);
                    pages[k] = Export(Ex::Drop2, p, ni, const_cast<uint8_t*>(triplets), size_t(p.w) * p.h).out;
                }
                EXPECT_EQ(pages[0], pages[1]) << int(layout) << " " << mode << " " << int(filter);
                omp_set_num_threads(1);
                // Keep is compared in the same way. Its record is a fresh copy of `ni` in both
                // runs, so the filter rewrite of the first cannot influence the second.
                const auto keep1 = Export(Ex::Keep, p, ni, nullptr, size_t(p.w) * p.h).out;
                omp_set_num_threads(8);
                EXPECT_EQ(keep1, Export(Ex::Keep, p, ni, nullptr, size_t(p.w) * p.h).out);
            }
    }
}

}  // namespace
