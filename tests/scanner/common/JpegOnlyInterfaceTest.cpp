/* The JPEG-only build of the image library in this library's revision: its
 * version text, its memory test (any debug level tests, the caller's buffer
 * is never touched), the crop engine's second test of its input, and the
 * order of the termination's log. */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "ImvaraJpegOnly.h"
#include "TempDir.h"

using vexo_test::TempDir;

namespace {

/* The library's log in the debug folder, from the first of the texts on. */
std::string Log(const TempDir& dir) { return vexo_test::ReadFile(dir.file("DebugLog.Log")); }

/* The texts appear in the log in this order. */
void ExpectInOrder(const std::string& log, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (const std::string& t : texts) {
        const size_t found = log.find(t, at);
        ASSERT_NE(found, std::string::npos) << "\"" << t << "\" after offset " << at << " in\n" << log;
        at = found + t.size();
    }
}

}  // namespace

TEST(JpegOnlyInterface, VersionText) {
    EXPECT_TRUE(ovrshared::IsInterfaceBuild());
    struct Case {
        long length, result;
        std::string text;
    };
    for (const Case& c : {Case{4, 4, "1.2."}, Case{9, 9, "1.2.160.0"}, Case{20, 9, "1.2.160.0"}}) {
        uint8_t buffer[24] = {};
        EXPECT_EQ(GetImvaraVersion(c.length, buffer), c.result);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), c.text.size()), c.text);
    }
}

/* Every debug word with a level (its low 28 bits) tests; the next
 * allocation failing then fails the test with -4004 and status -1011.
 * Bits 28 to 31 alone test nothing. */
TEST(JpegOnlyInterface, TheMemoryTestRunsAtEveryDebugLevel) {
    ASSERT_EQ(InitializeLib("test"), 0);
    TempDir dir;
    struct Case {
        uint32_t word;
        bool tests;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{5, true}, Case{6, true}, Case{9, true},
                         Case{0x0FFFFFFF, true}, Case{0x10000000, false}, Case{0x80000000, false},
                         Case{0xF0000001, true}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        ASSERT_EQ(SetDebugMode(c.word, dir.path().c_str()), 0);
        long status = 7;
        imva::SetAllocationFailure(1);
        /* Through the image library's own entry, as every export calls it. */
        const long result = imva::MemoryAllocationTest(nullptr, 1, 100, &status);
        imva::SetAllocationFailure(0);
        EXPECT_EQ(result, c.tests ? -4004 : 0);
        EXPECT_EQ(status, c.tests ? -1011 : 0);
        status = 7;
        EXPECT_EQ(imva::MemoryAllocationTest(nullptr, 1, 100, &status), 0);
        EXPECT_EQ(status, 0);
    }
    SetDebugMode(0, "");
    EXPECT_EQ(TerminateLib(), 0);
}

/* At any level the caller's buffer is only named: a buffer that may be
 * neither read nor written passes. */
TEST(JpegOnlyInterface, TheMemoryTestLeavesTheCallersBufferAlone) {
    ASSERT_EQ(InitializeLib("test"), 0);
    const long page = sysconf(_SC_PAGESIZE);
    void* guarded = mmap(nullptr, size_t(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(guarded, MAP_FAILED);
    TempDir dir;
    for (const uint32_t word : {1u, 6u, 9u, 0x0FFFFFFFu}) {
        ASSERT_EQ(SetDebugMode(word, dir.path().c_str()), 0);
        long status = 7;
        EXPECT_EQ(imva::MemoryAllocationTest(guarded, 1, uint32_t(page), &status), 0) << word;
        EXPECT_EQ(status, 0);
    }
    ExpectInOrder(Log(dir), {"MemoryAllocationTest In\n", "MemoryAllocationTest In: Testing to read from pBuffer, pBuffer=",
                             "MemoryAllocationTest In: Memory allocation testing...\n",
                             "MemoryAllocationTest Out: Memory Test - Msg=0, Status=0\n"});
    munmap(guarded, size_t(page));
    SetDebugMode(0, "");
    EXPECT_EQ(TerminateLib(), 0);
}

/* The pass-through's canvas placement tests its input twice: with the
 * second test's allocation failing it ends with the memory test's result
 * and places nothing. */
TEST(JpegOnlyInterface, TheCanvasPlacementTestsItsInputTwice) {
    ASSERT_EQ(InitializeLib("test"), 0);
    TempDir dir;
    ASSERT_EQ(SetDebugMode(1, dir.path().c_str()), 0);
    std::vector<uint8_t> src(4 * 3, 0x11), des(4 * 3, 0x22);
    NIDATA ni{};
    ni.InImage.ScanMode = 0x02;
    ni.OutImage.OutMode = 0x02;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.Pixel = 4;
    ni.InImage.Line = 3;
    ni.InImage.BytesPerLine = 4;
    for (const uint64_t failing : {1u, 2u}) {
        SCOPED_TRACE(failing);
        uint8_t* out = des.data();
        long status = 0;
        imva::SetAllocationFailure(failing);
        EXPECT_EQ(GetDeskewCropContImage(src.data(), &out, &ni, nullptr, &status, 0), -4004);
        imva::SetAllocationFailure(0);
        EXPECT_EQ(status, -1011);
        EXPECT_EQ(des, std::vector<uint8_t>(12, 0x22));
    }
    uint8_t* out = des.data();
    long status = 7;
    imva::SetAllocationFailure(3);
    EXPECT_EQ(GetDeskewCropContImage(src.data(), &out, &ni, nullptr, &status, 0), 0);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(des, src);
    SetDebugMode(0, "");
    EXPECT_EQ(TerminateLib(), 0);
}

/* The last termination logs the version, then the memory report (debug
 * bit 29), then its end, and ends the log with three empty lines. */
TEST(JpegOnlyInterface, TheLastTerminationLogsVersionMemoryAndEndInThisOrder) {
    TempDir dir;
    ASSERT_EQ(SetDebugMode(0x20000001, dir.path().c_str()), 0);
    ASSERT_EQ(InitializeLib("test"), 0);
    ASSERT_EQ(InitializeLib("test"), 0);
    EXPECT_EQ(TerminateLib(), 0);  // not the last: only its end
    EXPECT_EQ(TerminateLib(), 0);
    const std::string log = Log(dir);
    const size_t last = log.rfind("TerminateLib In: TerminateLib\n");
    ASSERT_NE(last, std::string::npos) << log;
    ExpectInOrder(log.substr(last), {"Reset the algorithms (JPG) state. nImvaInitializeCount = 0\n",
                                     "JPG Library Version: 1.2.160.0\n", "Out: Current memory usage: ",
                                     "Out: Maximum memory usage: ",
                                     "Out: TerminateLib, nImvaInitializeCount = 0\n\n\n\n"});
    EXPECT_EQ(log.substr(log.size() - 4), "\n\n\n\n");
    /* The earlier, nested termination only logs its end. */
    const std::string nested = log.substr(0, last);
    EXPECT_NE(nested.find("Out: TerminateLib, nImvaInitializeCount = 1\n"), std::string::npos);
    SetDebugMode(0, "");
}
