/* The SET WINDOW descriptor and the pixel boundaries. */
#include "ModelFixture.h"

using namespace ovrlld;
using namespace ovrlld_test;

namespace {

using WindowDescriptor = ModelFixture;

// The casts matter: an uninitialised mix of promoted ints would make p[0] << 24 overflow a signed
// int for values of 0x80 and up. The other bytes follow the same form.
uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t BE16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

// The descriptor is built by a static call that gets no scanner, so a test has to call Make for
// its model first. The 0xEE fill makes an expected 0 pass only if the call wrote that byte.
Ovr_WindowDescription Describe(const SCANPARAMETER& p) {
    Ovr_WindowDescription w;
    std::memset(&w, 0xEE, sizeof w);
    CScanner::GetWindowDescriptor(&w, &p);
    return w;
}

TEST_F(WindowDescriptor, WindowInFourthsOrHalvesOfTheUnit) {
    Make(ModelId::CRm140);
    SCANPARAMETER p = Request(2, 8, 300, 300, 2550, 3300);
    p.Left = 100;
    p.Top = 50;
    Ovr_WindowDescription w = Describe(p);
    // Positions and sizes go out at four times the 300 dpi count: Left 100 gives 400, and the
    // width of 2550 gives 10200.
    EXPECT_EQ(BE16(w.bytes + 2), 300u);
    EXPECT_EQ(BE32(w.bytes + 6), 400u);
    EXPECT_EQ(BE32(w.bytes + 10), 200u);
    EXPECT_EQ(BE32(w.bytes + 14), 10200u);
    EXPECT_EQ(BE32(w.bytes + 18), 13200u);
    EXPECT_EQ(w.bytes[25], 2);
    EXPECT_EQ(w.bytes[26], 8);
    EXPECT_EQ(w.bytes[40], 0xFF);
    EXPECT_EQ(w.bytes[41], 29);
    EXPECT_EQ(BE16(w.bytes + 45), 2550u);
    EXPECT_EQ(BE16(w.bytes + 47), 3300u);
    // With this bit the same window goes out in units eight times as large: 400 / 8 = 50 and 10200
    // / 8 = 1275.
    p.ExtScanParam = 0x0040;
    w = Describe(p);
    EXPECT_EQ(BE32(w.bytes + 6), 50u);
    EXPECT_EQ(BE32(w.bytes + 10), 25u);
    EXPECT_EQ(BE32(w.bytes + 14), 1275u);
    EXPECT_EQ(BE32(w.bytes + 18), 1650u);
}

TEST_F(WindowDescriptor, ModeBytesAndLineSizes) {
    Make(ModelId::CRm140);
    struct Case {
        uint8_t mode, bits;
        uint16_t ext;
        uint8_t b25, b26, b32, b33;
        // A row of 100 one-bit pixels is rounded down to whole bytes: 100 / 8 = 12.
        uint32_t bytesPerLine;  // of 100 pixels
    } const cases[] = {
        {0, 1, 0, 0, 1, 0, 0, 12},   {1, 1, 0, 1, 1, 0, 0, 12},     {2, 8, 0, 2, 8, 0, 0, 100},
        {2, 16, 0, 2, 16, 0, 0, 200}, {4, 24, 0, 5, 8, 0, 0, 300},   {4, 48, 0, 5, 16, 0, 0, 600},
        {6, 12, 0, 5, 8, 1, 0, 300}, {8, 24, 0, 5, 8, 2, 2, 300},   {8, 24, 1, 5, 8, 3, 2, 300},
        {11, 8, 0, 2, 8, 2, 4, 100}, {12, 16, 0, 5, 8, 4, 1, 300},  {3, 24, 0, 0, 24, 0, 0, 300},
    };
    for (const Case& c : cases) {
        SCANPARAMETER p = Request(c.mode, c.bits, 300);
        p.PixelNum = 100;
        p.ExtScanParam = c.ext;
        p.CompressionArgument = 80;
        const Ovr_WindowDescription w = Describe(p);
        EXPECT_EQ(w.bytes[25], c.b25) << int(c.mode);
        EXPECT_EQ(w.bytes[26], c.b26) << int(c.mode);
        EXPECT_EQ(w.bytes[32], c.b32) << int(c.mode);
        EXPECT_EQ(w.bytes[33], c.b33) << int(c.mode);
        // The line size has 24 bits split over the descriptor, the low 16 at bytes 45 and 46 and
        // the high 8 at byte 59. The mode is streamed as an int because a uint8_t would print as a
        // character.
        EXPECT_EQ(BE16(w.bytes + 45) | uint32_t(w.bytes[59]) << 16, c.bytesPerLine) << int(c.mode);
        // The compression argument is sent for modes 7 to 11 only; modes 6 and 12 check both sides
        // of that range.
        EXPECT_EQ(w.bytes[65], c.mode >= 7 && c.mode <= 11 ? 80 : 0) << int(c.mode);
    }
}

TEST_F(WindowDescriptor, DuplexLinesPagesPatternsAndSource) {
    Make(ModelId::CRm140);
    SCANPARAMETER p = Request(2, 8, 300, 300, 2550, 3300, 4);
    p.LineNum = 1000;
    p.byTotalpages = 5;
    Ovr_WindowDescription w = Describe(p);
    // Both sides count as one window, so 1000 lines become 2000, and 5 pages become 3 sheets,
    // rounded up.
    EXPECT_EQ(BE16(w.bytes + 47), 2000u);
    EXPECT_EQ(w.bytes[62], 3);
    EXPECT_EQ(w.bytes[57] & 0x10, 0x10);
    p.byTotalpages = 0;
    OpenLength(p);
    w = Describe(p);
    // The open length is sent as 0xFFFF and is not doubled.
    EXPECT_EQ(BE16(w.bytes + 47), 0xFFFFu);
    EXPECT_EQ(w.bytes[60], 0xFF);
    EXPECT_EQ(w.bytes[62], 0);
    /* The model that does not double the lines. */
    Make(ModelId::CVelo7);
    p.LineNum = 1000;
    // Both halves of the line count are reset, since p still carries the open length set above.
    p.HiWordLineNum = 0;
    EXPECT_EQ(BE16(Describe(p).bytes + 47), 1000u);

    Make(ModelId::CRm140);
    SCANPARAMETER h = Request(1, 1, 300);
    h.HTPatternNo = 3;
    // Patterns are sent counting from 0, so 3 becomes 2, while 0 stays 0 instead of wrapping to
    // 0xFFFF.
    EXPECT_EQ(BE16(Describe(h).bytes + 27), 2u);
    h.HTPatternNo = 0;
    EXPECT_EQ(BE16(Describe(h).bytes + 27), 0u);
    h.Invert = 1;
    EXPECT_EQ(Describe(h).bytes[29], 0x83);
    h.Invert = 2;
    EXPECT_EQ(Describe(h).bytes[29], 0x03);

    SCANPARAMETER g = Request(2, 8, 300);
    g.ColorFilter = 2;
    EXPECT_EQ(Describe(g).bytes[42], 0x50);
    // The changes to g add up: method 1 sets the top bit (0x50 to 0xD0), and it stays set when
    // mode 4 turns the rest into 0x60.
    g.ScanMethod = 1;
    EXPECT_EQ(Describe(g).bytes[42], 0xD0);
    g.ScanMode = 4;
    EXPECT_EQ(Describe(g).bytes[42], 0xE0);
}

TEST_F(WindowDescriptor, QualityBitAndGrayForBinary) {
    CScanner& m = Make(ModelId::CRm140);
    SCANPARAMETER p = Request(2, 8, 300);
    EXPECT_EQ(Describe(p).bytes[49] & 0x10, 0x10);
    Inq(91, 8);
    m.SetQualityMode(false);
    EXPECT_EQ(Describe(p).bytes[49] & 0x10, 0);
    Inq(91, 0);
    /* A line-art request scanned as gray clears bit 4 in the member form. */
    Prepare(Request(0, 1, 300));
    ASSERT_TRUE(m.m_bGrayForBinary);
    Ovr_WindowDescription w;
    // This form takes no parameters and works from the scanner's own state, so Prepare must run
    // before it. The line-art request then goes out with mode byte 2, as gray does.
    m.GetWindowDescriptor(&w);
    EXPECT_EQ(w.bytes[49] & 0x10, 0);
    EXPECT_EQ(w.bytes[25], 2);
    /* Bit 4 from ExtScanParam bit 14 for the models with feature 54. */
    Make(ModelId::CHn110);
    EXPECT_EQ(Describe(p).bytes[49] & 0x10, 0);
    p.ExtScanParam = 0x4000;
    EXPECT_EQ(Describe(p).bytes[49] & 0x10, 0x10);
}

TEST_F(WindowDescriptor, BatchAndContinuousFlags) {
    SCANPARAMETER p = Request(2, 8, 300, 300, 2550, 3300, 1);
    p.EnableBatchScan = 1;
    p.ExtScanParam = 0x2000;
    Make(ModelId::CKt180Jx4);  // features 51 and 53
    Ovr_WindowDescription w = Describe(p);
    EXPECT_EQ(w.bytes[57], 0x84);
    EXPECT_EQ(w.bytes[63] & 0x20, 0x20);
    // Assigned, not ORed, so that each check sees one bit alone: 0x0020 sets the flag unless the
    // model has feature 51, and 0x2000 sets it only with feature 53.
    p.ExtScanParam = 0x0020;
    EXPECT_EQ(Describe(p).bytes[63] & 0x20, 0);  // feature 51
    Make(ModelId::CRm140);
    EXPECT_EQ(Describe(p).bytes[63] & 0x20, 0x20);
    p.ExtScanParam = 0x2000;
    EXPECT_EQ(Describe(p).bytes[63] & 0x20, 0);  // no feature 53
}

TEST_F(WindowDescriptor, PixelBoundaries) {
    // The inquiry bytes get values that differ from each other, so a result shows which byte was
    // read: 11 for halftone pattern 2 can only be byte 59.
    Alignments(0);
    Inq(54, 3);
    Inq(55, 5);
    Inq(56, 6);
    Inq(57, 7);
    Inq(58, 9);
    Inq(59, 11);
    Inq(64, 2);
    struct Case {
        uint8_t mode, bits, pattern;
        // The application boundary is the fewest pixels that fill whole bytes: 8 at one bit, 2 at
        // four bits, and 2 at twelve bits, which make 3 bytes.
        uint32_t device, application;
    } const cases[] = {
        {0, 1, 0, 7, 8}, {1, 1, 2, 11, 8}, {1, 1, 1, 9, 8}, {2, 8, 0, 5, 1},  {2, 4, 0, 6, 2},
        {4, 24, 0, 3, 1}, {6, 12, 0, 2, 2}, {8, 24, 0, 1, 1}, {12, 16, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCANPARAMETER p = Request(c.mode, c.bits, 300);
        p.HTPatternNo = c.pattern;
        Make(ModelId::CRm140);  // feature 29
        EXPECT_EQ(CScanner::GetPixelBoundaryFWSide(&p), c.device) << int(c.mode);
        EXPECT_EQ(CScanner::GetPixelBoundaryAPSide(&p), c.application) << int(c.mode);
        Make(ModelId::CKt180Jx4);  // without it
        EXPECT_EQ(CScanner::GetPixelBoundaryAPSide(&p), c.device) << int(c.mode);
    }
    /* An inquiry boundary of 0 is passed on. */
    Inq(55, 0);
    const SCANPARAMETER gray = Request(2, 8, 300);
    // No minimum of 1 is applied, so a caller cannot count on a non-zero divisor.
    EXPECT_EQ(CScanner::GetPixelBoundaryFWSide(&gray), 0u);
}

}  // namespace
