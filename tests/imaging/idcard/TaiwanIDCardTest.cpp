/* The routing of the Taiwan ID-card crops: which side is cropped as which
 * page, how the side statuses come out, and that a failed or empty crop
 * leaves no image behind. The crop is a stand-in that records its calls. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "interface/TaiwanIDCard.h"
#include "TempDir.h"

namespace {

// FakeCrop tells the sides apart by the address of these arrays, not by their contents.
const uint8_t kSide1[4] = {1}, kSide2[4] = {2};

struct Call {
    int side;
    int page;
};
std::vector<Call> gCalls;
long gStatus[3];      /* the status the crop reports for side 1 and 2 */
// Zero matches no side, so no crop fails. A test that changes this or gWidth must put it back,
// since CropPass resets neither.
long gFailSide = 0;   /* this side's crop fails */
uint32_t gWidth = 100;

long FakeCrop(const uint8_t* src, uint8_t** des, NIDATA* ni, LDOCUMENTINFO*, long* status) {
    const int side = src == kSide1 ? 1 : 2;
    gCalls.push_back({side, int(ni->InImage.CurPages)});
    // Frame sets AutoCrop to 0x41, so this holds only if bit 0x40 is cleared before the crop is
    // called.
    EXPECT_EQ(ni->OutImage.AutoCrop & 0x40, 0);
    EXPECT_EQ(int(ni->OutImage.Merge2Side), 0);
    if (side == gFailSide) {
        *status = -1015;
        return -4004;
    }
    // A buffer already in place is used again, so a second crop of the same side overwrites the
    // first mark. The library's allocator is needed because CropPass releases the image with
    // FreeMemoryBlock.
    if (!*des) *des = static_cast<uint8_t*>(imva::AllocateMemory(nullptr, 16, 0x40));
    (*des)[0] = uint8_t(side * 10 + ni->InImage.CurPages);
    ni->OutImage.ImageWidth = gWidth;
    ni->OutImage.ImageHeight = 50;
    ni->OutImage.OutMode = 2;
    *status = gStatus[side];
    return 0;
}

NIDATA Frame(uint8_t scanType) {
    NIDATA ni;
    memset(&ni, 0, sizeof ni);
    ni.InImage.ScanType = scanType;
    ni.InImage.ScanMode = 2;
    ni.OutImage.AutoCrop = 0x41;
    return ni;
}

struct Outcome {
    long msg, status;
    std::vector<Call> calls;
    int first, second;  /* marks of the images handed back, -1 for none */
};

// An absent side gets null for both its source and its output address. The marks are read before
// the images are released, so the Outcome holds no pointer to them.
Outcome CropPass(uint8_t scanType, bool side1, bool side2, long status1, long status2) {
    gCalls.clear();
    gStatus[1] = status1, gStatus[2] = status2;
    NIDATA ni = Frame(scanType);
    uint8_t *d1 = nullptr, *d2 = nullptr;
    // A start value that no case expects, so a status left unwritten shows up.
    long status = 99;
    Outcome o;
    o.msg = imva::TaiwanIDCardCrop(FakeCrop, side1 ? kSide1 : nullptr, side2 ? kSide2 : nullptr, side1 ? &d1 : nullptr,
                                   side2 ? &d2 : nullptr, &ni, &status);
    o.status = status;
    o.calls = gCalls;
    o.first = d1 ? d1[0] : -1;
    o.second = d2 ? d2[0] : -1;
    imva::FreeMemoryBlock(d1);
    imva::FreeMemoryBlock(d2);
    return o;
}

// Lets whole call lists be compared, so that order and length count as well as the entries.
bool operator==(const Call& a, const Call& b) { return a.side == b.side && a.page == b.page; }

// In the cases with two sides the status comes out as 0; a single side passes on what its own crop
// reported. In the first case side 1 is cut as page 1 and reports -1038, side 2 is then cut as
// page 1, and side 1 is cut again as page 2, so the marks are 12 and 21.
TEST(TaiwanIDCard, SidesAndPages) {
    struct Case {
        const char* what;
        uint8_t scanType;
        bool side1, side2;
        long status1, status2;
        long status;
        std::vector<Call> calls;
        int first, second;
    } cases[] = {
        {"duplex, front first: rear cut first", 2, true, true, -1038, -1039, 0, {{1, 1}, {2, 1}, {1, 2}}, 12, 21},
        {"duplex, rear first", 2, true, true, -1039, -1038, 0, {{1, 1}, {2, 2}}, 11, 22},
        {"duplex, no side seen", 2, true, true, 0, 0, 0, {{1, 1}, {2, 2}}, 11, 22},
        {"simplex front", 1, true, false, -1038, 0, -1038, {{1, 1}}, 11, -1},
        {"simplex rear", 1, true, false, -1039, 0, -1039, {{1, 1}}, 11, -1},
        {"rear side only", 3, false, true, -1039, -1039, -1039, {{2, 1}}, -1, 21},
        {"duplex scan with one side", 2, true, false, -1038, 0, -1038, {{1, 1}}, 11, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = CropPass(c.scanType, c.side1, c.side2, c.status1, c.status2);
        EXPECT_EQ(o.msg, 0);
        EXPECT_EQ(o.status, c.status);
        EXPECT_TRUE(o.calls == c.calls);
        EXPECT_EQ(o.first, c.first);
        EXPECT_EQ(o.second, c.second);
    }
}

TEST(TaiwanIDCard, AFrontSeenFirstIsLoggedWithOrWithoutTheRearSide) {
    const std::string line = "Detected the front side: SS_TAIWANIDCARDFRONT";
    struct Case {
        const char* what;
        uint8_t scanType;
        bool side2;
        long status1;
        bool logged;
    } cases[] = {
        {"simplex front", 1, false, -1038, true},
        {"duplex front first", 2, true, -1038, true},
        {"simplex rear", 1, false, -1039, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so a line logged by an earlier case cannot be found here.
        vexo_test::TempDir dir;
        imva::DebugVarInitilize(1, dir.path().c_str());
        CropPass(c.scanType, true, c.side2, c.status1, -1039);
        imva::SetDebugWord(0);
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        EXPECT_EQ(log.find(line) != std::string::npos, c.logged) << log;
    }
}

TEST(TaiwanIDCard, FailedOrEmptyCropsLeaveNoImage) {
    gFailSide = 2;
    // The crop of side 1 succeeds before side 2 fails, so the image already made for side 1 must
    // be withdrawn too.
    Outcome o = CropPass(2, true, true, -1038, 0);
    EXPECT_EQ(o.msg, -4004);
    EXPECT_EQ(o.status, -1015);
    EXPECT_EQ(o.first, -1);
    EXPECT_EQ(o.second, -1);
    o = CropPass(2, true, true, 0, 0);
    EXPECT_EQ(o.msg, -4004);
    EXPECT_EQ(o.first, -1);
    gFailSide = 0;
    // The crop now succeeds and allocates a buffer but gives a width of 0. The call still returns
    // 0, with both pointers null.
    gWidth = 0;
    o = CropPass(2, true, true, 0, 0);
    EXPECT_EQ(o.msg, 0);
    EXPECT_EQ(o.first, -1);
    EXPECT_EQ(o.second, -1);
    gWidth = 100;
    /* An image the caller gave is kept. */
    gFailSide = 1;
    // This buffer is not from the library's allocator, so it must be neither freed nor replaced
    // when the crop fails.
    uint8_t own[16] = {7};
    uint8_t* d1 = own;
    NIDATA ni = Frame(1);
    long status = 0;
    EXPECT_EQ(imva::TaiwanIDCardCrop(FakeCrop, kSide1, nullptr, &d1, nullptr, &ni, &status), -4004);
    EXPECT_EQ(d1, own);
    gFailSide = 0;
}

TEST(TaiwanIDCard, RefusedCalls) {
    uint8_t *d1 = nullptr, *d2 = nullptr;
    // Each case must be turned down before the crop runs, so d1 and d2 stay null and can be shared
    // between the cases.
    struct Case {
        const char* what;
        const uint8_t *s1, *s2;
        uint8_t **o1, **o2;
        uint8_t scanType, scanMode, merge, autoCrop;
        bool ni;
        long msg, status;
    } cases[] = {
        {"no input", nullptr, nullptr, &d1, &d2, 2, 2, 0, 0, true, -4007, -1018},
        {"side 1 without output", kSide1, nullptr, nullptr, &d2, 2, 2, 0, 0, true, -4007, -1018},
        {"side 2 without output", nullptr, kSide2, &d1, nullptr, 2, 2, 0, 0, true, -4007, -1018},
        {"no record", kSide1, kSide2, &d1, &d2, 2, 2, 0, 0, false, -4003, -1013},
        {"flatbed", kSide1, kSide2, &d1, &d2, 0, 2, 0, 0, true, -4002, -1014},
        {"simplex with both sides", kSide1, kSide2, &d1, &d2, 1, 2, 0, 0, true, -4003, -1013},
        {"JPEG input", kSide1, kSide2, &d1, &d2, 2, 0x82, 0, 0, true, -4002, -1007},
        {"merged sides", kSide1, kSide2, &d1, &d2, 2, 2, 1, 0, true, -4002, -1007},
        {"auto crop bit 0x80", kSide1, kSide2, &d1, &d2, 2, 2, 0, 0x80, true, -4002, -1007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gCalls.clear();
        NIDATA ni = Frame(c.scanType);
        ni.InImage.ScanMode = c.scanMode;
        ni.OutImage.Merge2Side = c.merge;
        ni.OutImage.AutoCrop = c.autoCrop;
        // No case expects 0, so the check below also proves that a status was written.
        long status = 0;
        EXPECT_EQ(imva::TaiwanIDCardCrop(FakeCrop, c.s1, c.s2, c.o1, c.o2, c.ni ? &ni : nullptr, &status), c.msg);
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(gCalls.empty());
    }
}

}  // namespace
