/* The model classes: for a table of requests, the device parameter each
 * class derives, its page and background stage lists, the SET WINDOW bytes,
 * the transfer size and the gamma shaping of the colour-drop models. The
 * inquiry record is the emulated Sentrel D110's, changed where a row needs
 * it. */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <vector>

#include "CScanner.h"
#include "CScannerManager.h"
#include "CScannerManagerScannerItem.h"
#include "Gen2Profile.h"
#include "TempDir.h"
#include "models/ColorDropGamma.h"
#include "models/ModelClasses.h"

using namespace ovrdrv;

namespace {

constexpr uint32_t kLetterWidth = 2550;   // 8.5 inch in 1/300
constexpr uint32_t kLetterLength = 3300;  // 11 inch

/* A model of a class with an inquiry record, its item, and no debug
 * settings of the machine (a folder of its own for each test). */
struct Model {
    // The environment is set before the scanner is created, so that settings are looked up in this
    // model's empty folder. It belongs to the whole process: when a test makes several models, the
    // folder of the last one made is in force.
    explicit Model(const char* name, vexo_emu::gen2::Profile profile = vexo_emu::gen2::SentrelD110()) {
        setenv("VEXO_SYSROOT", dir.path().c_str(), 1);
        setenv("HOME", dir.path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        CreateScannerFunction create = FindModelFactory(name);
        // Throwing here makes a wrong class name fail the test at once, before a null scanner is
        // used.
        if (!create) throw std::runtime_error(std::string("no model ") + name);
        scanner = create();
        const uint8_t* ext = profile.inquiry.data() + vexo_emu::gen2::kExtOffset;
        scanner->SetInquiryData(profile.inquiry.data(), ext);
        // The item is cleared as raw memory, so the scanner pointer and the weights have to be set
        // after this. The item only refers to the scanner; the model deletes it.
        std::memset(&item, 0, sizeof item);
        item.pScanner = scanner;
        // The usual luma weights of red, green and blue, which add up to 1.
        item.fYCCComponents[0] = 0.299;
        item.fYCCComponents[1] = 0.587;
        item.fYCCComponents[2] = 0.114;
    }
    ~Model() { delete scanner; }

    /* The application parameter of a letter page at a resolution. */
    static SCANPARAMETER_VER200 Letter(uint16_t dpi, uint32_t mode, uint8_t bits, uint16_t method = 1) {
        // Pixel and line counts follow from the resolution in whole numbers: at 250 dpi a letter
        // page is 250 x 2550 / 300 = 2125 pixels by 2750 lines. The bytes of a line are rounded
        // down, so 2550 pixels of 1 bit give 318. Tests that change PixelNum must change
        // BytesPerLine too unless the mismatch is what they test.
        SCANPARAMETER_VER200 p = {};
        p.Version = 200;
        p.Size = sizeof p;
        p.BaseRes = 300;
        p.Width = kLetterWidth;
        p.Length = kLetterLength;
        p.XRes = p.YRes = dpi;
        p.PixelNum = dpi * kLetterWidth / 300;
        p.LineNum = dpi * kLetterLength / 300;
        p.BytesPerLine = p.PixelNum * bits / 8;
        p.ScanMode = mode;
        p.BitsPerPixel = bits;
        p.ScanMethod = method;
        p.JobPages = 1;
        return p;
    }

    /* Transforms an application parameter; the device parameter. */
    SCANPARAMETER_VER200 Transform(const SCANPARAMETER_VER200& ap) {
        // The request has to be stored before it is transformed, and the result is read back last.
        // The stage lists, cuts and boundaries that the tests look at afterwards belong to the
        // latest call.
        SCANPARAMETER_UNION u = {};
        u.v200 = ap;
        scanner->SetAPScanParameter(&u);
        scanner->TransformScanParameter(&item);
        SCANPARAMETER_UNION out = {};
        scanner->GetNewScanParameter(&out);
        return out.v200;
    }

    // Kinds 0 and 1 are the stage lists of the two page sides and kind 2 is that of the background
    // lines. Only the ids are copied, in the order of the list.
    std::vector<uint32_t> Stages(uint32_t kind) {
        uint32_t count = 0;
        CImageProcess_InitializeParameter* list = nullptr;
        scanner->GetImageProcessVariable(kind, &count, &list);
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < count; ++i) ids.push_back(list[i].dwStageId);
        return ids;
    }
    template <class Block>
    const Block& StageBlock(uint32_t kind, uint32_t index) {
        // The reference points into the block that the list names and is not a copy, so read it
        // before the next Transform. The cast is unchecked: Block must be the type that belongs to
        // the stage at this index, which is why the tests compare the ids first.
        uint32_t count = 0;
        CImageProcess_InitializeParameter* list = nullptr;
        scanner->GetImageProcessVariable(kind, &count, &list);
        if (index >= count) throw std::runtime_error("no such stage");
        return *static_cast<const Block*>(list[index].pParameter);
    }
    std::vector<uint8_t> Window() {
        // The buffer starts as 0xEE rather than zero, so a byte that the scanner fails to write
        // shows up even where zero is expected.
        std::vector<uint8_t> w(kWindowSize, 0xEE);
        scanner->GetWindowDescriptor(&item, w.data());
        return w;
    }

    // The destructor deletes the scanner in its body, before the members go, so the folder still
    // exists while the scanner is torn down.
    vexo_test::TempDir dir;
    CScanner* scanner = nullptr;
    CScannerManagerScannerItem item;
};

// Reads n bytes with the highest first, as the window stores its numbers: 0x01 0x2C gives 300.
// More than 4 bytes would push the first ones out of the result.
uint32_t Be(const std::vector<uint8_t>& w, size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v << 8 | w[at + i];
    return v;
}

/* The emulated profile without the JPEG capability bits. */
vexo_emu::gen2::Profile WithoutJpeg() {
    // With these bits off the device parameter keeps plain mode codes, such as 2 for gray instead
    // of 0x6000002, and the line counts are not padded to the JPEG boundary.
    vexo_emu::gen2::Profile p = vexo_emu::gen2::SentrelD110();
    p.SetInquiryBit(51, 0, false);
    p.SetInquiryBit(52, 4, false);
    return p;
}

}  // namespace

TEST(Models, TheCatalogueKnowsEveryClass) {
    const char* names[] = {"CRm160", "CQwn110", "CYv110", "CRm160_TalvioColorDrop", "CKt170H_OneStackOfPaperPerJob",
                           "CRm110S", "CZsk", "CRm120", "CTz260", "CSentrelD110", "CTz110i",
                           "CRm120_DPI200with300X200", "CZfr", "CRm170GF", "CMj110", "CRm110", "CRm150Xol",
                           "CRm170GF_DPI200with300X300", "CSentrelD110_DPI300with200X200",
                           "CRm120_DPI300with300X200", "CRm130UV", "CKt110CK"};
    for (const char* name : names) {
        Model m(name);
        EXPECT_TRUE(m.scanner != nullptr) << name;
    }
    // An unknown name and a null name both give a null factory, which the Model constructor relies
    // on for its own check.
    EXPECT_EQ(FindModelFactory("CNone"), nullptr);
    EXPECT_EQ(FindModelFactory(nullptr), nullptr);
}

TEST(Models, DefaultsOfTheGroups) {
    Model rm160("CRm160"), zsk("CZsk"), sentrel("CSentrelD110"), uv("CRm130UV");
    EXPECT_EQ(rm160.scanner->GetJPEGSizeBoundary(), 16u);
    EXPECT_EQ(zsk.scanner->GetJPEGSizeBoundary(), 16u);
    EXPECT_EQ(sentrel.scanner->GetJPEGSizeBoundary(), 32u);
    EXPECT_EQ(uv.scanner->GetJPEGSizeBoundary(), 32u);
    EXPECT_EQ(rm160.scanner->GetFlashRAMCCDType(), 3);
    EXPECT_EQ(sentrel.scanner->GetFlashRAMCCDType(), 0);
    EXPECT_EQ(rm160.scanner->GetDuplexMode(), 0u);
    EXPECT_EQ(zsk.scanner->GetDuplexMode(), 0u);
    EXPECT_EQ(sentrel.scanner->GetDuplexMode(), 7u);
    EXPECT_EQ(uv.scanner->GetDuplexMode(), 7u);
    EXPECT_TRUE(sentrel.scanner->GetQualityMode());
    // The 9 set here comes back as the count, together with type 1.
    sentrel.scanner->SetDeMuxDuplex(9);
    uint8_t type = 0;
    uint32_t count = 0;
    sentrel.scanner->GetDeMuxDuplexInformation(&type, &count);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(count, 9u);
    /* The feature lists, as the catalogue gives them. */
    for (uint32_t id : {9u, 8u, 19u, 12u, 60u, 10u, 25u, 29u, 15u, 61u, 67u, 64u, 65u, 28u})
        EXPECT_TRUE(sentrel.scanner->GetFeature(id)) << id;
    EXPECT_FALSE(sentrel.scanner->GetFeature(30));
    EXPECT_FALSE(sentrel.scanner->GetFeature(38));
    Model zfr("CZfr"), tz("CTz110i");
    EXPECT_FALSE(zfr.scanner->GetFeature(65));
    EXPECT_TRUE(tz.scanner->GetFeature(30));
    EXPECT_TRUE(uv.scanner->GetFeature(38));
    EXPECT_TRUE(uv.scanner->GetFeature(63));
    EXPECT_FALSE(uv.scanner->GetFeature(65));
}

TEST(Models, SentrelAt250DpiScansAt300AndScalesBack) {
    Model m("CSentrelD110");
    // The caller wants 2125 x 2750 pixels. The device has no 250 dpi, so it scans 2550 x 3300 at
    // 300 dpi and the host scales down.
    const SCANPARAMETER_VER200 ap = Model::Letter(250, 2, 8);
    const SCANPARAMETER_VER200 d = m.Transform(ap);
    EXPECT_EQ(d.XRes, 300);
    EXPECT_EQ(d.YRes, 300);
    EXPECT_EQ(m.scanner->scaleFlag(), 1);
    /* JPEG gray, since the device can. */
    EXPECT_EQ(d.ScanMode, 0x6000002u);
    EXPECT_EQ(d.Compression, 0x84);
    EXPECT_EQ(d.PixelNum, 2550u);
    EXPECT_EQ(d.BytesPerLine, 2550u);
    /* 3300 lines at 300 dpi, aligned to the JPEG gray line boundary 16. */
    EXPECT_EQ(m.scanner->addedLines(), 12u);
    // 3300 is not a multiple of 16; the next one is 207 x 16 = 3312, hence the 12 added lines.
    // Length is in 1/300 inch and stays as the caller gave it.
    EXPECT_EQ(d.LineNum, 3312u);
    EXPECT_EQ(d.Length, kLetterLength);
    EXPECT_EQ(d.byBackgroundLines, 1);
    EXPECT_EQ(m.Stages(0), (std::vector<uint32_t>{kStageBilinearScale}));
    EXPECT_EQ(m.Stages(1), (std::vector<uint32_t>{kStageBilinearScale}));
    const StageScale& s = m.StageBlock<StageScale>(0, 0);
    // The scaler works from 3300 source lines, not 3312: counting the 12 padding lines would
    // squeeze the picture.
    EXPECT_EQ(s.dwSrcWidth, 2550u);
    EXPECT_EQ(s.dwDestWidth, ap.PixelNum);
    EXPECT_EQ(s.dwSrcLength, 3300u);
    EXPECT_EQ(s.dwDestLength, ap.LineNum);
    EXPECT_EQ(s.dwBitsPerPixel, 8u);
    EXPECT_EQ(s.blByResolution, 0);
    /* The background lines: as wide as the device line at the boundary 16
     * of the JPEG mode, scaled to the caller's width. */
    EXPECT_EQ(m.Stages(2), (std::vector<uint32_t>{kStageNearestScale}));
    const StageScale& b = m.StageBlock<StageScale>(2, 0);
    // Here the width is rounded down, not up: 159 x 16 = 2544 still fits in the 2550 pixels of the
    // device line. One line goes in and one comes out, as byBackgroundLines is 1.
    EXPECT_EQ(b.dwSrcWidth, 2544u);
    EXPECT_EQ(b.dwDestWidth, ap.PixelNum);
    EXPECT_EQ(b.dwSrcLength, 1u);
    EXPECT_EQ(b.dwDestLength, 1u);
    /* Without quality mode the scaler is the nearest-neighbour one. */
    m.scanner->SetQualityMode(false);
    // The request is transformed again after the mode changes, and the list read next reflects the
    // new mode.
    m.Transform(ap);
    EXPECT_EQ(m.Stages(0), (std::vector<uint32_t>{kStageNearestScale}));
}

TEST(Models, SentrelAt200DpiKeepsTheResolution) {
    Model m("CSentrelD110");
    const SCANPARAMETER_VER200 ap = Model::Letter(200, 4, 24);
    const SCANPARAMETER_VER200 d = m.Transform(ap);
    EXPECT_EQ(d.XRes, 200);
    EXPECT_EQ(d.YRes, 200);
    EXPECT_EQ(m.scanner->scaleFlag(), 0);
    /* JPEG colour of the class's code; the top byte is ignored when the
     * page stages are chosen, so there is no colour conversion. */
    EXPECT_EQ(d.ScanMode, 0x4000004u);
    EXPECT_EQ(d.Compression, 0x84);
    EXPECT_EQ(d.BitsPerPixel, 24);
    EXPECT_EQ(d.PixelNum, 1700u);
    // 2200 lines grow by 8 to 138 x 16 = 2208. The page list stays empty all the same, so padding
    // lines alone call for no host stage.
    EXPECT_EQ(d.LineNum, 2208u);
    EXPECT_TRUE(m.Stages(0).empty());
    /* Colour: the background lines are unpacked. */
    EXPECT_EQ(m.Stages(2).back(), kStageBackgroundColorUnpack);
}

TEST(Models, TheDebugSettingsCanAskForRawData) {
    Model m("CSentrelD110");
    // The folder lies under the path that the constructor put into the environment, so the model
    // has to exist before the file is written.
    std::filesystem::create_directories(m.dir.file("tmp/DrvLog"));
    // The key stands twice with opposite values and the later line wins: 0 then 1 asks for raw
    // data, and the reversed file below brings JPEG back. The same model is used for both, so the
    // file is read again for the second request.
    vexo_test::WriteFile(m.dir.file("tmp/DrvLog/Debug.conf"), "LLDScanRealRaw 0\nLLDScanRealRaw 1\n");
    const SCANPARAMETER_VER200 d = m.Transform(Model::Letter(200, 4, 24));
    EXPECT_EQ(d.ScanMode, 4u);
    EXPECT_EQ(d.Compression, 0);
    EXPECT_EQ(d.LineNum, 2200u);  // the colour line boundary is 1
    vexo_test::WriteFile(m.dir.file("tmp/DrvLog/Debug.conf"), "LLDScanRealRaw 1\nLLDScanRealRaw 0\n");
    EXPECT_EQ(m.Transform(Model::Letter(200, 4, 24)).ScanMode, 0x4000004u);
}

TEST(Models, ResolutionTablesOfTheVariants) {
    struct Row {
        const char* model;
        uint16_t asked, x, y;
    };
    // The plain tables take the lowest device resolution that is not below the one asked:
    // CSentrelD110 turns 201 into 300 and 301 into 600. The variants make exceptions for a single
    // value, such as 200 scanned at 300 x 200, and there the two axes can differ.
    const Row rows[] = {
        {"CSentrelD110", 100, 200, 200},   {"CSentrelD110", 300, 300, 300},
        {"CSentrelD110", 400, 600, 600},   {"CRm120_DPI200with300X200", 200, 300, 200},
        {"CRm120_DPI200with300X200", 250, 300, 300}, {"CRm120_DPI200with300X200", 700, 1200, 1200},
        {"CRm150Xol", 200, 200, 200},      {"CMj110", 150, 300, 300},
        {"CSentrelD110_DPI300with200X200", 300, 200, 200}, {"CSentrelD110_DPI300with200X200", 200, 200, 200},
        {"CRm120_DPI300with300X200", 300, 300, 200}, {"CRm120_DPI300with300X200", 1200, 1200, 1200},
        {"CRm110S", 200, 300, 300},        {"CRm130UV", 400, 600, 600},
        /* each side of every step of two tables: T1 and T4 */
        {"CSentrelD110", 199, 200, 200},   {"CSentrelD110", 201, 300, 300},
        {"CSentrelD110", 299, 300, 300},   {"CSentrelD110", 301, 600, 600},
        {"CMj110", 299, 300, 300},         {"CMj110", 301, 600, 600},
        {"CMj110", 599, 600, 600},         {"CMj110", 600, 600, 600},
        {"CMj110", 601, 1200, 1200},       {"CMj110", 200, 300, 300},
    };
    for (const Row& r : rows) {
        // Each row gets a fresh model, so no result can depend on the row before it.
        Model m(r.model, WithoutJpeg());
        const SCANPARAMETER_VER200 d = m.Transform(Model::Letter(r.asked, 2, 8));
        EXPECT_EQ(d.XRes, r.x) << r.model << " " << r.asked;
        EXPECT_EQ(d.YRes, r.y) << r.model << " " << r.asked;
    }
}

TEST(Models, AWiderAlignedLineIsCutOnTheModelsSide) {
    vexo_emu::gen2::Profile p = WithoutJpeg();
    p.inquiry[71] = 8;  // gray pixel boundary 8
    SCANPARAMETER_VER200 ap = Model::Letter(200, 2, 8);
    // One pixel short of 1700, so the boundary of 8 rounds it up to 213 x 8 = 1704 and the host
    // has 5 pixels to cut off again.
    ap.PixelNum = 1699;
    ap.BytesPerLine = 1699;
    {
        Model m("CSentrelD110", p);
        const SCANPARAMETER_VER200 d = m.Transform(ap);
        EXPECT_EQ(d.PixelNum, 1704u);
        EXPECT_EQ(m.scanner->rightCut(), 5u);
        EXPECT_EQ(m.scanner->leftCut(), 0u);
        ASSERT_EQ(m.Stages(0), (std::vector<uint32_t>{kStageCutImage}));
        const StageCut& c = m.StageBlock<StageCut>(0, 0);
        EXPECT_EQ(c.blColor, 0);
        // The width in the cut stage is that of the incoming device line, before the 5 pixels are
        // removed.
        EXPECT_EQ(c.Pixel, 1704u);
        EXPECT_EQ(c.dwCutRight, 5u);
    }
    {
        Model m("CMj110", p);
        // At 200 dpi this model would scan at 300 and need scaling. Asking for 300, with the line
        // count raised to match, leaves the cut as the only difference.
        ap.XRes = ap.YRes = 300;  // a kept resolution of its table
        ap.PixelNum = 2549;
        ap.BytesPerLine = 2549;
        ap.LineNum = kLetterLength;
        m.Transform(ap);
        EXPECT_EQ(m.scanner->leftCut(), 3u);  // 2552 - 2549, on the feeder
        EXPECT_EQ(m.scanner->rightCut(), 0u);
        // The same request with another scan method moves the 3 surplus pixels from the left side
        // to the right.
        ap.ScanMethod = 0;
        m.Transform(ap);
        EXPECT_EQ(m.scanner->rightCut(), 3u);  // on the flatbed
    }
}

TEST(Models, TheBaseKeepsAMatchingRequestAndMendsTheWidth) {
    Model m("CRm160", WithoutJpeg());
    SCANPARAMETER_VER200 ap = Model::Letter(300, 2, 8);
    m.Transform(ap);
    EXPECT_TRUE(m.Stages(0).empty());
    // The pixels match the device, but the caller wants lines of 2552 bytes where the device sends
    // 2550, so one stage changes the line width and nothing is scaled.
    ap.BytesPerLine = ap.PixelNum + 2;
    m.Transform(ap);
    ASSERT_EQ(m.Stages(0), (std::vector<uint32_t>{kStageModifyWidth}));
    const StageModifyWidth& w = m.StageBlock<StageModifyWidth>(0, 0);
    EXPECT_EQ(w.dwSrcBytesPerLine, ap.PixelNum);
    EXPECT_EQ(w.dwDstBytesPerLine, ap.PixelNum + 2);
}

TEST(Models, AnUnknownLengthSurvivesAndScalesByResolution) {
    Model m("CSentrelD110", WithoutJpeg());
    SCANPARAMETER_VER200 ap = Model::Letter(250, 2, 8);
    // Both the line count and the length carry the marker, and both must come through unchanged: a
    // scaled or rounded marker would look like a real length.
    ap.LineNum = ap.Length = kUnknownLength;
    const SCANPARAMETER_VER200 d = m.Transform(ap);
    EXPECT_EQ(d.LineNum, kUnknownLength);
    EXPECT_EQ(d.Length, kUnknownLength);
    ASSERT_EQ(m.Stages(0), (std::vector<uint32_t>{kStageBilinearScale}));
    const StageScale& s = m.StageBlock<StageScale>(0, 0);
    // Without a line count there are no two lengths to compare, so the scaler gets the ratio as
    // resolutions, 250 from 300.
    EXPECT_EQ(s.blByResolution, 1);
    EXPECT_EQ(s.dwDestResolution, 250u);
    EXPECT_EQ(s.dwSrcResolution, 300u);
    /* A line boundary of 2 adds no lines to an open length. */
    vexo_emu::gen2::Profile p = WithoutJpeg();
    // Byte 113 of the inquiry record holds the line boundary. At 2 a known length would be rounded
    // up, which must not happen to the marker.
    p.inquiry[113] = 2;
    Model two("CSentrelD110", p);
    EXPECT_EQ(two.Transform(ap).LineNum, kUnknownLength);
    ASSERT_EQ(two.Stages(0), (std::vector<uint32_t>{kStageBilinearScale}));
    EXPECT_EQ(two.StageBlock<StageScale>(0, 0).blByResolution, 1);
}

TEST(Models, ColourAskedAsGrayOrLineartGetsItsConversions) {
    Model m("CRm160", WithoutJpeg());
    /* A device that delivers colour for a gray request (set through a
     * device parameter the base copies): the base converts. */
    SCANPARAMETER_VER200 ap = Model::Letter(300, 2, 8);
    m.Transform(ap);
    EXPECT_TRUE(m.Stages(0).empty());
    /* The ultraviolet group captures infrared as colour and converts back
     * to 8-bit gray. */
    Model uv("CRm130UV", WithoutJpeg());
    // The low part of the mode changes from 2, gray, to 4, colour, while the top byte 8 is kept.
    // The host then turns the 24-bit lines back into the 8 bits that were asked for.
    SCANPARAMETER_VER200 ir = Model::Letter(300, 0x8000002, 8);
    const SCANPARAMETER_VER200 d = uv.Transform(ir);
    EXPECT_EQ(d.ScanMode, 0x8000004u);
    EXPECT_EQ(d.BitsPerPixel, 24);
    EXPECT_EQ(uv.Stages(0), (std::vector<uint32_t>{kStageColor24ToGray8}));
    /* Group 4: error diffusion by the host from 8-bit gray. */
    SCANPARAMETER_VER200 ed = Model::Letter(300, 5, 1);
    const SCANPARAMETER_VER200 e = uv.Transform(ed);
    // Diffusion needs gray levels to spread, so the device is asked for 8-bit gray and the host
    // makes the 1-bit picture.
    EXPECT_EQ(e.ScanMode, 2u);
    EXPECT_EQ(e.BitsPerPixel, 8);
    EXPECT_EQ(uv.Stages(0), (std::vector<uint32_t>{kStageGray8ToErrorDiffusion}));
}

TEST(Models, HalftoneWithinThePatternCountOnly) {
    /* The emulated inquiry lists two patterns (ids 1 and 2) at 0x0101. */
    Model m("CRm130UV", WithoutJpeg());
    SCANPARAMETER_VER200 ap = Model::Letter(300, 1, 1);
    ap.DitherIndex = 2;
    m.Transform(ap);
    EXPECT_EQ(m.Stages(0), (std::vector<uint32_t>{}));  // the device does halftone itself: no host stage
    /* CTz110i does halftone on the host: five patterns, id = index - 1. */
    Model tz("CTz110i", WithoutJpeg());
    ap.DitherIndex = 5;
    const SCANPARAMETER_VER200 d = tz.Transform(ap);
    EXPECT_EQ(d.ScanMode, 2u);
    ASSERT_EQ(tz.Stages(0), (std::vector<uint32_t>{kStageGray8ToHalftone}));
    // Index 5 is the last of the five patterns and becomes table 4.
    EXPECT_EQ(tz.StageBlock<StageHalftone>(0, 0).bTableIndex, 4);
    ap.DitherIndex = 0;
    tz.Transform(ap);
    ASSERT_EQ(tz.Stages(0), (std::vector<uint32_t>{kStageGray8ToHalftone}));
    // Index 0 is still accepted: 0 - 1 in a byte wraps round to 255.
    EXPECT_EQ(tz.StageBlock<StageHalftone>(0, 0).bTableIndex, 255);
    ap.DitherIndex = 6;
    tz.Transform(ap);
    // Index 6 lies past the five patterns, so no halftone stage is added.
    EXPECT_TRUE(tz.Stages(0).empty());
}

TEST(Models, WindowBytes) {
    // The control id is 0x2EAA9. The window splits it: the low 16 bits, 0xEAA9, go into bytes 0
    // and 1 and the remaining 2 into byte 2.
    CScannerManager::SetCtrlID(191145);
    Model m("CSentrelD110");
    SCANPARAMETER_VER200 ap = Model::Letter(250, 2, 8, 4);
    ap.JobPages = 3;
    ap.Contrast = -20;
    ap.Brightness = 0;
    ap.DitherIndex = 2;
    ap.Highlight = 250;
    ap.Shadow = 5;
    ap.SpeedMode = 2;
    ap.ColorFilter = 3;
    ap.Invert = 1;
    ap.Threshold = 99;
    // The window carries only the excess over the page length, so 3330 against 3300 arrives as 30
    // in bytes 60 and 61.
    ap.DetectFeedLength = kLetterLength + 30;
    ap.ThinPaperMode = 1;
    ap.ShowSelectionsLCD = 0x1234;
    ap.UltrasonicSensitivity = 7;
    ap.ExtParam0 = 0x2u << 6 | 1u << 4 | 1u << 3 | 1u << 16 | 5u | 1u << 10 | 1u << 11 | 1u << 17;
    ap.CtrlMode = 4;
    m.Transform(ap);
    const std::vector<uint8_t> w = m.Window();
    EXPECT_EQ(Be(w, 0, 2), 0xEAA9u);
    EXPECT_EQ(w[2], 2);
    EXPECT_EQ(Be(w, 3, 2), 96u);
    EXPECT_EQ(Be(w, 5, 2), 300u);
    EXPECT_EQ(Be(w, 15, 4), kLetterWidth);
    EXPECT_EQ(Be(w, 19, 4), kLetterLength);
    // From here the window describes the device's scan and not the caller's request: 300 dpi
    // instead of 250, and 3312 padded lines. The width and length before it stay in the caller's
    // 1/300 inch.
    EXPECT_EQ(Be(w, 23, 2), 300u);
    EXPECT_EQ(Be(w, 25, 2), 300u);
    EXPECT_EQ(Be(w, 27, 4), 2550u);
    EXPECT_EQ(Be(w, 31, 4), 3312u);
    EXPECT_EQ(Be(w, 35, 4), 2550u);
    EXPECT_EQ(Be(w, 39, 4), 0x010u);  // gray at 8 bits
    EXPECT_EQ(Be(w, 43, 2), 4u);
    EXPECT_EQ(w[45], 3);    // JPEG
    EXPECT_EQ(w[46], 4);    // JPEG gray
    EXPECT_EQ(w[47], 0x84);
    // Signed settings are sent around a middle of 128: -20 becomes 128 - 20 = 108 and 0 becomes
    // 128.
    EXPECT_EQ(w[50], 108);  // contrast -20
    EXPECT_EQ(w[51], 128);  // brightness 0
    EXPECT_EQ(w[52], 2);
    EXPECT_EQ(w[53], 250);
    EXPECT_EQ(w[54], 5);
    // Three settings share this byte: speed 2 from bit 5, colour filter 3 from bit 1 and invert in
    // bit 0, so 64 + 6 + 1 = 71.
    EXPECT_EQ(w[55], 2 << 5 | 3 << 1 | 1);
    EXPECT_EQ(w[56], 99);
    EXPECT_EQ(Be(w, 57, 2), 2u);  // three pages of duplex are two sheets
    EXPECT_EQ(w[59], 1);
    EXPECT_EQ(Be(w, 60, 2), 30u);
    EXPECT_EQ(w[62], 0xE0 | 0x0C | 0x10 | 0x02 | 0x01);
    EXPECT_EQ(w[63], 0xA0 | 0x10 | 0x04);
    EXPECT_EQ(w[64], 0x80 | 0x08);
    EXPECT_EQ(w[65], 1 << 5);
    EXPECT_EQ(Be(w, 66, 2), 0x1234u);
    EXPECT_EQ(w[68], 7);
    EXPECT_EQ(w[70], 0);
    // The tail has to be written as zeros, because Window filled it with 0xEE.
    for (size_t i = 71; i < 96; ++i) EXPECT_EQ(w[i], 0) << i;
    // The control id is static and outlives the model, so it is put back for the tests that
    // follow.
    CScannerManager::SetCtrlID(0);
}

TEST(Models, WindowImageTypesAndCompressionKinds) {
    struct Row {
        uint32_t mode;
        uint8_t bits;
        uint16_t ctrl;
        uint32_t type;
        uint8_t kind, form;
    };
    // The low 24 bits of the mode together with the bit depth choose the image type; the top byte
    // chooses the compression kind and form. So 0x7000001 has the halftone type 0x002 of mode 1
    // with kind 5 and form 0.
    const Row rows[] = {
        {0, 1, 0, 0x001, 0, 0},         {3, 1, 0, 0x001, 0, 0},         {1, 1, 0, 0x002, 0, 0},
        {5, 1, 0, 0x004, 0, 0},         {2, 4, 0, 0x008, 0, 0},         {2, 16, 0, 0x020, 0, 0},
        {4, 8, 0, 0x040, 0, 0},         {4, 48, 0, 0x200, 0, 0},        {6, 8, 0, 0x400, 0, 0},
        {7, 8, 0, 0x800, 0, 0},         {0x1000004, 16, 0, 0, 1, 1},    {0x2000004, 12, 2, 0, 2, 2},
        {0x5000004, 24, 2, 0x080, 4, 3}, {0x7000001, 1, 0, 0x002, 5, 0}, {0xB000001, 1, 0, 0x002, 7, 1},
        {0xC000002, 1, 0, 0, 7, 2},     {0xD000000, 1, 2, 0x001, 10, 0},
    };
    for (const Row& r : rows) {
        SCANPARAMETER_UNION u = {};
        u.v200 = Model::Letter(300, r.mode, r.bits);
        u.v200.CtrlMode = r.ctrl;
        u.v200.Compression = 0x1234;
        std::vector<uint8_t> w(kWindowSize);
        // The static form takes the parameter directly, so modes can be tried that no model would
        // derive, and no item is needed.
        CScanner::GetWindowDescriptor(nullptr, w.data(), &u);
        EXPECT_EQ(Be(w, 39, 4), r.type) << std::hex << r.mode;
        EXPECT_EQ(w[45], r.kind) << std::hex << r.mode;
        EXPECT_EQ(w[46], r.form) << std::hex << r.mode;
        const uint32_t top = r.mode >> 24;
        // Only the low byte of Compression fits, 0x34 of 0x1234, and only top bytes 3 to 6 carry
        // it. Among these rows that is 0x5000004; the others must leave the byte at 0.
        EXPECT_EQ(w[47], top >= 3 && top <= 6 ? 0x34 : 0) << std::hex << r.mode;
        // Of the rows, only the one with mode 3 sets this byte. Its image type is the same 0x001
        // as that of mode 0, so the byte is what tells the two apart.
        EXPECT_EQ(w[70], (r.mode & 0xFFFFFF) == 3 ? 1 : 0);
    }
}

TEST(Models, TransferSize) {
    Model m("CSentrelD110", WithoutJpeg());
    /* 8-bit gray on the flatbed: base x 8 / 24. */
    m.Transform(Model::Letter(300, 2, 8, 0));
    // 262144 x 8 / 24 is 87381 in whole numbers.
    EXPECT_EQ(m.scanner->GetTransferSize(), 0x40000u * 8 / 24);
    /* On the feeder in continuous mode: the base, at most one inch of
     * lines. */
    SCANPARAMETER_VER200 ap = Model::Letter(300, 2, 8, 1);
    ap.CtrlMode = 4;
    m.Transform(ap);
    // One inch is 300 lines of 2550 bytes, 765000, which is more than the base of 262144, so the
    // base holds.
    EXPECT_EQ(m.scanner->GetTransferSize(), 0x40000u);
    ap.PixelNum = 100;
    ap.BytesPerLine = 100;
    ap.Width = 100;
    m.Transform(ap);
    // With lines of 100 bytes an inch is only 30000 bytes, now below the base, so the inch
    // decides.
    EXPECT_EQ(m.scanner->GetTransferSize(), 100u * 300);
    /* Compressed transfers: the base, or 0x80000 at 1200 dpi. */
    Model j("CRm120_DPI200with300X200");
    j.Transform(Model::Letter(300, 4, 24));
    EXPECT_EQ(j.scanner->GetTransferSize(), 0x40000u);
    j.Transform(Model::Letter(1200, 4, 24));
    EXPECT_EQ(j.scanner->GetTransferSize(), 0x80000u);
}

TEST(Models, LineBoundaryNeverZero) {
    vexo_emu::gen2::Profile p = WithoutJpeg();
    // A boundary of 0 in the record counts as 1, which leaves the line count as asked and keeps
    // rounding defined.
    p.inquiry[113] = 0;
    Model m("CRm160", p);
    m.Transform(Model::Letter(300, 2, 8));
    EXPECT_EQ(m.scanner->GetLineBoundary(), 1u);
    // The caller asks for a JPEG mode itself here, and the JPEG boundary of 16 replaces the one
    // from the record.
    m.Transform(Model::Letter(300, 0x6000002, 8));
    EXPECT_EQ(m.scanner->GetLineBoundary(), 16u);
}

TEST(Models, InquiryAndNvmRecordsAreBounded) {
    Model m("CSentrelD110");
    vexo_emu::gen2::Profile p = vexo_emu::gen2::SentrelD110();
    /* A length field above the record's size keeps 1157 bytes. */
    std::vector<uint8_t> big(4096, 0x5A);
    std::memcpy(big.data(), p.inquiry.data(), p.inquiry.size());
    // Bytes 3 and 4 hold the length, high byte first: 0x0FFF is 4095, far more than the record can
    // keep. The copy has to stop at the record's own size.
    big[3] = 0x0F;
    big[4] = 0xFF;
    ASSERT_TRUE(m.scanner->SetInquiryData(big.data(), big.data() + 2000));
    std::vector<uint8_t> kept(kInquirySize);
    m.scanner->GetInquiryData(kept.data());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), big.begin()));
    /* Another version is refused; the record stays. */
    big[2] = 3;
    EXPECT_FALSE(m.scanner->SetInquiryData(big.data(), big.data()));
    /* A shorter record replaces the whole one: nothing of the earlier record
     * stays past its length. */
    std::vector<uint8_t> full(kInquirySize, 0x5A), shorter(200, 0x33);
    full[2] = shorter[2] = 2;
    full[3] = uint8_t(kInquirySize >> 8);
    full[4] = uint8_t(kInquirySize);
    shorter[3] = 0;
    shorter[4] = 200;
    ASSERT_TRUE(m.scanner->SetInquiryData(full.data(), full.data()));
    ASSERT_TRUE(m.scanner->SetInquiryData(shorter.data(), full.data()));
    m.scanner->GetInquiryData(kept.data());
    EXPECT_EQ(kept[199], 0x33);
    EXPECT_EQ(kept[200], 0);
    EXPECT_EQ(kept[kInquirySize - 1], 0);
    /* NVM version 250 is kept as version 2, at most 261 bytes. */
    std::vector<uint8_t> nvm(600, 7);
    EXPECT_TRUE(m.scanner->SetNVMData(nvm.data(), 250, 600));
    EXPECT_EQ(m.scanner->GetNVMVersion(), 2);
    // A refused version does more than fail: the version reads 0 afterwards and not the 2 from the
    // call before.
    EXPECT_FALSE(m.scanner->SetNVMData(nvm.data(), 99, 600));
    EXPECT_EQ(m.scanner->GetNVMVersion(), 0);
}

TEST(Models, ZskClearsTheJpegCapabilities) {
    // The default profile is used, not WithoutJpeg, so it is the class that has to take the two
    // JPEG bits out of the record.
    Model m("CZsk");
    std::vector<uint8_t> q(kInquirySize);
    m.scanner->GetInquiryData(q.data());
    EXPECT_EQ(q[51] & 0x01, 0);
    EXPECT_EQ(q[52] & 0x10, 0);
    EXPECT_EQ(q[53], 0x97);
}

TEST(Models, HardwareProcessingRecordsBySide) {
    Model m("CSentrelD110");
    HWIMAGEPROCPARAMETER_UNION a = {}, b = {}, out = {};
    a.v200.Version = 200;
    // Size serves only as a tag here, to tell which of the two records comes back.
    a.v200.Size = 1;
    b.v200.Version = 200;
    b.v200.Size = 2;
    // Setting side 0 also fills the second side, so one call is enough when both sides are alike.
    m.scanner->SetAPHWImageProcParm(&a, 0);
    m.scanner->GetAPHWImageProcParm(&out, 1);
    EXPECT_EQ(out.v200.Size, 1);
    // Selector 2 writes the second side alone, which is read back as index 1; the first side keeps
    // record a. A caller who wants different sides must therefore set 0 first and 2 after it.
    m.scanner->SetAPHWImageProcParm(&b, 2);
    m.scanner->GetAPHWImageProcParm(&out, 0);
    EXPECT_EQ(out.v200.Size, 1);
    m.scanner->GetAPHWImageProcParm(&out, 1);
    EXPECT_EQ(out.v200.Size, 2);
}

TEST(Models, ColourDropGammaOfGray) {
    Model m("CRm160_TalvioColorDrop");
    SCANPARAMETER_UNION p = {};
    p.v200 = Model::Letter(300, 2, 8);
    p.v200.ColorFilter = 2;
    uint8_t table[256];
    // A falling table tells a moved index from a scaled value. Entry 110 takes the old entry 110 x
    // 255 / 220 = 127, whose value is 128; from 220 on each entry takes the last one, 0.
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
    uint8_t original[256];
    std::memcpy(original, table, sizeof table);
    m.scanner->AdjustSendingGammaTable(table, 0, 256, &p);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i], original[std::min(255, i * 255 / 220)]) << i;
    /* Of a 512-byte table the even bytes are shaped; filter 1 leaves it. */
    uint8_t wide[512];
    // Every value stands twice, so the even and odd bytes start equal and any difference
    // afterwards comes from the shaping: at 110 the even byte becomes 127 and the odd one stays
    // 110.
    for (int i = 0; i < 512; ++i) wide[i] = uint8_t(i / 2);
    m.scanner->AdjustSendingGammaTable(wide, 0, 512, &p);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(wide[2 * i], std::min(255, i * 255 / 220)) << i;
        EXPECT_EQ(wide[2 * i + 1], i) << i;
    }
    p.v200.ColorFilter = 1;
    std::memcpy(table, original, sizeof table);
    m.scanner->AdjustSendingGammaTable(table, 0, 256, &p);
    EXPECT_EQ(std::memcmp(table, original, sizeof table), 0);
    /* Another size is not written back. */
    p.v200.ColorFilter = 2;
    uint8_t odd[300];
    std::memset(odd, 9, sizeof odd);
    // Filter 2 would shape a table of 256 or 512 bytes; at 300 the buffer must come back as it
    // was.
    m.scanner->AdjustSendingGammaTable(odd, 0, 300, &p);
    for (uint8_t v : odd) EXPECT_EQ(v, 9);
}

TEST(Models, SpecialGammaClosedForm) {
    uint8_t src[256], dst[256];
    for (int i = 0; i < 256; ++i) src[i] = uint8_t(i);
    /* Brightness 30, highlight 160: lo = 0, hi = 95, D = 160. */
    MakeSpecialGamma(src, dst, 1.0, 30, 0, 160, 0);
    for (int i = 0; i < 256; ++i) {
        // Traced for 80: 80 x 255 / 160 is 127, plus 30 gives 157. The sum is capped, which
        // happens from 142 on, where 226 + 30 would be 256.
        int t = i >= 160 ? 255 : i * 255 / 160;
        t = std::min(255, t + 30);
        EXPECT_EQ(dst[i], t) << i;
    }
    /* Gamma 2 on the identity: sqrt in single then double precision. */
    MakeSpecialGamma(src, dst, 2.0, 0, 0, 255, 0);
    for (int i = 0; i < 256; ++i) {
        const float ratio = float(i) / 255.0f;
        const int t = int(255.0f * float(std::pow(double(ratio), 0.5)) + 0.5);
        // For 64 the root gives 127.75, rounded to 128. A difference of 1 is allowed because
        // mixing single and double precision can tip a value across the rounding edge.
        EXPECT_NEAR(dst[i], t, 1) << i;
    }
    /* The odd bytes of a 512-byte table for CTz110i, gray filter 1. */
    Model tz("CTz110i");
    SCANPARAMETER_UNION p = {};
    p.v200 = Model::Letter(300, 2, 8);
    p.v200.ColorFilter = 1;
    uint8_t wide[512];
    for (int i = 0; i < 512; ++i) wide[i] = uint8_t(i / 2);
    // This class shapes the odd bytes and leaves the even ones, the reverse of the colour-drop
    // class above. The expected curve is built by calling MakeSpecialGamma directly on the
    // identity.
    tz.scanner->AdjustSendingGammaTable(wide, 0, 512, &p);
    uint8_t odd[256], expect[256];
    for (int i = 0; i < 256; ++i) odd[i] = uint8_t(i);
    MakeSpecialGamma(odd, expect, 1.0, 31, 0, 105, 0);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(wide[2 * i], i);
        EXPECT_EQ(wide[2 * i + 1], expect[i]);
    }
    uint8_t small[256];
    std::memset(small, 4, sizeof small);
    // A table of 256 bytes has no interleaved half to shape, so this class leaves it alone.
    tz.scanner->AdjustSendingGammaTable(small, 0, 256, &p);
    for (uint8_t v : small) EXPECT_EQ(v, 4);
}

TEST(Models, APixelBoundaryOfZeroAlignsNothing) {
    vexo_emu::gen2::Profile p = WithoutJpeg();
    // These bytes hold the pixel boundaries, the gray one at 71 among them. Zero has to mean no
    // alignment, since rounding to a multiple of 0 would divide by zero.
    for (size_t at = 70; at <= 75; ++at) p.inquiry[at] = 0;
    for (const char* name : {"CSentrelD110", "CRm160", "CRm110S", "CRm130UV"}) {
        Model m(name, p);
        SCANPARAMETER_VER200 ap = Model::Letter(250, 2, 8);
        ap.PixelNum = 2123;
        ap.BytesPerLine = 2123;
        const SCANPARAMETER_VER200 d = m.Transform(ap);
        EXPECT_GT(d.PixelNum, 0u) << name;
        // The lists are fetched for the page and for the background, whose width is aligned as
        // well. Their contents are not compared; it is enough that the calls return.
        m.Stages(0);
        m.Stages(2);
    }
}
