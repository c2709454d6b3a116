/* The frame of the model family's tests: a cleared inquiry answer and gamma
 * store, a model object made current, requests built from a few numbers,
 * and the stage ids of its chains. */
#ifndef OVRLLD_TESTS_MODELFIXTURE_H
#define OVRLLD_TESTS_MODELFIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CScanner.h"
#include "InquiryData.h"
#include "ModelCatalogue.h"
#include "OvrDriverState.h"
#include "SideCropModels.h"
#include "TempDir.h"

namespace ovrlld_test {

using namespace ovrlld;

/* A request of the window Width x Length (1/300 inch) with the pixel and
 * line counts that the resolution gives. */
inline SCANPARAMETER Request(uint8_t mode, uint8_t bits, uint16_t xres, uint16_t yres = 0, uint16_t width = 2550,
                             uint16_t length = 3300, uint8_t method = 0) {
    SCANPARAMETER p;
    // Fields without an argument, such as Left, ColorFilter and HTPatternNo, start at 0, and a
    // test sets them afterwards.
    std::memset(&p, 0, sizeof p);
    // A yres of 0 stands for the same resolution both ways.
    if (!yres) yres = xres;
    p.ScanMode = mode;
    p.BitsPerPixel = bits;
    p.XRes = xres;
    p.YRes = yres;
    p.Width = width;
    p.Length = length;
    // Whole-number division drops the rest: 2551 at 75 dpi gives 637. The result is cut to 16
    // bits, so the count must stay below 65536.
    p.PixelNum = uint16_t(uint32_t(width) * xres / 300);
    p.LineNum = uint16_t(uint32_t(length) * yres / 300);
    p.ScanMethod = method;
    return p;
}

// Touches the length side alone; PixelNum and Width keep their values.
inline void OpenLength(SCANPARAMETER& p) { p.LineNum = p.HiWordLineNum = p.Length = p.HiWordLength = 0xFFFF; }

// The driver state under test is global. A test sets inquiry bytes and configuration first, then
// calls Make, sets NVM data if it needs any, and calls Prepare.
class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&InquiryData, 0, sizeof InquiryData);
        std::memset(&gSaveScanParameter, 0, sizeof gSaveScanParameter);
        for (auto& table : bGammaTable)
            for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
        // These types are statics of each design and outlive the model objects, so a value left by
        // one test would reach the next.
        for (CSideCropModel::Design d : {CSideCropModel::Design::Kt130, CSideCropModel::Design::Tz140,
                                         CSideCropModel::Design::Quell, CSideCropModel::Design::Kt200,
                                         CSideCropModel::Design::Kt210})
            CSideCropModel::TypesOf(d) = ColourTransferTypes{};
        setenv("VEXO_SYSROOT", root_.path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", root_.path().c_str(), 1);
    }
    void TearDown() override {
        // The fixture's members, model_ among them, are destroyed after this, so the global must
        // not keep pointing at the model.
        pScanner = nullptr;
        unsetenv("VEXO_SYSROOT");
    }

    static void Inq(size_t n, uint8_t v) { reinterpret_cast<uint8_t*>(&InquiryData)[n] = v; }
    static void InqWord(size_t n, uint16_t v) {
        // High byte first: 300 is stored as 0x01 at n and 0x2C at n + 1.
        Inq(n, uint8_t(v >> 8));
        Inq(n + 1, uint8_t(v));
    }
    /* Alignments 54 to 59 all `a`. */
    static void Alignments(uint8_t a) {
        for (size_t n = 54; n <= 59; ++n) Inq(n, a);
    }
    /* The debug configuration's lines. */
    void Config(const std::string& text) {
        const std::string folder = root_.path() + "/tmp/DrvLog";
        vexo_test::RunCommand("mkdir -p '" + folder + "'");
        vexo_test::WriteFile(folder + "/Debug.conf", text);
    }

    CScanner& Make(ModelId id) {
        // Destroys the previous model, so references taken from an earlier Make or Prepare end
        // here.
        model_.reset(CreateModel(id));
        pScanner = model_.get();
        return *model_;
    }
    CScanner& Prepare(ModelId id, const SCANPARAMETER& request) {
        Make(id);
        return Prepare(request);
    }
    CScanner& Prepare(const SCANPARAMETER& request) {
        // The request goes to the global as well as to the model. Make must have run before, or
        // model_ is null.
        gSaveScanParameter = request;
        model_->SetScanParameter(&request);
        return *model_;
    }
    const SCANPARAMETER& New() const { return model_->m_NewScanParameter; }

    /* The stage ids of chain `index` (0 front, 1 rear, 2 and 3 background). */
    std::vector<uint32_t> Stages(uint32_t index) const {
        // Starting from zero and null, a chain that is not filled in reads as empty.
        uint32_t count = 0;
        CImageProcess_InitializeParameter* list = nullptr;
        model_->GetImageProcessVariable(index, &count, &list);
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < count; ++i) ids.push_back(list[i].dwStageId);
        return ids;
    }
    template <class Record>
    const Record& StageRecord(uint32_t index, uint32_t stage) const {
        uint32_t count = 0;
        CImageProcess_InitializeParameter* list = nullptr;
        model_->GetImageProcessVariable(index, &count, &list);
        // This reports but does not stop, so the caller must name a stage that exists, and its
        // true record type, since the cast is unchecked.
        EXPECT_LT(stage, count);
        return *static_cast<const Record*>(list[stage].pParameter);
    }

    std::unique_ptr<CScanner> model_;

private:
    vexo_test::TempDir root_;
};

}  // namespace ovrlld_test

#endif
