/* The option table and its dependent-option rules, through Debian's dll. */
#include <gtest/gtest.h>

#include <cstring>

#include "SaneEnv.h"
#include "SaneFrontEnd.h"

using namespace vexo_test;

namespace {

const char kNet[] = "vexo_adv:netscan:2E4B:2C73";

bool Settable(const SANE_Option_Descriptor* d) { return d && (d->cap & SANE_CAP_SOFT_SELECT); }
bool Active(const SANE_Option_Descriptor* d) { return d && !(d->cap & SANE_CAP_INACTIVE); }

std::vector<std::string> List(const SANE_Option_Descriptor* d) {
    std::vector<std::string> v;
    for (int i = 0; d && d->constraint.string_list[i]; ++i) v.push_back(d->constraint.string_list[i]);
    return v;
}

class SaneOptions : public ::testing::Test {
protected:
    void SetUp() override {
        env.Apply();
        fe = std::make_unique<SaneFrontEnd>();
        ASSERT_EQ(fe->Open(kNet), SANE_STATUS_GOOD);
    }
    SaneEnv env;
    std::unique_ptr<SaneFrontEnd> fe;
};

TEST_F(SaneOptions, DeviceDependentListsRangesAndValues) {
    EXPECT_EQ(fe->GetWord(""), -12345); /* option 0 has no name to look up */
    SANE_Word count = 0;
    sane_control_option(fe->handle(), 0, SANE_ACTION_GET_VALUE, &count, nullptr);
    EXPECT_EQ(count, 134);
    EXPECT_EQ(List(fe->Descriptor("source")),
              (std::vector<std::string>{"ADF Duplex", "ADF Front", "ADF Back", "Merge Two Sides"}));
    EXPECT_EQ(fe->GetString("source"), "ADF Duplex");
    const SANE_Range* dpi = fe->Descriptor("resolution")->constraint.range;
    EXPECT_EQ(dpi->min, 75);
    EXPECT_EQ(dpi->max, 1200);
    EXPECT_EQ(List(fe->Descriptor("binarization")),
              (std::vector<std::string>{"Dynamic Threshold", "Fixed Processing", "Halftone 1", "Halftone 2",
                                        "Diffusion"}));
    EXPECT_EQ(List(fe->Descriptor("color-match-type")),
              (std::vector<std::string>{"None", "Document", "Photo", "Mix"}));
    EXPECT_EQ(fe->GetString("get-born-date"), "2021/03/09");
    EXPECT_EQ(fe->GetString("scanner-model-name"), "StubModel");
    EXPECT_EQ(fe->GetWord("padscan-count"), 1200);
    EXPECT_EQ(fe->GetWord("br-x"), (SANE_Word)(600 * 25.4 / 300 * 65536));
    EXPECT_EQ(List(fe->Descriptor("ultrasonic")), (std::vector<std::string>{"Disable", "Enable"}));
    EXPECT_EQ(fe->GetString("powersaving"), "Enable");
    EXPECT_EQ(fe->GetWord("powersaving-time"), 15);
    EXPECT_EQ(fe->Descriptor("poweroff-time")->constraint.range->min, 15);
    for (const char* g : {"gamma-table", "red-gamma-table", "green-gamma-table", "blue-gamma-table"})
        EXPECT_TRUE(Active(fe->Descriptor(g))) << g;
}

/* Every option read, and every settable one set back to its value, as a front end's walker does. */
TEST_F(SaneOptions, WalkerGetsAndSetsEveryOption) {
    for (int i = 0; i < 134; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(fe->handle(), i);
        ASSERT_NE(d, nullptr) << i;
        if (d->type == SANE_TYPE_GROUP || d->type == SANE_TYPE_BUTTON) continue;
        std::vector<char> buf(d->size > 0 ? d->size : 4);
        SANE_Status st = sane_control_option(fe->handle(), i, SANE_ACTION_GET_VALUE, buf.data(), nullptr);
        if (!Active(d)) {
            EXPECT_EQ(st, SANE_STATUS_INVAL) << d->name;
            continue;
        }
        ASSERT_EQ(st, SANE_STATUS_GOOD) << d->name;
        if (!Settable(d)) continue;
        SANE_Int info = 0;
        EXPECT_EQ(sane_control_option(fe->handle(), i, SANE_ACTION_SET_VALUE, buf.data(), &info), SANE_STATUS_GOOD)
            << d->name;
    }
    EXPECT_EQ(sane_get_option_descriptor(fe->handle(), 134), nullptr);
    EXPECT_EQ(sane_control_option(fe->handle(), 134, SANE_ACTION_GET_VALUE, nullptr, nullptr), SANE_STATUS_INVAL);
}

TEST_F(SaneOptions, ModeRulesAndReloadFlags) {
    SANE_Int info = 0;
    ASSERT_EQ(fe->Set("mode", "Lineart", &info), SANE_STATUS_GOOD);
    EXPECT_EQ(info & (SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS),
              SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS);
    EXPECT_FALSE(Settable(fe->Descriptor("brightness")));
    EXPECT_FALSE(Settable(fe->Descriptor("color-match-type")));
    EXPECT_FALSE(Active(fe->Descriptor("gamma-table")));
    EXPECT_FALSE(Active(fe->Descriptor("red-gamma-table")));
    EXPECT_TRUE(Settable(fe->Descriptor("despeckle")));
    EXPECT_TRUE(Settable(fe->Descriptor("form-line-removal")));
    EXPECT_EQ(fe->SetWord("brightness", 10 << 16), SANE_STATUS_INVAL);
    ASSERT_EQ(fe->Set("binarization", "Fixed Processing", &info), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->GetWord("binarization-value"), 128);
    EXPECT_STREQ(fe->Descriptor("binarization-value")->title, "Threshold");
    ASSERT_EQ(fe->SetWord("despeckle", SANE_TRUE), SANE_STATUS_GOOD);
    ASSERT_EQ(fe->SetWord("despeckle-ratio", 2), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->Descriptor("despeckle-dotsnumber")->constraint.range->max, 24);

    ASSERT_EQ(fe->Set("mode", "Color"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe->Set("multistream-list", "Color + BW"), SANE_STATUS_GOOD);
    EXPECT_TRUE(Settable(fe->Descriptor("despeckle")));
    EXPECT_TRUE(Settable(fe->Descriptor("binarization")));
    ASSERT_EQ(fe->Set("mode", "Gray"), SANE_STATUS_GOOD);
    EXPECT_EQ(List(fe->Descriptor("multistream-list")), (std::vector<std::string>{"No Multi-Stream", "Gray + BW"}));
    ASSERT_EQ(fe->Set("color-dropout", "Custom"), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->GetWord("adv-color-dropout"), SANE_TRUE);
    EXPECT_FALSE(Settable(fe->Descriptor("adv-color-dropout")));
    EXPECT_TRUE(Settable(fe->Descriptor("color-dropout-custom-color-red")));
    EXPECT_FALSE(Settable(fe->Descriptor("gray_doc_type")));
}

TEST_F(SaneOptions, SourceAndCropRules) {
    ASSERT_EQ(fe->Set("source", "Merge Two Sides"), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->GetWord("autocropdeskew"), SANE_TRUE);
    EXPECT_FALSE(Settable(fe->Descriptor("autocropdeskew")));
    EXPECT_TRUE(Active(fe->Descriptor("merge-two-sides-mode")));
    ASSERT_EQ(fe->Set("source", "ADF Front"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe->SetWord("autocropdeskew", SANE_FALSE), SANE_STATUS_GOOD);
    EXPECT_FALSE(Active(fe->Descriptor("crop-adjust-top")));
    EXPECT_TRUE(Settable(fe->Descriptor("center-alignment")));
    EXPECT_TRUE(Settable(fe->Descriptor("additional-length-detection")));
    ASSERT_EQ(fe->SetWord("autocropdeskew", SANE_TRUE), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->GetWord("flatbed-multi-crop"), SANE_FALSE);
    EXPECT_FALSE(Settable(fe->Descriptor("flatbed-multi-crop")));
    SANE_Int info = 0;
    ASSERT_EQ(fe->Set("ultrasonic", "Enable", &info), SANE_STATUS_GOOD);
    EXPECT_TRUE(info & SANE_INFO_RELOAD_OPTIONS);
    EXPECT_TRUE(Settable(fe->Descriptor("stop-scanning-after-multifeed")));
    ASSERT_EQ(fe->SetWord("stop-scanning-after-multifeed", SANE_TRUE), SANE_STATUS_GOOD);
    ASSERT_EQ(fe->Set("stop-scanning-after-multifeed-mode", "Ask"), SANE_STATUS_GOOD);
    EXPECT_TRUE(Active(fe->Descriptor("stop-scanning-after-multifeed-ask-mode-status")));
    ASSERT_EQ(fe->Set("ultrasonic", "Disable"), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->GetWord("stop-scanning-after-multifeed"), SANE_FALSE);
    EXPECT_FALSE(Active(fe->Descriptor("stop-scanning-after-multifeed-ask-mode-status")));
    info = 0;
    ASSERT_EQ(fe->Set("cachemode", "Memory Size", &info), SANE_STATUS_GOOD);
    EXPECT_EQ(info, 0);
    ASSERT_EQ(fe->Set("cachemode", "Page Number"), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->GetWord("cachemode-value"), 3);
    EXPECT_FALSE(Active(fe->Descriptor("cachemode-use-default")));
}

TEST_F(SaneOptions, DeviceActionsReachTheDriverAndReportFailures) {
    ASSERT_EQ(fe->Press("reset-padscan-count"), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->GetWord("padscan-count"), 0);
    EXPECT_FALSE(Active(fe->Descriptor("reset-padscan-count")));
    EXPECT_NE(env.DriverLog().find("OvrWriteNVMData tag=4 type=3 value=0"), std::string::npos);
    ASSERT_EQ(fe->SetWord("powersaving-time", 30), SANE_STATUS_GOOD);
    EXPECT_NE(env.DriverLog().find("OvrWriteNVMData tag=6 type=2 value=30"), std::string::npos);
    EXPECT_EQ(fe->Descriptor("poweroff-time")->constraint.range->min, 30);
    ASSERT_EQ(fe->SetWord("prefeed-time", 0x18000), SANE_STATUS_GOOD); /* 1.5 s */
    EXPECT_NE(env.DriverLog().find("OvrWriteNVMData tag=9 type=1 value=15"), std::string::npos);
    env.Driver("fail_nvm_write", "1");
    fe->Close();
    ASSERT_EQ(fe->Open(kNet), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->Press("reset-roller-count"), SANE_STATUS_IO_ERROR);
    EXPECT_EQ(fe->GetWord("roller-count"), 3400);
    EXPECT_TRUE(Active(fe->Descriptor("reset-roller-count")));
}

TEST(SaneOptionsDevice, VersionOneNvmHasNoRollerCountsAndErasedCountersStayInactive) {
    SaneEnv env;
    env.Driver("nvm_version", "100");
    env.Driver("pad_count", "0xFFFFFFFF");
    env.Apply();
    SaneFrontEnd fe;
    ASSERT_EQ(fe.Open(kNet), SANE_STATUS_GOOD);
    EXPECT_EQ(fe.GetString("serial-number"), "STUB0001");
    EXPECT_FALSE(Active(fe.Descriptor("reverse-roller-count")));
    EXPECT_FALSE(Active(fe.Descriptor("padscan-count")));
    EXPECT_TRUE(Active(fe.Descriptor("roller-count")));
    EXPECT_EQ(fe.GetWord("roller-count"), 3400);
}

TEST(SaneOptionsDevice, ScanimageShowsTheOptionTable) {
    SaneEnv env;
    std::string out, err;
    ASSERT_EQ(env.Scanimage(std::string("-A -d ") + kNet, &out, &err), 0) << err;
    for (const char* want : {"--mode Lineart|Gray|Color|Auto Color Detection [Color]",
                             "--resolution 75..1200dpi (in steps of 1) [300]",
                             "--source ADF Duplex|ADF Front|ADF Back|Merge Two Sides [ADF Duplex]",
                             "--binarization Dynamic Threshold|Fixed Processing|Halftone 1|Halftone 2|Diffusion",
                             "--serial-number <string> [STUB0001]", "--get-born-date <string> [2021/03/09]"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
}

}  // namespace
