/* The image-library call layer fills the records its exports read. */
#include <gtest/gtest.h>

#include <cstring>

#include "Binding.h"
#include "OvraImageProc/ImvaCalls.h"

using namespace ovrsane;

namespace {

// Points the library's export pointers at recording functions, calls the wrappers, and checks
// which fields of the NIDATA record they filled in. The recorder copies the record here, and each
// further call overwrites it, so the checks have to follow their call directly. The export
// pointers are globals that keep their value from one test to the next, so each test sets those it
// depends on.
NIDATA g_seen;
const uint8_t* g_rear;

/* Stands in for any export of the common form; the fourth argument's type
 * is the export's own. */
template <typename Extra>
long Record(const uint8_t*, uint8_t**, NIDATA* rec, Extra, long*) {
    g_seen = *rec;
    return 0;
}
long RecordMerge(const uint8_t*, uint8_t**, NIDATA* rec, const uint8_t* rear, long*) {
    g_seen = *rec;
    g_rear = rear;
    return 0;
}

NIDATA Page(uint8_t scanType, uint16_t xres, uint16_t yres) {
    NIDATA n;
    // Fields not set below are zero, so a nonzero output field in the recorded copy comes from the
    // wrapper.
    memset(&n, 0, sizeof(n));
    n.InImage.ScanType = scanType;
    n.InImage.ScanMode = 4;
    n.InImage.XRes = xres;
    n.InImage.YRes = yres;
    n.InImage.BackgroundColor = 200;
    // The width is no multiple of eight, so a byte count derived from it shows how it is rounded.
    n.InImage.Pixel = 1001;
    return n;
}

TEST(ImvaCalls, DeskewCropCodesAndBackgroundModes) {
    // The pointer's type selects the template instance, so the same recorder serves exports whose
    // fourth argument differs.
    g_DeskewCrop = Record;
    uint8_t* out = nullptr;
    long st = 0;
    // The low bit is set in all four codes. The multi flag is tried with type 0 alone, where it
    // replaces 0x20 by 0x80.
    struct Case { uint8_t type; int multi; uint8_t code; } cases[] = {{0, 1, 0x81}, {0, 0, 0x21}, {2, 0, 0x41}, {1, 0, 1}};
    for (const auto& c : cases) {
        NIDATA n = Page(c.type, 300, 200);
        Imva_DeskewCrop(nullptr, &out, &n, 1, 0, 0, 0, c.multi, 3, &st);
        EXPECT_EQ((long)(g_seen.OutImage.AutoCrop), c.code);
        EXPECT_EQ((long)(g_seen.OutImage.Color.BackgroundColorR), 200); /* mode 3 keeps the page's background */
    }
    NIDATA n = Page(1, 300, 200);
    // Four signed values travel in one packed argument; the negative ones show that the sign
    // survives unpacking.
    AdjCrop adj{-3, 4, 5, -6};
    Imva_DeskewCrop(nullptr, &out, &n, 2, 6, PackAdjCrop(adj), 1, 0, 2, &st);
    // The edges are a tenth of the resolution, left and right from XRes 300, top and bottom from
    // YRes 200. The two differ so that a mix-up would show.
    EXPECT_EQ((long)(g_seen.OutImage.Edge.Left), 30);
    EXPECT_EQ((long)(g_seen.OutImage.Edge.Right), 30);
    EXPECT_EQ((long)(g_seen.OutImage.Edge.Top), 20);
    EXPECT_EQ((long)(g_seen.OutImage.Edge.Bottom), 20);
    EXPECT_EQ((long)(g_seen.OutImage.EdgeCleanup & 2), 2);
    EXPECT_EQ((long)(g_seen.OutImage.Gray.BackgroundColor), 255);
    EXPECT_EQ((long)(g_seen.OutImage.AdjCrop.Left), -3);
    EXPECT_EQ((long)(g_seen.OutImage.AdjCrop.Bottom), -6);
    EXPECT_EQ((long)(g_seen.OutImage.Rotate), 2);
    EXPECT_EQ((long)(g_seen.OutImage.AO.AOMode), 6);
    EXPECT_EQ((long)(g_seen.OutImage.BadPixelRemoval & 1), 1);
    n = Page(1, 300, 200);
    Imva_DeskewCrop(nullptr, &out, &n, 1, 0, 0, 0, 0, 1, &st);
    EXPECT_EQ((long)(g_seen.OutImage.BW.BackgroundColor), 0);
    EXPECT_EQ((long)(g_seen.OutImage.Color.BackgroundColorB), 0);
}

TEST(ImvaCalls, ClampsAndFieldsOfTheSmallCalls) {
    g_AutoColorDetection = g_GrayQuality = g_lThreshold = Record;
    g_Merge2Side = RecordMerge;
    uint8_t* out = nullptr;
    long st = 0;
    NIDATA n = Page(1, 300, 300);
    // The threshold is held between 1 and 99, so 150 becomes 99 and the 0 further down becomes 1.
    // The flag after it adds 0x4000 to the output mode.
    Imva_AutoColorDetection(nullptr, nullptr, &n, 150, 1, &st);
    EXPECT_EQ((long)(g_seen.OutImage.ACThreshold), 99);
    EXPECT_EQ((long)(g_seen.OutImage.OutMode), 0xC000);
    Imva_AutoColorDetection(nullptr, nullptr, &n, 0, 0, &st);
    EXPECT_EQ((long)(g_seen.OutImage.ACThreshold), 1);
    EXPECT_EQ((long)(g_seen.OutImage.OutMode), 0x8000);
    Imva_GrayQuality(nullptr, &out, &n, 1, 0, &st);
    EXPECT_EQ((long)(g_seen.OutImage.Gray.BackgroundLevel), 1);
    EXPECT_EQ((long)(g_seen.OutImage.OutMode), 2);
    Imva_lThreshold(nullptr, &out, &n, 20, &st);
    EXPECT_EQ((long)(g_seen.OutImage.BW.BytesPerLine), 1001 / 8);
    EXPECT_EQ((long)(g_seen.OutImage.BW.DyThreshold), 20);
    const uint8_t rear = 0;
    Imva_Merge2Side(nullptr, &rear, &out, &n, 2, 1, 0, 0, 0, &st);
    EXPECT_EQ(g_seen.OutImage.Merge2Side, 0x07);
    EXPECT_EQ(g_rear, &rear);
}

TEST(ImvaCalls, AnUnboundExportGivesMinus4005AndLeavesTheOutputCleared) {
    // Cleared explicitly because another test in the same process may have left a recorder bound.
    g_DeskewCrop = nullptr;
    g_EdgeCleanup = nullptr;
    g_FreeMemory = nullptr;
    NIDATA n = Page(1, 300, 300);
    // Marker values: the output part of the record is cleared even though no export runs, while
    // the status and the output pointer must keep what they held. The pointer is only compared,
    // never read through.
    n.OutImage.OutMode = 77;
    uint8_t* out = reinterpret_cast<uint8_t*>(&n);
    long st = 12345;
    EXPECT_EQ(Imva_DeskewCrop(nullptr, &out, &n, 1, 0, 0, 0, 0, 0, &st), -4005);
    EXPECT_EQ(n.OutImage.OutMode, 0);
    EXPECT_EQ(st, 12345);
    EXPECT_EQ(out, reinterpret_cast<uint8_t*>(&n));
    EXPECT_EQ(Imva_EdgeCleanup(nullptr, &out, &n, 1, 1, 1, 5, &st), -4005);
    EXPECT_EQ(Imva_FreeMemory(nullptr), -4005);
    // This export is bound, yet the call gives the same code with all its options zero, so -4005
    // does not by itself mean an unbound export.
    g_BackgroundProcess = Record;
    EXPECT_EQ(Imva_BackgroundProcess(nullptr, &out, &n, 0, 0, 0, 0, 0, 0, 0, 0, &st), -4005);
}

TEST(ImvaCalls, JpegDecoderDescribesTheRawPage) {
    // A lambda without captures converts to the plain function pointer, and the stated return type
    // is needed for that, as a bare 0 would make it return int.
    g_JpegDecoder = [](const uint8_t*, uint8_t**, NIDATA* rec, unsigned long*, long*) -> long {
        g_seen = *rec;
        return 0;
    };
    unsigned long size = 10;
    uint8_t* out = nullptr;
    long st = 0;
    Imva_JpegDecoder(nullptr, &size, &out, JPEGRAWINFO{100, 50, 100, 200, 1}, &st);
    EXPECT_EQ((long)(g_seen.InImage.ScanMode), 2);
    EXPECT_EQ((long)(g_seen.InImage.BitsPerPixel), 8);
    EXPECT_EQ((long)(g_seen.InImage.Pixel), 100u);
    EXPECT_EQ((long)(g_seen.InImage.XRes), 200);
}

}  // namespace
