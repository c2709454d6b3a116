/* The orientation export through the library's lifecycle: the engine slots
 * of the initialisation, the status of each quarter turn with the page
 * turned back exactly, detection only, pages without an orientation, the
 * argument and depth refusals, out of memory in the engine and in the
 * rotation, the debug dumps, and what the termination frees. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AO/AOContourPositionRecognition.h"
#include "FreshProcess.h"
#include "core/ImvaDebug.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"
#include "TempDir.h"
#include "TextPage.h"
#include "Zek/Zek.h"

namespace {

using namespace textpages;

// One call of the export with its results. Result and status start at 1, a value that no test here
// expects, so a field the export failed to write shows up. The destructor returns the output page
// to the library's own allocator; a Call must therefore stay the sole owner of out.
struct Call {
    long result = 1, status = 1;
    uint8_t* out = nullptr;
    NIDATA ni{};
    ~Call() {
        imva::FreeMemoryBlock(out);
    }
};

// Fills the input half of the record only. The output half keeps what the test put there, which
// the detection-only test relies on.
void Describe(NIDATA& ni, const Packed& p, int dpi) {
    ni.InImage.Pixel = uint32_t(p.width);
    ni.InImage.Line = uint32_t(p.height);
    ni.InImage.BitsPerPixel = uint8_t(p.bitsPerPixel);
    ni.InImage.BytesPerLine = p.bytesPerLine;
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(dpi);
    ni.InImage.CurPages = 1;
}

// Rotate 0 asks for the turned page and 6 for detection only. The result, the status and the
// output page all land in c, so a Call serves for one run: a second one would overwrite an out
// that is not yet freed.
void Orient(Call& c, const Packed& p, int dpi, uint8_t rotate = 0) {
    Describe(c.ni, p, dpi);
    c.ni.OutImage.Rotate = rotate;
    c.result = AutoOrientation(p.data.data(), &c.out, &c.ni, nullptr, &c.status);
}

Page Latin(int dpi, double w = 4, double h = 4) {
    PageSpec spec;
    spec.dpi = dpi;
    spec.widthInches = w;
    spec.heightInches = h;
    spec.seed = 3;
    return RenderPage(spec);
}

// Gives each test its own pair of initialisation and termination. A Call declared in a test body
// is destroyed before TearDown, so its page is freed while the library is still initialised.
class Export : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(imva::InitializeLibEx2("test", nullptr, 0, nullptr, nullptr), 0); }
    void TearDown() override { imva::TerminateLib(); }
};

TEST(ExportBeforeInitialisation, WithoutTheEngineTheCallFails) {
    if (vexo_test::RunInAFreshProcess()) return;  // an initialisation installs the engine for good
    const Packed p = Pack(Latin(200, 2, 2), Layout::Gray8);
    Call c;
    Orient(c, p, 200);
    EXPECT_EQ(c.result, -4002);
    EXPECT_EQ(c.status, -1014);
    EXPECT_EQ(c.out, nullptr);
}

TEST_F(Export, EachTurnHasItsStatusAndComesBackUpright) {
    const Page upright = Latin(200);
    // Indexed by the quarter turns applied to the upright page. The values do not rise with the
    // turns: one turn gives -1022, two give -1021 and three give -1020.
    const long statuses[4] = {-1019, -1022, -1021, -1020};
    for (const Layout layout : {Layout::Gray8, Layout::Rgb24, Layout::Bits1}) {
        const Packed original = Pack(upright, layout);
        for (int q = 0; q < 4; ++q) {
            const Packed turned = Pack(Turn(upright, q), layout);
            Call c;
            Orient(c, turned, 200);
            ASSERT_EQ(c.result, 0);
            EXPECT_EQ(c.status, statuses[q]) << "turned " << q * 90 << ", " << BitsOf(layout) << " bits";
            ASSERT_NE(c.out, nullptr);
            // The plus passes a plain value instead of a reference to the record's field, since
            // the macro takes its operands by reference.
            EXPECT_EQ(+c.ni.OutImage.ImageWidth, uint32_t(original.width));
            EXPECT_EQ(+c.ni.OutImage.ImageHeight, uint32_t(original.height));
            if (layout == Layout::Bits1) {
                EXPECT_EQ(int(c.ni.OutImage.BW.BytesPerLine), int(original.bytesPerLine));
            }
            // Compares the whole buffer, so any padding at the line ends must match as well as the
            // pixels.
            EXPECT_EQ(memcmp(c.out, original.data.data(), original.data.size()), 0)
                << "the exact page back, turned " << q * 90 << ", " << BitsOf(layout) << " bits";
        }
    }
}

TEST_F(Export, DetectionOnlyLeavesTheOutputAlone) {
    const Packed p = Pack(Turn(Latin(200), 2), Layout::Gray8);
    Call c;
    // A marker value: if detection wrote the output record, the 11 would be gone.
    c.ni.OutImage.ImageWidth = 11;
    Orient(c, p, 200, 6);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.status, -1021);
    EXPECT_EQ(c.out, nullptr);
    EXPECT_EQ(+c.ni.OutImage.ImageWidth, 11u);
    long status = 0;
    // The record still holds Rotate 6 from the call above. With Rotate 0 the same null output is
    // refused with -4007, as the Refusals test shows.
    EXPECT_EQ(AutoOrientation(p.data.data(), nullptr, &c.ni, nullptr, &status), 0) << "no output needed";
    EXPECT_EQ(status, -1021);
}

TEST_F(Export, APageWithoutOrientationComesBackUnchanged) {
    PageSpec spec;
    spec.dpi = 200;
    spec.content = Content::Blank;
    spec.widthInches = spec.heightInches = 3;
    const Packed p = Pack(RenderPage(spec), Layout::Gray8);
    Call c;
    Orient(c, p, 200);
    EXPECT_EQ(c.result, 0);
    // Finding no orientation is not an error: the result is 0, only the status tells, and the
    // caller still receives a page to free.
    EXPECT_EQ(c.status, -1024);
    ASSERT_NE(c.out, nullptr);
    EXPECT_EQ(memcmp(c.out, p.data.data(), p.data.size()), 0);
}

TEST_F(Export, Refusals) {
    const Packed p = Pack(Latin(200, 2, 2), Layout::Gray8);
    NIDATA ni{};
    Describe(ni, p, 200);
    uint8_t* out = nullptr;
    long status = 0;
    EXPECT_EQ(AutoOrientation(nullptr, &out, &ni, nullptr, &status), -4007);
    EXPECT_EQ(status, -1018);
    EXPECT_EQ(AutoOrientation(p.data.data(), nullptr, &ni, nullptr, &status), -4007) << "no output for the turn";
    EXPECT_EQ(status, -1018);
    EXPECT_EQ(AutoOrientation(p.data.data(), &out, nullptr, nullptr, &status), -4003);
    EXPECT_EQ(status, -1013);
    // Without a place for the status, the return value alone reports the refusal.
    EXPECT_EQ(AutoOrientation(p.data.data(), &out, &ni, nullptr, nullptr), -4003);
    for (const int bits : {0, 2, 16}) {
        ni.InImage.BitsPerPixel = uint8_t(bits);
        EXPECT_EQ(AutoOrientation(p.data.data(), &out, &ni, nullptr, &status), -4003) << bits;
        EXPECT_EQ(status, -1008) << bits;
    }
    /* A 1-bit page whose lines are shorter than its pixels would be read
     * past its end: an illegal record. */
    const Packed bw = Pack(Latin(200, 2, 2), Layout::Bits1);
    // Describes the record afresh, because the loop above left its depth at 16, which would be
    // refused before the line length could matter.
    Describe(ni, bw, 200);
    ni.InImage.BytesPerLine = bw.bytesPerLine - 1;
    EXPECT_EQ(AutoOrientation(bw.data.data(), &out, &ni, nullptr, &status), -4003);
    EXPECT_EQ(status, -1007);
    // No refusal so far has handed out a page, so nothing needs freeing up to here.
    EXPECT_EQ(out, nullptr);
    const Packed rgb = Pack(Latin(200, 2, 2), Layout::Rgb24);
    Describe(ni, rgb, 200);
    ni.InImage.BytesPerLine = 3 * rgb.width - 1;
    EXPECT_EQ(AutoOrientation(rgb.data.data(), &out, &ni, nullptr, &status), -4003) << "short colour lines";
    EXPECT_EQ(status, -1007);
    ni.InImage.BytesPerLine = 3 * rgb.width + 16;
    // Every byte is 255, a blank page, hence the status -1024 below. The call succeeds and
    // allocates a copy, which is freed by hand because no Call owns it.
    std::vector<uint8_t> padded(size_t(ni.InImage.BytesPerLine) * rgb.height, 255);
    EXPECT_EQ(AutoOrientation(padded.data(), &out, &ni, nullptr, &status), 0) << "padded lines are read as given";
    EXPECT_EQ(status, -1024);
    imva::FreeMemoryBlock(out);
}

/* 32-bit pages are detected but the rotation turns only 1-, 8- and 24-bit
 * pages: an upright page comes back copied, a turned one is refused. */
TEST_F(Export, ThirtyTwoBitPages) {
    const Page upright = Latin(200);
    Call same;
    Orient(same, Pack(upright, Layout::Rgbx32), 200);
    EXPECT_EQ(same.result, 0);
    EXPECT_EQ(same.status, -1019);
    ASSERT_NE(same.out, nullptr);
    Call turned;
    Orient(turned, Pack(Turn(upright, 1), Layout::Rgbx32), 200);
    // The same pair of codes as for an unsupported input depth, although here the orientation was
    // detected first and only the turn failed.
    EXPECT_EQ(turned.result, -4003);
    EXPECT_EQ(turned.status, -1008);
    EXPECT_EQ(turned.out, nullptr);
}

TEST_F(Export, OutOfMemoryInTheEngineAndInTheRotation) {
    const Packed p = Pack(Turn(Latin(200, 3, 3), 2), Layout::Gray8);
    {
        // The templates stay until the termination. Building them now keeps their allocations out
        // of the numbered ones below, so the counting run and the failing run allocate alike.
        Call warm;
        Orient(warm, p, 200); /* builds the templates */
    }
    // The argument is the number of the allocation that fails; 0 switches the failures off.
    imva::SetAllocationFailure(1);
    Call engine;
    Orient(engine, p, 200);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(engine.result, -4001);
    // Call starts the status at 1, so the 0 was written by the export.
    EXPECT_EQ(engine.status, 0) << "an engine failure other than -4003 and -4005 sets no status";
    // A number that is never reached: allocations are counted but none fails.
    imva::SetAllocationFailure(UINT64_MAX);
    {
        Call count;
        Orient(count, p, 200);
    }
    const uint64_t total = imva::AllocationsCounted();
    // Fails the last allocation of an identical run. That one belongs to the rotation, as the
    // status -1012 shows, where an engine failure leaves 0.
    imva::SetAllocationFailure(total);
    Call rotation;
    Orient(rotation, p, 200);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(rotation.result, -4001);
    EXPECT_EQ(rotation.status, -1012);
    EXPECT_EQ(rotation.out, nullptr);
}

TEST_F(Export, DebugDumpsOfTheFirstPageReplaceTheOldOnes) {
    vexo_test::TempDir dir;
    imva::SetDebugMode(0x40000001u, dir.path().c_str());
    // Numbers 1 and 2 form an unbroken row, 3 is missing and 5 lies beyond it. The clearing of old
    // dumps counts upwards and stops at 3, so 5 survives.
    for (const char* old : {"AutoOri0001.tif", "AutoOri0002.tif", "AutoOri0001_Out.tif", "AutoOri0005.tif"})
        vexo_test::WriteFile(dir.file(old), "old");
    const Packed p = Pack(Turn(Latin(200, 2, 2), 1), Layout::Gray8);
    Call c;
    Orient(c, p, 200);
    // Dumping is switched off before the first assertion, so a failure there cannot leave it on
    // for later tests.
    imva::SetDebugMode(0, dir.path().c_str());
    ASSERT_EQ(c.result, 0);
    EXPECT_FALSE(vexo_test::FileExists(dir.file("AutoOri0002.tif"))) << "removed up to the first gap";
    EXPECT_TRUE(vexo_test::FileExists(dir.file("AutoOri0005.tif"))) << "past the gap";
    EXPECT_NE(vexo_test::ReadFile(dir.file("AutoOri0001.tif")), "old");
    EXPECT_NE(vexo_test::ReadFile(dir.file("AutoOri0001_Out.tif")), "old");
}

TEST(ExportLifecycle, TheTerminationFreesTheTemplatesAndTheToolkitsBlocks) {
    if (vexo_test::RunInAFreshProcess()) return;  // blocks an earlier case made lie outside the accounting
    // Has to come before the initialisation, so that the blocks made from then on are counted.
    imva::SetDebugMode(0x20000000u, nullptr); /* memory accounting */
    ASSERT_EQ(imva::InitializeLibEx2("test", nullptr, 0, nullptr, nullptr), 0);
    ASSERT_EQ(imva::InitializeLibEx2("test", nullptr, 0, nullptr, nullptr), 0); /* a nested initialisation: its termination keeps the accounting */
    const Packed p = Pack(Turn(Latin(200, 3, 3), 3), Layout::Gray8);
    // A copy of the bytes, because the termination frees the block that t points into.
    std::vector<uint8_t> first;
    {
        // The inner scope frees the output page before the usage is read; otherwise it would still
        // count in the check for 0 below.
        Call c;
        Orient(c, p, 200);
        ASSERT_EQ(c.status, -1020);
        const imva::AOPositionTemplate* t = imva::AOGetTemplateData(2);
        ASSERT_NE(t, nullptr);
        first.assign(reinterpret_cast<const uint8_t*>(t),
                     reinterpret_cast<const uint8_t*>(t) + imva::kAOTemplates * sizeof(imva::AOPositionTemplate));
    }
    // Shows that the accounting is running; without this the 0 after the termination would prove
    // nothing.
    EXPECT_GT(imva::MemoryUsage_Current(), 0u) << "the template block and the toolkit's thread record";
    // Ends only the inner of the two initialisations, yet the engine's templates go with it. The
    // outer one keeps the library usable for the call that follows.
    imva::TerminateLib();
    EXPECT_EQ(imva::AOGetTemplateData(2), nullptr);
    EXPECT_EQ(imva::ZekTrackedBlocks(imva::kZekModuleOrientation), 0u);
    EXPECT_EQ(imva::MemoryUsage_Current(), 0u) << "nothing of the engine is left";
    Call again;
    Orient(again, p, 200);
    EXPECT_EQ(again.status, -1020) << "the engine stays installed and builds its set again";
    const imva::AOPositionTemplate* t = imva::AOGetTemplateData(2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(memcmp(t, first.data(), first.size()), 0) << "an identical set";
    // Balances the first initialisation; the accounting is switched off only after it.
    imva::TerminateLib();
    imva::SetDebugMode(0, nullptr);
}

}  // namespace
