/* The model classes of the earlier build: its fourteen classes without the
 * later build's first group and resolution variants, CMj110's resolutions
 * (those of CRm120), CRm110's cut, which a scaled line leaves alone, an
 * open line count, which no padding line turns into 0, and the debug folder,
 * which a job start leaves alone. */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "CScanner.h"
#include "CScannerManagerScannerItem.h"
#include "Gen2Profile.h"
#include "TempDir.h"
#include "dbg.h"
#include "models/ModelClasses.h"

using namespace ovrdrv;

namespace {

/* A model of a class on the emulated Rm120's inquiry record without JPEG
 * transfer, in a folder of its own (no debug settings of the machine);
 * optionally with a line boundary for 8-bit gray. */
struct Model {
    explicit Model(const char* name, uint8_t grayLineBoundary = 0) {
        setenv("VEXO_SYSROOT", dir.path().c_str(), 1);
        setenv("HOME", dir.path().c_str(), 1);
        CreateScannerFunction create = FindModelFactory(name);
        if (!create) throw std::runtime_error(std::string("no model ") + name);
        scanner = create();
        vexo_emu::gen2::Profile p = vexo_emu::gen2::Rm120Dpi200();
        p.inquiry[52] = uint8_t(p.inquiry[52] & ~0x10);
        p.inquiry[51] = uint8_t(p.inquiry[51] & ~0x01);
        p.inquiry[71] = 8;  // gray pixel boundary
        if (grayLineBoundary) p.inquiry[113] = grayLineBoundary;
        scanner->SetInquiryData(p.inquiry.data());
        std::memset(&item, 0, sizeof item);
        item.pScanner = scanner;
    }
    ~Model() { delete scanner; }

    /* An 8-bit gray feeder page 2549/300 inch wide and 11 inch long at a
     * resolution (by default with the lines of that length). */
    SCANPARAMETER_VER200 Transform(uint16_t dpi, uint16_t method = 1, uint32_t lines = 0) {
        SCANPARAMETER_UNION u = {};
        SCANPARAMETER_VER200& p = u.v200;
        p.Version = 200;
        p.Size = sizeof p;
        p.BaseRes = 300;
        p.Width = 2549;
        p.Length = 3300;
        p.XRes = p.YRes = dpi;
        p.PixelNum = p.BytesPerLine = dpi * 2549u / 300;
        p.LineNum = lines ? lines : dpi * 11u;
        p.ScanMode = 2;
        p.BitsPerPixel = 8;
        p.ScanMethod = method;
        p.JobPages = 1;
        scanner->SetAPScanParameter(&u);
        scanner->TransformScanParameter(&item);
        SCANPARAMETER_UNION out = {};
        scanner->GetNewScanParameter(&out);
        return out.v200;
    }

    vexo_test::TempDir dir;
    CScanner* scanner = nullptr;
    CScannerManagerScannerItem item;
};

}  // namespace

TEST(EarlierModels, TheBuildHasItsFourteenClassesOnly) {
    const char* built[] = {"CRm120", "CRm120_DPI200with300X200", "CRm170GF", "CZfr", "CRm150Xol",
                           "CTz110i", "CTz260", "CSentrelD110", "CMj110", "CRm110",
                           "CRm130UV", "CKt110CK", "CRm110S", "CZsk"};
    for (const char* name : built) EXPECT_NE(FindModelFactory(name), nullptr) << name;
    const char* later[] = {"CRm160", "CQwn110", "CYv110", "CRm160_TalvioColorDrop",
                           "CKt170H_OneStackOfPaperPerJob", "CSentrelD110_DPI300with200X200",
                           "CRm120_DPI300with300X200", "CRm170GF_DPI200with300X300"};
    for (const char* name : later) EXPECT_EQ(FindModelFactory(name), nullptr) << name;
}

TEST(EarlierModels, Mj110KeepsTheResolutionsOfRm120) {
    /* Asked, then scanned (the later build's CMj110 keeps 300, 600 and
     * 1200 dpi only). */
    const struct {
        uint16_t asked, scanned;
    } rows[] = {{150, 200}, {200, 200}, {250, 300}, {300, 300}, {400, 600}, {1200, 600}};
    for (const auto& r : rows) {
        Model m("CMj110");
        const SCANPARAMETER_VER200 d = m.Transform(r.asked);
        EXPECT_EQ(d.XRes, r.scanned) << r.asked;
        EXPECT_EQ(d.YRes, r.scanned) << r.asked;
    }
}

TEST(EarlierModels, Rm110CutsOnlyTheSurplusOfAnUnscaledLine) {
    {
        /* 250 dpi is scanned at 300: 2549 pixels aligned to 2552 and scaled,
         * nothing cut (the later build cuts the 3 on the feeder's side). */
        Model m("CRm110");
        const SCANPARAMETER_VER200 d = m.Transform(250);
        EXPECT_EQ(d.XRes, 300);
        EXPECT_EQ(d.PixelNum, 2552u);
        EXPECT_EQ(m.scanner->leftCut(), 0u);
        EXPECT_EQ(m.scanner->rightCut(), 0u);
    }
    {
        /* 300 dpi is kept: the 3 surplus pixels are cut on the left on the
         * feeder and on the right on the flatbed. */
        Model m("CRm110");
        m.Transform(300);
        EXPECT_EQ(m.scanner->leftCut(), 3u);
        EXPECT_EQ(m.scanner->rightCut(), 0u);
        m.Transform(300, 0);
        EXPECT_EQ(m.scanner->leftCut(), 0u);
        EXPECT_EQ(m.scanner->rightCut(), 3u);
    }
}

TEST(EarlierModels, AnOpenLineCountIsNotPaddedToTheLineBoundary) {
    /* CRm110S keeps 300 dpi and the pixel count, so the device takes the
     * caller's line count: an open one, with a known length, stays open (a
     * padding line would wrap it to 0 in 32 bits); a known one is padded. */
    Model m("CRm110S", 16);
    const SCANPARAMETER_VER200 open = m.Transform(300, 1, 0xFFFFFFFF);
    EXPECT_EQ(open.LineNum, 0xFFFFFFFFu);
    EXPECT_EQ(open.Length, 3300u);
    EXPECT_EQ(m.Transform(300, 1, 3301).LineNum, 3312u);
}

TEST(EarlierModels, AJobStartLeavesTheDebugFolderOfTheDriverStart) {
    /* The full kind reads its debug switch at every job start; the folder
     * the driver start chose for the log stays as it is. */
    char saved[sizeof ovrshared::szSavePath];
    std::memcpy(saved, ovrshared::szSavePath, sizeof saved);
    std::snprintf(ovrshared::szSavePath, sizeof ovrshared::szSavePath, "%s", "/var/log/scan/");
    Model m("CRm120");
    m.Transform(300);
    EXPECT_STREQ(ovrshared::szSavePath, "/var/log/scan/");
    std::memcpy(ovrshared::szSavePath, saved, sizeof saved);
}
