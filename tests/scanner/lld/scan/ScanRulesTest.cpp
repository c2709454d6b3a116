/* The rules of the scan interface that need no device: the check of a scan
 * parameter, the settings the setters keep, the shape of the job's pipe
 * plans, the stage list's log and the read state's log. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CExtPipe.h"
#include "NvmTestSupport.h"
#include "OvrDriverState.h"
#include "OvrLLD.h"
#include "ScanJob.h"
#include "ScanPipes.h"
#include "ScanRun.h"
#include "dbg.h"

using namespace ovrlld;
using ovrlld_test::FeatureScanner;

namespace {

// Writes one byte of the global inquiry record by its offset, so a test can switch a single device
// property; n has to lie within the record.
void Inq(size_t n, uint8_t v) { reinterpret_cast<uint8_t*>(&InquiryData)[n] = v; }

/* A device that scans 1, 8 and 16 bits, flatbed, feeder and duplex, up to 600 dpi. */
class Rules : public ::testing::Test {
protected:
    // The record is a global that outlives each test. Clearing it whole first keeps bytes that one
    // test adds, such as 129 or 133, from changing the verdicts of the next.
    Rules() {
        std::memset(&InquiryData, 0, sizeof InquiryData);
        Inq(60, 0x40);
        Inq(61, 0x92);
        Inq(62, 0xC4);
        Inq(38, 6);
        Inq(54, 1);
        // Byte 55 is the pixel boundary; the parameter test later sets it to 0 to show that the
        // check is then left out.
        Inq(55, 1);
        Inq(57, 8);
        pScanner = &model_;
    }
    // The destructor body runs before model_ is destroyed, so the global never points at a dead
    // object.
    ~Rules() override { pScanner = nullptr; }

    // A parameter the device accepts, from which the cases depart. Its 304 pixels are 38 * 8, so a
    // case can turn to line art without touching the width.
    static SCANPARAMETER Gray() {
        SCANPARAMETER p = {};
        p.PixelNum = 304;
        p.LineNum = 100;
        p.ScanMode = 2;
        p.ScanMethod = 1;
        p.BitsPerPixel = 8;
        p.XRes = p.YRes = 300;
        return p;
    }
    FeatureScanner model_;
};

}  // namespace

TEST_F(Rules, CheckScanParameterRefusesWhatTheDeviceCannotScan) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*change)(SCANPARAMETER&);
        bool ok;
    };
    // Refused and accepted neighbours differ in as little as possible: line art passes at 304
    // pixels and fails at 301, which is 37 * 8 + 5. The 300 x 600 case keeps both axes within the
    // 600 dpi limit, so what it probes is the unequal pair.
    const Case cases[] = {
        {"gray", [](SCANPARAMETER&) {}, true},
        {"mode 5", [](SCANPARAMETER& p) { p.ScanMode = 5; }, false},
        {"mode 12", [](SCANPARAMETER& p) { p.ScanMode = 12; }, false},
        {"JPEG gray without the engine", [](SCANPARAMETER& p) { p.ScanMode = 11; }, false},
        {"colour of 25 bits", [](SCANPARAMETER& p) { p.ScanMode = 4; p.BitsPerPixel = 25; }, false},
        {"colour of 24 bits", [](SCANPARAMETER& p) { p.ScanMode = 4; p.BitsPerPixel = 24; }, true},
        {"colour of 48 bits", [](SCANPARAMETER& p) { p.ScanMode = 4; p.BitsPerPixel = 48; }, true},
        {"gray of 4 bits", [](SCANPARAMETER& p) { p.BitsPerPixel = 4; }, false},
        {"line art, pixels not a multiple of 8", [](SCANPARAMETER& p) { p.ScanMode = 0; p.BitsPerPixel = 1; p.PixelNum = 301; }, false},
        {"line art", [](SCANPARAMETER& p) { p.ScanMode = 0; p.BitsPerPixel = 1; }, true},
        {"transparency unit", [](SCANPARAMETER& p) { p.ScanMethod = 2; }, false},
        {"duplex", [](SCANPARAMETER& p) { p.ScanMethod = 4; }, true},
        {"700 dpi", [](SCANPARAMETER& p) { p.XRes = p.YRes = 700; }, false},
        {"zero resolution", [](SCANPARAMETER& p) { p.XRes = 0; p.YRes = 0; }, false},
        {"300 x 600 dpi", [](SCANPARAMETER& p) { p.YRes = 600; }, false},
        {"stop and continue on a multifeed", [](SCANPARAMETER& p) { p.ExtScanParam = 0x0408; }, false},
        {"intelligent multifeed without the device's", [](SCANPARAMETER& p) { p.IntelligentMultiFeedStyle = 1; }, false},
    };
    // Each case starts from a fresh Gray(), so changes do not add up, and EXPECT lets the
    // remaining cases run after a wrong verdict, which c.name identifies.
    for (const Case& c : cases) {
        SCANPARAMETER p = Gray();
        c.change(p);
        EXPECT_EQ(CheckScanParameter(p), c.ok) << c.name;
    }
    /* The device's JPEG engine: compression arguments 0-100 and 128-131. */
    Inq(129, 0x08);
    // The values lie on both sides of the inner edges: 100 and 101, 127 and 128, 131 and 132. They
    // are kept as int because a uint8_t would be printed as a character in a failure message.
    for (const auto& [argument, ok] : std::vector<std::pair<int, bool>>{{0, true}, {100, true}, {101, false}, {127, false}, {128, true}, {131, true}, {132, false}}) {
        SCANPARAMETER p = Gray();
        p.ScanMode = 8;
        p.BitsPerPixel = 24;
        p.CompressionArgument = uint8_t(argument);
        EXPECT_EQ(CheckScanParameter(p), ok) << argument;
    }
    /* A pixel boundary of 0 from the device is not checked (and divides nothing). */
    Inq(55, 0);
    // Gray has no multiple-of-8 rule as line art does, so 301 pixels could fail here on the
    // boundary alone.
    SCANPARAMETER p = Gray();
    p.PixelNum = 301;
    EXPECT_TRUE(CheckScanParameter(p));
}

TEST_F(Rules, SettersKeepTheirValuesForTheNextJob) {
    BatchScanParameter b = {};
    // Requests above the limits are cut down, not refused: 40 pages become 32, the low size word
    // drops from 0x40000000 to 0x20000000, and the high word 7 becomes 0. The call still returns
    // 1.
    b.dwReferencePageCount = 40;
    b.dwMaximumCacheSize = 0x40000000;
    b.dwMaximumCacheSizeHighDWORD = 7;
    EXPECT_EQ(SetBatchScanParameter(&b), 1u);
    // The page count is also corrected in the caller's own record, so the caller can see what was
    // kept.
    EXPECT_EQ(b.dwReferencePageCount, 32u);
    EXPECT_EQ(gBatchScanParameter.dwReferencePageCount, 32u);
    EXPECT_EQ(gBatchScanParameter.dwMaximumCacheSize, 0x20000000u);
    EXPECT_EQ(gBatchScanParameter.dwMaximumCacheSizeHighDWORD, 0u);
    // Null is a valid argument: it succeeds and puts the stored cache size back to 0.
    EXPECT_EQ(SetBatchScanParameter(nullptr), 1u);
    EXPECT_EQ(gBatchScanParameter.dwMaximumCacheSize, 0u);

    /* Gamma: colour 0 sets the front tables and, through them, the rear ones;
     * 16 the rear ones alone; 4 and 20 nothing. */
    for (auto& t : bGammaTable)
        for (int i = 0; i < 256; ++i) t[i] = uint8_t(i);
    // Entry 10 tells the states apart: it reads 10 while a table is untouched, 7 after the rear
    // call and 9 after the last call.
    uint8_t table[256];
    std::memset(table, 7, sizeof table);
    // The flag is global and may still be set from earlier, so it is lowered before the calls that
    // must leave it alone.
    blGammaTableChanged = false;
    SetGammaTable(table, 4, 256);
    SetGammaTable(table, 20, 256);
    EXPECT_FALSE(blGammaTableChanged);
    SetGammaTable(table, 16, 256);
    EXPECT_TRUE(blGammaTableChanged);
    // Tables 5 to 7 are the rear ones here; 0 to 4 must still hold the identity ramp.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(bGammaTable[k][10], k >= 5 ? 7 : 10) << k;
    std::memset(table, 9, sizeof table);
    SetGammaTable(table, 0, 256);
    // The rear tables go from 7 to 9 although colour 0 was set, which shows the front call passing
    // through to them. Table 4 keeps its 10, and table 0 is left out of the check.
    for (int k = 1; k < 8; ++k) EXPECT_EQ(bGammaTable[k][10], k == 4 ? 10 : 9) << k;

    /* The 2-D filter: sign and magnitude, two codes a byte, the last set wins. */
    int8_t c[24];
    // The first set fills the codes with values from -7 to 7, so the zeros expected after the
    // second set prove that old codes are replaced.
    for (int i = 0; i < 24; ++i) c[i] = int8_t(i % 2 ? -(i % 8) : i % 8);
    EXPECT_EQ(Send2DConvolutionFilter(1, c), 1u);
    std::memset(c, 0, sizeof c);
    c[0] = 3;
    c[1] = -2;
    EXPECT_EQ(Send2DConvolutionFilter(1, c), 1u);
    EXPECT_EQ(bJx4ASICSend2DConvolutionData[0], 1);
    // Byte 0 holds the on/off argument and the codes start at byte 1. The first code takes the
    // high half and 8 marks a minus: 3 gives 0x3, -2 gives 8 + 2 = 0xA, together 0x3A.
    EXPECT_EQ(bJx4ASICSend2DConvolutionData[1], 0x3A);
    EXPECT_EQ(bJx4ASICSend2DConvolutionData[2], 0);
    Send2DConvolutionFilter(0, c);
    EXPECT_EQ(bJx4ASICSend2DConvolutionData[0], 0);
}

TEST_F(Rules, ConcernAreasOfAnyCountAreStoredWhole) {
    Inq(128, 0x01);
    Inq(133, 0x04);
    // The count and the length of the pointer array must agree. The array starts with null slots,
    // so a filled slot 1 can come only from the call under test.
    bUltraSonicSensorCount = 2;
    ppUltraSonicConcernAreaParameterArray = new void*[2]();
    /* 200 items: 400 positions, more than an 8-bit counter can count. */
    const uint16_t count = 200;
    // The record is a 16-bit sensor index, a 16-bit item count, then two 32-bit positions an item,
    // in the machine's byte order: 4 + 8 * 200 = 1604 bytes.
    std::vector<uint8_t> record(4 + 8 * size_t(count));
    const uint16_t index = 1;
    std::memcpy(record.data(), &index, 2);
    std::memcpy(record.data() + 2, &count, 2);
    // The positions run from 1000 to 1399 without repeats, so a copy that stops early or wraps at
    // 256 cannot produce the right last value.
    for (uint32_t i = 0; i < 2u * count; ++i) {
        const uint32_t position = 1000 + i;
        std::memcpy(record.data() + 4 + 4 * i, &position, 4);
    }
    // ASSERT, because the checks below read through the stored block.
    ASSERT_EQ(SendUltraSonicConcernArea(record.data()), 1u);
    const uint8_t* block = static_cast<const uint8_t*>(ppUltraSonicConcernAreaParameterArray[1]);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[1], 1);
    // The stored block is big-endian whatever the machine's order: 200 is kept as 0x00, 0xC8.
    EXPECT_EQ(block[2] << 8 | block[3], count);
    // Position 399 starts at byte 4 + 4 * 399 = 1600, the last four bytes of the block.
    const uint8_t* last = block + 4 + 4 * (2 * count - 1);
    EXPECT_EQ(uint32_t(last[0] << 24 | last[1] << 16 | last[2] << 8 | last[3]), 1000u + 2 * count - 1);
    /* A sensor the device does not have. */
    const uint16_t missing = 2;
    std::memcpy(record.data(), &missing, 2);
    EXPECT_EQ(SendUltraSonicConcernArea(record.data()), 0u);
    EXPECT_EQ(dwStatusLong, 2005u);
    // The records hang on globals that the fixture's destructor does not release.
    FreeUltraSonicRecords();
}

TEST(PipePlans, EachPlanJoinsItsThreadsFromTheIOPipeToTheReadPipes) {
    const std::vector<uint32_t> configs = {0, 1, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 32};
    // A configuration is a set of six bits, so 0 to 63 covers every combination. Those outside the
    // list must give null, not some nearby plan.
    for (uint32_t c = 0; c < 64; ++c) {
        const PipePlan* plan = FindPipePlan(c);
        const bool known = std::find(configs.begin(), configs.end(), c) != configs.end();
        ASSERT_EQ(plan != nullptr, known) << c;
        if (!plan) continue;
        uint32_t all = 0;
        for (uint32_t i = 0; i < plan->count; ++i) {
            // The overlap has to be tested before the roles are merged into all; afterwards every
            // role would seem to be taken.
            EXPECT_EQ(all & plan->pipes[i].roles, 0u) << "a role is played once, config " << c;
            all |= plan->pipes[i].roles;
        }
        // For example 7 = 1 + 2 + 4 is a chain behind the demultiplexer in duplex: it needs both
        // demultiplexer outputs and both image inputs, but no rear IO pipe, since the two sides
        // arrive interleaved in one.
        const bool chain = c & 1, deMux = c & 2, duplex = c & 4, jpeg = c & 16, second = c & 32;
        EXPECT_TRUE(all & kRoleIO) << c;
        EXPECT_TRUE(all & kRoleRead) << c;
        EXPECT_EQ(bool(all & kRoleReadRear), duplex) << c;
        EXPECT_EQ(bool(all & kRoleImageInput), chain) << c;
        EXPECT_EQ(bool(all & kRoleImageOutput), chain) << c;
        EXPECT_EQ(bool(all & kRoleImageInputRear), chain && duplex) << c;
        EXPECT_EQ(bool(all & kRoleDeDuplexOutput), deMux) << c;
        EXPECT_EQ(bool(all & kRoleDeDuplexOutputRear), deMux) << c;
        EXPECT_EQ(bool(all & kRoleIORear), duplex && !deMux) << c;
        EXPECT_EQ(bool(all & kRoleJpegDecodeInput), jpeg) << c;
        EXPECT_EQ(bool(all & kRoleImage2Input), second) << c;
        /* The last stage of each plan writes what the caller reads. */
        for (uint32_t i = 0; i < plan->count; ++i) {
            // One pipe carries the role of its writer and that of its reader. The latest stage
            // present decides the writer: 17 has JPEG and a chain, so the chain's output is read;
            // 0 has neither, so the IO pipe itself is read.
            const uint32_t r = plan->pipes[i].roles;
            if (!(r & kRoleRead)) continue;
            const uint32_t last = second ? kRoleImage2Output : chain ? kRoleImageOutput : jpeg ? kRoleJpegDecodeOutput
                                                          : deMux  ? kRoleDeDuplexOutput
                                                                   : kRoleIO;
            EXPECT_TRUE(r & last) << c;
        }
    }
}

TEST(ReadState, DroppingTheRestOfAPacketLogsBothPipesAndTheSize) {
    ovrlld_test::DebugFolder debug(1);
    // The log is restarted once DebugFolder has set the environment, so that it writes to the
    // private folder.
    ovrshared::TerminateDbg();
    ovrshared::InitializeDbg();
    CExtPipe front(4096, 4096), rear(4096, 4096);
    ReadScanStatus = ReadScanStatusRecord{};
    ReadScanStatus.pPipe = &front;
    ReadScanStatus.pRearPipe = &rear;
    ReadScanWithdrawBuffer();
    // The global record must let go of the two pipes before they leave scope.
    ReadScanStatus = ReadScanStatusRecord{};
    ovrshared::TerminateDbg();
    char line[96];
    // The log prints a pipe's address as a signed int, so on a 64-bit build the expected text is
    // cut to the low 32 bits in the same way.
    std::snprintf(line, sizeof line, "Skip pipe : Front=%d Rear=%d Size=0\r\n", int(reinterpret_cast<uintptr_t>(&front)),
                  int(reinterpret_cast<uintptr_t>(&rear)));
    const std::string log = vexo_test::ReadFile(debug.File("OvrDrv.txt"));
    EXPECT_NE(log.find(line), std::string::npos) << log;
}

TEST(StageDump, EachStageLogsItsNameAndTheParametersOfItsKind) {
    ovrlld_test::DebugFolder debug(1);
    ovrshared::TerminateDbg();
    ovrshared::InitializeDbg();
    CImageProcess_Parameter_G8ToLineart lineart = {};
    lineart.Pixel = 304;
    lineart.bThreshold = 128;
    CImageProcess_Parameter_Pixel pixel = {};
    pixel.Pixel = 77;
    /* Software gamma has no parameter lines; 35 and 40 have no name here. */
    const CImageProcess_InitializeParameter list[] = {
        {13, &lineart}, {28, &pixel}, {35, &pixel}, {40, &pixel}, {kStageNoProcessing, &pixel}};
    DumpImageProcessVariables(1, 5, list);
    // The log is shut down before its file is read, so that the lines are complete.
    ovrshared::TerminateDbg();
    /* The messages after the lines' process prefix and time stamp. */
    std::vector<std::string> lines;
    const std::string log = vexo_test::ReadFile(debug.File("OvrDrv.txt"));
    for (size_t from = 0, end; (end = log.find("\r\n", from)) != std::string::npos; from = end + 2) {
        const std::string l = log.substr(from, end - from);
        // The first separator ends the prefix. The messages contain " : " themselves, so a search
        // from the end would cut them apart.
        const size_t at = l.find(" : ");
        if (at == std::string::npos) continue;
        const std::string message = l.substr(at + 3);
        if (message.rfind("ImageProcess Stage", 0) == 0 || message.rfind(" -> ", 0) == 0) lines.push_back(message);
    }
    // Stages 1 to 3 are given a Pixel of 77 as well, so a dump that wrongly printed their
    // parameters would add lines here. Comparing the whole list also catches lines out of order.
    const std::vector<std::string> want = {
        "ImageProcess Stage 0 : Gray 8 to Lineart", " -> Pixel : 304", " -> bThreshold : 128",
        "ImageProcess Stage 1 : Software gamma",   "ImageProcess Stage 2 : ?",
        "ImageProcess Stage 3 : ?",                "ImageProcess Stage 4 : No Processing",
        " -> Pixel : 77"};
    EXPECT_EQ(lines, want);
}
