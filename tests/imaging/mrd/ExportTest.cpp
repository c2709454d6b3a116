/* The machine-readable-zone exports: their checks, the clearing and the
 * release of the result record, and the answer without a database. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/ImvaMemory.h"
#include "ImvaraRecognition.h"
#include "mrd/MRD.h"

namespace {

// Builds a 400 x 300 frame at 200 dpi with unpadded rows: 400 bytes at 8 bits, 1200 at 24.
// Clearing the record first makes the fields not set here zero.
NIDATA Frame(uint8_t mode, uint8_t bits) {
    NIDATA ni;
    memset(&ni, 0, sizeof ni);
    ni.InImage.ScanMode = mode;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.Pixel = 400;
    ni.InImage.Line = 300;
    ni.InImage.BytesPerLine = 400u * bits / 8;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    return ni;
}

TEST(MachineReadable, RefusedCalls) {
    // Sized for three bytes a pixel. The 32-bit case describes longer rows than this holds, so it
    // relies on being refused before the pixels are read.
    std::vector<uint8_t> page(400 * 300 * 3, 255);
    imva::MRDResult result{};
    struct Case {
        const char* what;
        const uint8_t* src;
        void* res;
        bool ni;
        uint8_t mode, bits;
        long msg, status;
    } cases[] = {
        {"no record", page.data(), &result, false, 2, 8, -4003, -1013},
        {"no source", nullptr, &result, true, 2, 8, -4007, -1018},
        {"no result", page.data(), nullptr, true, 2, 8, -4007, -1018},
        {"black and white", page.data(), &result, true, 1, 1, -4003, -1006},
        {"mode 0x80", page.data(), &result, true, 0x80, 8, -4003, -1006},
        {"32 bits", page.data(), &result, true, 8, 32, -4003, -1008},
        {"no database", page.data(), &result, true, 2, 8, -4005, -1015},
        {"no database, colour", page.data(), &result, true, 4, 24, -4005, -1015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NIDATA ni = Frame(c.mode, c.bits);
        // Starts at a value no case expects, so a call that leaves the status unwritten fails the
        // check.
        long status = 1;
        EXPECT_EQ(MachineReadableDetection(c.src, c.res, c.ni ? &ni : nullptr, nullptr, &status), c.msg);
        EXPECT_EQ(status, c.status);
    }
    // The arguments are otherwise those of the gray "no database" case, so the different answer
    // comes from the null status pointer.
    NIDATA ni = Frame(2, 8);
    EXPECT_EQ(MachineReadableDetection(page.data(), &result, &ni, nullptr, nullptr), -4003);
}

TEST(MachineReadable, AFreshRecordIsClearedWithoutFreeingWhatItHolds) {
    /* A record on the caller's stack holds whatever was there: the export
     * clears it (all but Reserved) and never frees its pointers. */
    imva::MRDResult r;
    // Fills the pointers with a non-null pattern that no allocation returned; releasing one would
    // be an invalid free. Reserved is set afterwards because it must survive the call.
    memset(&r, 0x5A, sizeof r);
    r.Reserved = 1;
    std::vector<uint8_t> page(400 * 300, 255);
    NIDATA ni = Frame(2, 8);
    long status = 0;
    // The call fails for want of a database, yet the record must already be cleared by then.
    EXPECT_EQ(MachineReadableDetection(page.data(), &r, &ni, nullptr, &status), -4005);
    EXPECT_EQ(int(r.Reserved), 1);
    EXPECT_EQ(uint32_t(r.FormKind), 0u);
    EXPECT_TRUE(r.Items == nullptr);
    EXPECT_TRUE(r.NameParts == nullptr);
    EXPECT_TRUE(r.Characters == nullptr);
    for (const auto& f : r.Fields) {
        EXPECT_EQ(uint32_t(f.Count), 0u);
        EXPECT_TRUE(f.Entries == nullptr);
    }
    /* Freeing twice, and a record whose pointers are null, is harmless. */
    r.Items = static_cast<imva::MRDResultItem*>(imva::AllocateMemory(nullptr, 64, 0));
    // A count beside a null Entries pointer: the release must reset the count without following
    // the pointer.
    r.Fields[2].Count = 3;
    EXPECT_EQ(MachineReadableDetectionFreeMemory(&r), 0);
    EXPECT_TRUE(r.Items == nullptr);
    EXPECT_EQ(uint32_t(r.Fields[2].Count), 0u);
    EXPECT_EQ(MachineReadableDetectionFreeMemory(&r), 0);
    EXPECT_EQ(MachineReadableDetectionFreeMemory(nullptr), 0);
}

}  // namespace
