/* The option table and its dependent-option rules, through Debian's dll. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EmulatedScanner.h"
#include "SaneEnv.h"
#include "SaneFrontEnd.h"

using namespace vexo_test;

namespace {

const char kNet[] = "vexo_adv:netscan:2E4B:2C73";

// Tells whether a front end may set the option. This is separate from Active: an option can be
// readable and still locked, as adv-color-dropout is under the Custom dropout. A null descriptor
// gives false in both.
bool Settable(const SANE_Option_Descriptor* d) { return d && (d->cap & SANE_CAP_SOFT_SELECT); }
bool Active(const SANE_Option_Descriptor* d) { return d && !(d->cap & SANE_CAP_INACTIVE); }

// Copies the strings up to the null pointer that ends a SANE string list. Call it only for an
// option whose constraint is a string list, as the constraint is a union and its kind is not
// tested here; a null descriptor gives an empty vector.
std::vector<std::string> List(const SANE_Option_Descriptor* d) {
    std::vector<std::string> v;
    for (int i = 0; d && d->constraint.string_list[i]; ++i) v.push_back(d->constraint.string_list[i]);
    return v;
}

class SaneOptions : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment is applied before the front end exists. Members are destroyed in reverse
        // order, so env, declared before fe, outlives it.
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
    // Option 0 holds the number of options, itself included, so 134 means indexes 0 to 133. The
    // walks below repeat this number as their bound and must change with it.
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
    /* The 2 inch width put on the 0x28F step, less than a step above. */
    const SANE_Word width = (SANE_Word)(600 * 25.4 / 300 * 65536), brx = fe->GetWord("br-x");
    // 600 pixels at 300 dpi are 50.8 mm, or 3329228 in 16.16 fixed point, which is no multiple of
    // 0x28F (655). The one value that passes all three checks is 5083 * 655 = 3329365, which is
    // 137 above the width.
    EXPECT_EQ(brx % 0x28F, 0);
    EXPECT_GE(brx, width);
    EXPECT_LT(brx - width, 0x28F);
    EXPECT_EQ(List(fe->Descriptor("ultrasonic")), (std::vector<std::string>{"Disable", "Enable"}));
    EXPECT_EQ(fe->GetString("powersaving"), "Enable");
    EXPECT_EQ(fe->GetWord("powersaving-time"), 15);
    // The minimum follows the power-saving time, the 15 read just above.
    EXPECT_EQ(fe->Descriptor("poweroff-time")->constraint.range->min, 15);
    // The device opens in Color, where all four tables are active; ModeRulesAndReloadFlags shows
    // Lineart turning tables off.
    for (const char* g : {"gamma-table", "red-gamma-table", "green-gamma-table", "blue-gamma-table"})
        EXPECT_TRUE(Active(fe->Descriptor(g))) << g;
}

/* The binarization list is cut to each opened device's halftone count: a
 * later open of a device with more halftones offers them all. */
TEST(SaneOptionsDevice, EachOpenCutsTheBinarizationListToItsOwnDevice) {
    SaneEnv env;
    env.Apply();
    SaneFrontEnd fe;
    const std::vector<std::string> head = {"Dynamic Threshold", "Fixed Processing"};
    // The order matters: 8 after 2 shows that a cut list grows again, and 0 after 8 that it
    // shrinks to three entries, the two in head and Diffusion. The same SaneFrontEnd is closed and
    // reopened, so a list left over from the earlier device would show.
    for (int halftones : {2, 8, 0}) {
        env.Driver("halftones", std::to_string(halftones));
        ASSERT_EQ(fe.Open(kNet), SANE_STATUS_GOOD) << halftones;
        std::vector<std::string> want = head;
        for (int i = 1; i <= halftones; ++i) want.push_back("Halftone " + std::to_string(i));
        want.push_back("Diffusion");
        EXPECT_EQ(List(fe.Descriptor("binarization")), want) << halftones;
        fe.Close();
    }
}

/* Every option read, and every settable one set back to its value, as a front end's walker does. */
TEST_F(SaneOptions, WalkerGetsAndSetsEveryOption) {
    for (int i = 0; i < 134; ++i) {
        // Fetched inside the loop because setting an earlier option may have changed this one's
        // capabilities.
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(fe->handle(), i);
        ASSERT_NE(d, nullptr) << i;
        // Groups are headings and buttons are actions, so neither has a value to read, and setting
        // a button would carry out its action.
        if (d->type == SANE_TYPE_GROUP || d->type == SANE_TYPE_BUTTON) continue;
        // The option's own size covers strings and word arrays; a size of 0 still gets 4 bytes,
        // one SANE_Word.
        std::vector<char> buf(d->size > 0 ? d->size : 4);
        SANE_Status st = sane_control_option(fe->handle(), i, SANE_ACTION_GET_VALUE, buf.data(), nullptr);
        // An inactive option must refuse the read instead of handing out a stale value.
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
    // 134 is one past the last index. The null value pointer is harmless only if the index is
    // tested before the value is touched.
    EXPECT_EQ(sane_get_option_descriptor(fe->handle(), 134), nullptr);
    EXPECT_EQ(sane_control_option(fe->handle(), 134, SANE_ACTION_GET_VALUE, nullptr, nullptr), SANE_STATUS_INVAL);
}

/* SANE_ACTION_SET_AUTO is for options with SANE_CAP_AUTOMATIC, which no
 * option of the table has: every option refuses it and keeps its value. */
TEST_F(SaneOptions, SetAutoIsRefusedByEveryOptionAndChangesNothing) {
    for (int i = 0; i < 134; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(fe->handle(), i);
        ASSERT_NE(d, nullptr) << i;
        EXPECT_FALSE(d->cap & SANE_CAP_AUTOMATIC) << d->name;
        // Only these have a value to compare; the refusal itself is expected of groups, buttons
        // and inactive options too.
        const bool readable = Active(d) && d->type != SANE_TYPE_GROUP && d->type != SANE_TYPE_BUTTON;
        std::vector<char> before(d->size > 0 ? d->size : 4), after(before.size());
        if (readable) sane_control_option(fe->handle(), i, SANE_ACTION_GET_VALUE, before.data(), nullptr);
        // Starts at -1 so that the 0 expected below proves the call wrote to it.
        SANE_Int info = -1;
        EXPECT_EQ(sane_control_option(fe->handle(), i, SANE_ACTION_SET_AUTO, nullptr, &info), SANE_STATUS_INVAL)
            << i << " " << d->name;
        EXPECT_EQ(info, 0) << d->name;
        if (!readable) continue;
        sane_control_option(fe->handle(), i, SANE_ACTION_GET_VALUE, after.data(), nullptr);
        EXPECT_EQ(before, after) << d->name;
    }
}

/* A word option set to its range's minimum or maximum, or to 0 inside the
 * range, takes the value as given: SANE quantises from the minimum, so both
 * ends (and 0) must lie on the step. A front end sets such ends all the time
 * (scanimage its whole scan area on every run). */
void ExpectRangeEndsTakenAsGiven(SaneFrontEnd& fe, const std::string& state) {
    for (int i = 1; i < 134; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(fe.handle(), i);
        // Only single words are walked, as an array of words would not fit in held. Locked and
        // inactive options are passed over because they would refuse the set.
        if (d->constraint_type != SANE_CONSTRAINT_RANGE || d->size != sizeof(SANE_Word) || !Settable(d) ||
            !Active(d))
            continue;
        SANE_Word held = 0;
        ASSERT_EQ(sane_control_option(fe.handle(), i, SANE_ACTION_GET_VALUE, &held, nullptr), SANE_STATUS_GOOD);
        const SANE_Range r = *d->constraint.range;
        // The values are collected before the first set, so a range that a set rebuilds cannot
        // change what is tested. A range of -5 to 5 gives -5, 5 and 0; one of 0 to 10 gives just 0
        // and 10, since 0 is an end already.
        std::vector<SANE_Word> values{r.min, r.max};
        if (r.min < 0 && r.max > 0) values.push_back(0);
        for (SANE_Word v : values) {
            // The set gets a copy, since a backend may write the value it took back through the
            // pointer; v stays as the expected value.
            SANE_Word w = v, back = 0;
            SANE_Int info = 0;
            const std::string what = state + ": " + d->name + " = " +
                                     (d->type == SANE_TYPE_FIXED ? std::to_string(SANE_UNFIX(v)) : std::to_string(v));
            EXPECT_EQ(sane_control_option(fe.handle(), i, SANE_ACTION_SET_VALUE, &w, &info), SANE_STATUS_GOOD) << what;
            // INEXACT is the flag by which a backend says it rounded. The value is read back as
            // well, so that a silent change is caught too.
            EXPECT_FALSE(info & SANE_INFO_INEXACT) << what;
            sane_control_option(fe.handle(), i, SANE_ACTION_GET_VALUE, &back, nullptr);
            EXPECT_EQ(back, v) << what << " reads " << (d->type == SANE_TYPE_FIXED ? SANE_UNFIX(back) : back);
        }
        // Puts the option back, so that the next one is tested in the state the caller named and
        // not with this option at an end of its range.
        sane_control_option(fe.handle(), i, SANE_ACTION_SET_VALUE, &held, nullptr);
    }
}

/* One option set before the walk: a text, or a word when the text is null. */
struct Setting {
    const char* option;
    const char* text;
    // In the option's own form: SANE_FIX for a fixed-point option, SANE_TRUE or SANE_FALSE for a
    // switch. Unused when text is set.
    SANE_Word word;
};

// Sets in list order, so a switch can come before the options that depend on it, as
// blank-page-removal comes before its mode. It returns nothing because ASSERT_EQ needs a void
// function.
void Apply(SaneFrontEnd& fe, const std::vector<Setting>& settings) {
    for (const Setting& s : settings) {
        const SANE_Status st = s.text ? fe.Set(s.option, s.text) : fe.SetWord(s.option, s.word);
        ASSERT_EQ(st, SANE_STATUS_GOOD) << s.option;
    }
}

/* The states whose ranges the stand-in driver's device rebuilds: at open
 * (scan area, crop adjustments, pre-feed time), the blank-page size and the
 * additional length over a shortened page. */
TEST(SaneOptionsDevice, EveryRangeEndIsTakenAsGiven) {
    const std::vector<std::pair<const char*, std::vector<Setting>>> states = {
        {"at open", {}},
        {"blank-page size", {{"blank-page-removal", nullptr, SANE_TRUE}, {"blank-page-removal-mode", "Image Size", 0}}},
        {"additional length",
         {{"autocropdeskew", nullptr, SANE_FALSE}, {"additional-length-detection", "Enable", 0},
          {"br-y", nullptr, SANE_FIX(50)}}},
    };
    // Each state gets an environment and a front end of its own, so no setting carries over from
    // the state before.
    for (const auto& state : states) {
        SaneEnv env;
        env.Apply();
        SaneFrontEnd fe;
        ASSERT_EQ(fe.Open(kNet), SANE_STATUS_GOOD);
        Apply(fe, state.second);
        ExpectRangeEndsTakenAsGiven(fe, state.first);
    }
}

class SaneEmulatedRanges : public ::testing::TestWithParam<Link> {};

/* The same on the emulated scanners, with their own areas: the USB scanner's
 * flatbed (its default source) and feeder, the network scanner's feeder with
 * its overscan (crop adjustments beyond 0) and its long paper. */
TEST_P(SaneEmulatedRanges, EveryRangeEndIsTakenAsGiven) {
    if (!InEmulatorChild("", GetParam())) return;
    EmulatedScanner scanner(GetParam());
    scanner.env.Apply();
    SaneFrontEnd fe;
    ASSERT_EQ(fe.Open(""), SANE_STATUS_GOOD);
    ExpectRangeEndsTakenAsGiven(fe, "at open");
    // The second walk keeps the handle open, so it sees the ranges as they stand after an option
    // changed the area, not as the open made them.
    if (GetParam() == Link::Usb) {
        ASSERT_EQ(fe.Set("source", "ADF Front"), SANE_STATUS_GOOD);
        ExpectRangeEndsTakenAsGiven(fe, "feeder");
    } else {
        ASSERT_EQ(fe.SetWord("long-paper-scan", SANE_TRUE), SANE_STATUS_GOOD);
        ExpectRangeEndsTakenAsGiven(fe, "long paper");
    }
}

/* The range of an option as scanimage's help shows it: "MIN..MAX". */
std::pair<std::string, std::string> ShownRange(const std::string& help, const std::string& option) {
    // The blank after the name keeps a longer option with the same beginning from matching. In
    // "--crop-adjust-top -2..3mm" the range starts three characters past the name's length, for
    // two dashes and the blank, and the result is "-2" and "3". It works for options shown in mm;
    // an option not found gives two empty strings.
    const size_t at = help.find("--" + option + " ");
    if (at == std::string::npos) return {};
    const size_t from = at + option.size() + 3, dots = help.find("..", from), mm = help.find("mm", dots);
    return {help.substr(from, dots - from), help.substr(dots + 2, mm - dots - 2)};
}

/* scanimage sets the whole scan area on every run: with the defaults it
 * rounds nothing, and an uncropped page is the device's whole area (8.5 in
 * wide, and the length of the default source: the USB scanner's 11.69 in
 * flatbed, the network scanner's 14 in feeder), not a pixel less. Crop
 * adjustments asked beyond their ranges take the ends its option list
 * shows, and 0 stays 0. */
TEST_P(SaneEmulatedRanges, ScanimageRoundsNoDefaultAndCropAdjustmentsTakeTheirEnds) {
    EmulatedScanner scanner(GetParam());
    std::string err;
    ASSERT_EQ(scanner.Scanimage("--feeder 1", "--source 'ADF Front' --mode Gray --resolution 200 "
                                              "--autocropdeskew=no -o page.pnm", &err), 0) << err;
    EXPECT_EQ(err.find("rounded value"), std::string::npos) << err;
    const PnmImage page = ReadPnm(scanner.env.Root() + "/page.pnm");
    // At 200 dpi, 8.5 inches are 1700 pixels and 14 inches are 2800. The flatbed is 3508 lines
    // long at 300 dpi, and 3508 * 200 / 300 in whole numbers is 2338, the fraction dropped.
    EXPECT_EQ(page.width, 1700);
    EXPECT_EQ(page.height, GetParam() == Link::Usb ? 3508 * 200 / 300 : 2800);
    ASSERT_EQ(scanner.Scanimage("", "--crop-adjust-top 100 --crop-adjust-bottom 100 --crop-adjust-left -100 "
                                    "--crop-adjust-right 0 -A >set.txt", &err), 0) << err;
    const std::string set = ReadFile(scanner.env.Root() + "/set.txt");
    // The number tells which value to expect: 1 the range's maximum, 0 its minimum, -1 the plain 0
    // that was asked for.
    const std::pair<const char*, int> cases[] = {
        {"crop-adjust-top", 1}, {"crop-adjust-bottom", 1}, {"crop-adjust-left", 0}, {"crop-adjust-right", -1}};
    for (const auto& c : cases) {
        const auto range = ShownRange(set, c.first);
        ASSERT_FALSE(range.first.empty()) << c.first << "\n" << set;
        const std::string want = c.second > 0 ? range.second : c.second == 0 ? range.first : "0";
        // The range just parsed is put back into its printed form to find the option's own line;
        // the first bracket after it holds the current value.
        const std::string shown = "--" + std::string(c.first) + " " + range.first + ".." + range.second + "mm";
        const size_t at = set.find(shown);
        ASSERT_NE(at, std::string::npos) << shown << "\n" << set;
        // The closing bracket is compared too, so a wanted "3" does not pass for a shown "3.5".
        EXPECT_EQ(set.substr(set.find('[', at) + 1, want.size() + 1), want + "]") << c.first << "\n" << set;
    }
    // The adjustments asked beyond their ranges may be reported as rounded, so just the one asked
    // as 0 and the scan area are checked here.
    EXPECT_EQ(err.find("rounded value of crop-adjust-right"), std::string::npos) << err;
    EXPECT_EQ(err.find("rounded value of br-"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Links, SaneEmulatedRanges, ::testing::Values(Link::Usb, Link::Network),
                         [](const ::testing::TestParamInfo<Link>& i) {
                             // The suffix names the link in the test's name, as in
                             // Links/SaneEmulatedRanges.EveryRangeEndIsTakenAsGiven/Usb.
                             // GoogleTest takes only letters, digits and underscores here.
                             return i.param == Link::Usb ? "Usb" : "Network";
                         });

// One handle goes through Lineart, Color and Gray in turn, so later checks rest on what the
// earlier sets left behind.
TEST_F(SaneOptions, ModeRulesAndReloadFlags) {
    SANE_Int info = 0;
    ASSERT_EQ(fe->Set("mode", "Lineart", &info), SANE_STATUS_GOOD);
    // Both flags are required, as the mode changes the option table and the image parameters;
    // other info bits are masked out.
    EXPECT_EQ(info & (SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS),
              SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS);
    EXPECT_FALSE(Settable(fe->Descriptor("brightness")));
    EXPECT_FALSE(Settable(fe->Descriptor("color-match-type")));
    EXPECT_FALSE(Active(fe->Descriptor("gamma-table")));
    EXPECT_FALSE(Active(fe->Descriptor("red-gamma-table")));
    EXPECT_TRUE(Settable(fe->Descriptor("despeckle")));
    EXPECT_TRUE(Settable(fe->Descriptor("form-line-removal")));
    // This is 10 in 16.16 fixed point. A locked option must refuse the set, not quietly ignore it.
    EXPECT_EQ(fe->SetWord("brightness", 10 << 16), SANE_STATUS_INVAL);
    ASSERT_EQ(fe->Set("binarization", "Fixed Processing", &info), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->GetWord("binarization-value"), 128);
    EXPECT_STREQ(fe->Descriptor("binarization-value")->title, "Threshold");
    ASSERT_EQ(fe->SetWord("despeckle", SANE_TRUE), SANE_STATUS_GOOD);
    ASSERT_EQ(fe->SetWord("despeckle-ratio", 2), SANE_STATUS_GOOD);
    // The ratio bounds the dot count: at 2 the range ends at 24.
    EXPECT_EQ(fe->Descriptor("despeckle-dotsnumber")->constraint.range->max, 24);

    ASSERT_EQ(fe->Set("mode", "Color"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe->Set("multistream-list", "Color + BW"), SANE_STATUS_GOOD);
    // The added black-and-white stream makes the line art options settable although the mode is
    // Color.
    EXPECT_TRUE(Settable(fe->Descriptor("despeckle")));
    EXPECT_TRUE(Settable(fe->Descriptor("binarization")));
    ASSERT_EQ(fe->Set("mode", "Gray"), SANE_STATUS_GOOD);
    // The list follows the mode, so "Color + BW" is no longer offered.
    EXPECT_EQ(List(fe->Descriptor("multistream-list")), (std::vector<std::string>{"No Multi-Stream", "Gray + BW"}));
    ASSERT_EQ(fe->Set("color-dropout", "Custom"), SANE_STATUS_GOOD);
    // The Custom dropout switches this option on by itself and locks it, and opens the custom
    // colour values.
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
    // The source has to change first, because merging keeps the crop-deskew on and locked.
    ASSERT_EQ(fe->Set("source", "ADF Front"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe->SetWord("autocropdeskew", SANE_FALSE), SANE_STATUS_GOOD);
    EXPECT_FALSE(Active(fe->Descriptor("crop-adjust-top")));
    EXPECT_TRUE(Settable(fe->Descriptor("center-alignment")));
    EXPECT_TRUE(Settable(fe->Descriptor("additional-length-detection")));
    ASSERT_EQ(fe->SetWord("autocropdeskew", SANE_TRUE), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->GetWord("flatbed-multi-crop"), SANE_FALSE);
    EXPECT_FALSE(Settable(fe->Descriptor("flatbed-multi-crop")));
    SANE_Int info = 0;
    // A chain starts here: ultrasonic opens the stop switch, and with the switch on and its mode
    // at "Ask" the status option becomes active. Turning ultrasonic off must undo the whole chain,
    // clearing the switch and hiding the status.
    ASSERT_EQ(fe->Set("ultrasonic", "Enable", &info), SANE_STATUS_GOOD);
    EXPECT_TRUE(info & SANE_INFO_RELOAD_OPTIONS);
    EXPECT_TRUE(Settable(fe->Descriptor("stop-scanning-after-multifeed")));
    ASSERT_EQ(fe->SetWord("stop-scanning-after-multifeed", SANE_TRUE), SANE_STATUS_GOOD);
    ASSERT_EQ(fe->Set("stop-scanning-after-multifeed-mode", "Ask"), SANE_STATUS_GOOD);
    EXPECT_TRUE(Active(fe->Descriptor("stop-scanning-after-multifeed-ask-mode-status")));
    ASSERT_EQ(fe->Set("ultrasonic", "Disable"), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->GetWord("stop-scanning-after-multifeed"), SANE_FALSE);
    EXPECT_FALSE(Active(fe->Descriptor("stop-scanning-after-multifeed-ask-mode-status")));
    // Cleared because the ultrasonic set above left a flag in it; this set must report nothing.
    info = 0;
    ASSERT_EQ(fe->Set("cachemode", "Memory Size", &info), SANE_STATUS_GOOD);
    EXPECT_EQ(info, 0);
    ASSERT_EQ(fe->Set("cachemode", "Page Number"), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->GetWord("cachemode-value"), 3);
    EXPECT_FALSE(Active(fe->Descriptor("cachemode-use-default")));
}

TEST_F(SaneOptions, DeviceActionsReachTheDriverAndReportFailures) {
    // The reset has to reach the driver's log and also show in the table: the count reads 0 and
    // the button goes inactive.
    ASSERT_EQ(fe->Press("reset-padscan-count"), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->GetWord("padscan-count"), 0);
    EXPECT_FALSE(Active(fe->Descriptor("reset-padscan-count")));
    EXPECT_NE(env.DriverLog().find("OvrWriteNVMData tag=4 type=3 value=0"), std::string::npos);
    ASSERT_EQ(fe->SetWord("powersaving-time", 30), SANE_STATUS_GOOD);
    EXPECT_NE(env.DriverLog().find("OvrWriteNVMData tag=6 type=2 value=30"), std::string::npos);
    // The minimum was 15 at open and moves with the power-saving time just set.
    EXPECT_EQ(fe->Descriptor("poweroff-time")->constraint.range->min, 30);
    // 0x18000 is 98304, or 1.5 * 65536; the driver is given tenths of a second, hence the 15 in
    // its log.
    ASSERT_EQ(fe->SetWord("prefeed-time", 0x18000), SANE_STATUS_GOOD); /* 1.5 s */
    EXPECT_NE(env.DriverLog().find("OvrWriteNVMData tag=9 type=1 value=15"), std::string::npos);
    // The failure is set up before a new open, as the other driver settings in these tests are.
    env.Driver("fail_nvm_write", "1");
    fe->Close();
    ASSERT_EQ(fe->Open(kNet), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->Press("reset-roller-count"), SANE_STATUS_IO_ERROR);
    // A failed write must leave the count and its button as they were, so that the reset can be
    // tried again.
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
    // The older NVM version takes away reverse-roller-count, while roller-count stays active and
    // keeps its value. The padscan-count is inactive because its counter reads as all ones.
    EXPECT_FALSE(Active(fe.Descriptor("reverse-roller-count")));
    EXPECT_FALSE(Active(fe.Descriptor("padscan-count")));
    EXPECT_TRUE(Active(fe.Descriptor("roller-count")));
    EXPECT_EQ(fe.GetWord("roller-count"), 3400);
}

TEST(SaneOptionsDevice, ScanimageShowsTheOptionTable) {
    SaneEnv env;
    std::string out, err;
    ASSERT_EQ(env.Scanimage(std::string("-A -d ") + kNet, &out, &err), 0) << err;
    // These are pieces of scanimage's own text, with the current value in brackets. Each is
    // searched for by itself, so their order in the output does not matter.
    for (const char* want : {"--mode Lineart|Gray|Color|Auto Color Detection [Color]",
                             "--resolution 75..1200dpi (in steps of 1) [300]",
                             "--source ADF Duplex|ADF Front|ADF Back|Merge Two Sides [ADF Duplex]",
                             "--binarization Dynamic Threshold|Fixed Processing|Halftone 1|Halftone 2|Diffusion",
                             "--serial-number <string> [STUB0001]", "--get-born-date <string> [2021/03/09]"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
}

}  // namespace
