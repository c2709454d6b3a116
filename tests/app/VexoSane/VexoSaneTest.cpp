/* The SANE client wrapper against Debian's "test" backend through the real
 * SANE loader, and against the relay for what that backend cannot do. */
#include <gtest/gtest.h>
#include <sane/sane.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SaneTestBackend.h"
#include "VexoImageLink.h"
#include "VexoSane.h"
#include "VexoSaneNames.h"
#include "VexoSaneState.h"

namespace {

using vexo_app_test::SaneTestBackend;

/* 80 x 100 mm at 50 dpi. */
constexpr int kWidth = 157;
constexpr int kHeight = 196;

class VexoSaneTest : public testing::Test {
protected:
    void Open(const std::string& backend, const std::vector<std::string>& conf = {}) {
        sane.reset();  // the old configuration goes first
        sane = std::make_unique<SaneTestBackend>(backend, conf);
        ASSERT_EQ(Vexo_Initial(), Vexo_STATUS_GOOD);
        ASSERT_EQ(Vexo_QueryDevices(), Vexo_STATUS_GOOD);
        ASSERT_EQ(Vexo_OpenSaneDevice(0), Vexo_STATUS_GOOD);
        ASSERT_EQ(Vexo_FetchOptions(), Vexo_STATUS_GOOD);
    }
    void TearDown() override { Vexo_Uninitial(); }

    /* The index of the open device's option `name`, -1 when it has none. */
    static int OptionIndex(const char* name) {
        for (int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(hand, i);
            if (!d) return -1;
            if (d->name && std::strcmp(d->name, name) == 0) return i;
        }
    }
    static SANE_Word Word(const char* name) {
        SANE_Word w = 0;
        sane_control_option(hand, OptionIndex(name), SANE_ACTION_GET_VALUE, &w, nullptr);
        return w;
    }
    static std::string Mode() {
        char mode[64] = "?";
        EXPECT_EQ(Vexo_GetCurScanMode(mode, sizeof mode), Vexo_STATUS_GOOD);
        return mode;
    }

    std::unique_ptr<SaneTestBackend> sane;
};

TEST_F(VexoSaneTest, ListsTheDevicesAndTheirTexts) {
    Open("test", {"number_of_devices 2"});
    ASSERT_EQ(Vexo_GetDeviceCounts(), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(Vexo_GetDeviceName(1)), "test:1");
    EXPECT_STREQ(reinterpret_cast<const char*>(Vexo_GetDeviceVendor(0)), "Noname");
    EXPECT_STREQ(reinterpret_cast<const char*>(Vexo_GetDeviceModel(0)), "frontend-tester");
    EXPECT_STREQ(reinterpret_cast<const char*>(Vexo_GetDeviceType(0)), "virtual device");
    EXPECT_STREQ(reinterpret_cast<const char*>(Vexo_GetDeviceName(2)), "");
    EXPECT_EQ(Vexo_OpenSaneDevice(2), Vexo_STATUS_DEVICE_NOEXIST);
    EXPECT_EQ(Vexo_OpenSaneDevice(-1), Vexo_STATUS_DEVICE_NOEXIST);
}

TEST_F(VexoSaneTest, AFailedOpenLeavesNoDeviceToUse) {
    sane = std::make_unique<SaneTestBackend>("relay");
    setenv("VEXO_RELAY_OPEN_STATUS", "11", 1);
    ASSERT_EQ(Vexo_Initial(), Vexo_STATUS_GOOD);
    ASSERT_EQ(Vexo_QueryDevices(), Vexo_STATUS_GOOD);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Vexo_OpenSaneDevice(0), Vexo_STATUS_OPEN_DEVICE_ERR);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "open:Access to resource has been denied\n");
    EXPECT_EQ(Vexo_FetchOptions(), Vexo_STATUS_DEVICE_NOEXIST);
    EXPECT_EQ(Vexo_StartScan(), Vexo_STATUS_DEVICE_NOOPEN);
    unsetenv("VEXO_RELAY_OPEN_STATUS");
}

TEST_F(VexoSaneTest, FindsOptionsByNameAndTypeOnly) {
    // Before any device: every named operation lacks its option.
    EXPECT_EQ(Vexo_SetScanMode("Color"), Vexo_STATUS_NO_SUPPORT);
    EXPECT_EQ(Vexo_GetRollerCount(), -1);
    Open("test");
    EXPECT_NE(mode_optind, -1);
    EXPECT_NE(source_optind, -1);
    // The geometry is found by its unit, not its type (FIXED here).
    EXPECT_EQ(tlx_optind, OptionIndex("tl-x"));
    EXPECT_EQ(bry_optind, OptionIndex("br-y"));
    // "resolution" is FIXED on this device, INT is required: not found.
    EXPECT_EQ(resolution_optind, -1);
    EXPECT_EQ(Vexo_SetScanResolution(300), Vexo_STATUS_NO_SUPPORT);
    EXPECT_EQ(Vexo_GetCurScanResolution(), -1);
    EXPECT_EQ(Vexo_GetScanResolutionMax(), -1);
    // Options the device lacks altogether.
    for (Vexo_Status s : {Vexo_SetBrightness(10), Vexo_SetBSeriesScanSource("1"), Vexo_DelBlank("1"),
                          Vexo_ClosePowerSave(), Vexo_ResetRollerCount(), Vexo_SplitImage("None")})
        EXPECT_EQ(s, Vexo_STATUS_NO_SUPPORT);
    char serial[8] = "x";
    EXPECT_EQ(Vexo_GetSerialNumber(serial, sizeof serial), Vexo_STATUS_NO_SUPPORT);
    EXPECT_EQ(Vexo_GetADFDuplexCount(), -1);
    // After the device is closed the indexes stay, but nothing reaches it.
    Vexo_CloseDevice();
    EXPECT_EQ(Vexo_SetScanMode("Color"), Vexo_STATUS_DEVICE_NOOPEN);
    EXPECT_EQ(Vexo_GetScanModeCounts(), -2);
}

TEST_F(VexoSaneTest, SetsAndReadsTheModeAndSourceLists) {
    Open("test");
    EXPECT_EQ(Mode(), "Gray");
    EXPECT_EQ(Vexo_SetScanMode("Color"), Vexo_STATUS_GOOD);
    EXPECT_EQ(Mode(), "Color");
    EXPECT_EQ(Vexo_SetScanMode("Lineart"), Vexo_STATUS_CONTROL_ERR);  // not in the device's list
    EXPECT_EQ(Mode(), "Color");
    ASSERT_EQ(Vexo_GetScanModeCounts(), 2);
    char entry[64];
    EXPECT_EQ(Vexo_GetScanMode(1, entry, sizeof entry), Vexo_STATUS_GOOD);
    EXPECT_STREQ(entry, "Color");
    EXPECT_EQ(Vexo_GetScanMode(2, entry, sizeof entry), Vexo_STATUS_GET_OPTION_ERR);
    EXPECT_EQ(Vexo_GetScanMode(-1, entry, sizeof entry), Vexo_STATUS_GET_OPTION_ERR);
    EXPECT_EQ(Vexo_GetScanSourceCounts(), 2);
    // A text copy never passes the caller's buffer.
    char small[5] = "xxxx";
    EXPECT_EQ(Vexo_GetScanSource(1, small, sizeof small), Vexo_STATUS_GOOD);
    EXPECT_STREQ(small, "Auto");
    EXPECT_EQ(Vexo_GetCurScanSource(small, sizeof small), Vexo_STATUS_GOOD);
    EXPECT_STREQ(small, "Flat");
}

TEST_F(VexoSaneTest, SetsEveryKindOfOptionFromText) {
    Open("test", {"enable-test-options true"});
    const struct {
        const char* option;
        const char* text;
        Vexo_Status answer;
        SANE_Word stored;  // checked when the set succeeded
    } cases[] = {
        {"int", "-17", Vexo_STATUS_GOOD, -17},
        {"int", "12.5", Vexo_STATUS_GOOD, 12},                     // reading stops at the dot
        {"fixed", "-100", Vexo_STATUS_GOOD, SANE_FIX(-100)},        // a whole number in 16.16
        {"int", "99999999999", Vexo_STATUS_GOOD, 2147483647},      // held at what a word holds, not wrapped
        {"fixed", "40000", Vexo_STATUS_GOOD, SANE_FIX(32767)},
        {"fixed", "-40000", Vexo_STATUS_GOOD, SANE_FIX(-32768)},
        {"int-inexact", "5", Vexo_STATUS_CONTROL_ERR, 0},           // rounded: applied, yet refused
        {"int-constraint-range", "7", Vexo_STATUS_CONTROL_ERR, 0},  // quantised to 8
        {"bool-soft-select-soft-detect", "1", Vexo_STATUS_GOOD, SANE_TRUE},
        {"bool-soft-detect", "1", Vexo_STATUS_CONTROL_ERR, 0},      // read-only
        {"three-pass", "1", Vexo_STATUS_OPT_ERR, 0},                // inactive in gray mode
        {"button", "0", Vexo_STATUS_GOOD, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + "=" + c.text);
        EXPECT_EQ(Vexo_SetOption(OptionIndex(c.option), c.text), c.answer);
        if (c.answer == Vexo_STATUS_GOOD && c.stored) {
            EXPECT_EQ(Word(c.option), c.stored);
        }
    }
    EXPECT_EQ(Word("int-constraint-range"), 8);
    EXPECT_EQ(Vexo_SetOption(999, "1"), Vexo_STATUS_GET_OPTION_ERR);

    // "auto" on an option that can choose by itself.
    EXPECT_EQ(Vexo_SetOption(OptionIndex("bool-soft-select-soft-detect-auto"), "AUTOmatic"), Vexo_STATUS_GOOD);

    // A string longer than the option is cut to its size.
    const int string = OptionIndex("string");
    const SANE_Int size = sane_get_option_descriptor(hand, string)->size;
    const std::string longText(size + 20, 'a');
    EXPECT_EQ(Vexo_SetOption(string, longText.c_str()), Vexo_STATUS_GOOD);
    std::vector<char> value(size + 1, 0);
    sane_control_option(hand, string, SANE_ACTION_GET_VALUE, value.data(), nullptr);
    EXPECT_EQ(std::string(value.data()), std::string(size - 1, 'a'));
}

TEST_F(VexoSaneTest, ReadsValuesBackAsText) {
    Open("test", {"enable-test-options true"});
    char text[64];
    SANE_Word yes = SANE_TRUE;
    sane_control_option(hand, OptionIndex("bool-soft-select-soft-detect"), SANE_ACTION_SET_VALUE, &yes, nullptr);
    const struct {
        const char* option;
        const char* text;
    } cases[] = {{"int", "42"},
                 {"bool-soft-select-soft-detect", "yes"},
                 {"bool-soft-detect", "no"},
                 {"fixed", "42"},
                 {"fixed-constraint-range", "41.83"},
                 {"bool-hard-select", ""},       // its value cannot be read
                 {"three-pass", ""},             // inactive
                 {"int-constraint-array", ""}};  // a vector of words
    for (const auto& c : cases) {
        const int index = OptionIndex(c.option);
        GetCurScanValue(sane_get_option_descriptor(hand, index), index, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.option;
    }
}

TEST_F(VexoSaneTest, ReadsTheRelaysCountersAndSerial) {
    setenv("VEXO_RELAY_SERIAL", "SN0123456789ABCDEFGHIJK", 1);  // 23 characters, the option's most
    setenv("VEXO_RELAY_COUNTERS", "120,7,1000,250", 1);
    Open("relay");
    char serial[64];
    EXPECT_EQ(Vexo_GetSerialNumber(serial, sizeof serial), Vexo_STATUS_GOOD);
    EXPECT_STREQ(serial, "SN0123456789ABCDEFGHIJK");
    EXPECT_EQ(Vexo_GetRollerCount(), 120);
    EXPECT_EQ(Vexo_GetPadScanCount(), 7);
    EXPECT_EQ(Vexo_GetADFSimpleCount(), 1000);
    EXPECT_EQ(Vexo_GetADFDuplexCount(), 250);
    EXPECT_EQ(Vexo_ResetRollerCount(), Vexo_STATUS_GOOD);
    EXPECT_EQ(Vexo_ResetPadScanCount(), Vexo_STATUS_GOOD);
    EXPECT_EQ(Vexo_GetRollerCount(), 0);
    EXPECT_EQ(Vexo_GetPadScanCount(), 0);
    EXPECT_EQ(Vexo_GetADFSimpleCount(), 1000);
    EXPECT_EQ(Vexo_SetBSeriesScanSource("1"), Vexo_STATUS_GOOD);
    unsetenv("VEXO_RELAY_SERIAL");
    unsetenv("VEXO_RELAY_COUNTERS");
}

/* Reads one page; checks the page list holds it with the device's geometry. */
void ExpectOnePage(int depth, int type, int width, int bytesPerLine, int height) {
    ASSERT_EQ(Vexo_GetImageNum(), 1);
    ASSERT_EQ(Vexo_GetImage(0), type);
    EXPECT_EQ(buffer_image_width, width);
    EXPECT_EQ(buffer_image_height, height);
    EXPECT_EQ(buffer_image_bytesperline, bytesPerLine);
    EXPECT_EQ(buffer_image_depth, depth);
    EXPECT_EQ(buffer_image_size, bytesPerLine * height);
}

TEST_F(VexoSaneTest, ReadsPagesOfEveryDepthItSupports) {
    const struct {
        const char* mode;
        int depth;
        int type;
        int bytesPerLine;
    } cases[] = {
        {"Gray", 8, SANE_FRAME_GRAY, kWidth},
        {"Gray", 1, SANE_FRAME_GRAY, (kWidth + 7) / 8},  // 157 pixels: 20 bytes, 3 bits unused
        {"Color", 8, SANE_FRAME_RGB, 3 * kWidth},
        {"Color", 16, SANE_FRAME_RGB, 6 * kWidth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.depth));
        Open("test", {std::string("mode ") + c.mode, "depth " + std::to_string(c.depth)});
        ASSERT_EQ(Vexo_StartScan(), Vexo_STATUS_OPEN_TIMEOUT);
        ExpectOnePage(c.depth, c.type, kWidth, c.bytesPerLine, kHeight);
        // Solid black: 0 in grey and colour samples, set bits in 1-bit lines.
        const unsigned char black = c.depth == 1 ? 0xff : 0x00;
        EXPECT_EQ(buffer_image[0], black);
        EXPECT_EQ(buffer_image[buffer_image_size / 2], black);
        EXPECT_EQ(Vexo_GetImage(1), -1);
        EXPECT_EQ(buffer_image_width, kWidth);  // unchanged
        Vexo_Uninitial();
    }
}

TEST_F(VexoSaneTest, RefusesFramesItCannotStore) {
    for (const std::vector<std::string>& conf :
         {std::vector<std::string>{"mode Gray", "depth 16"}, {"mode Color", "three-pass true"}}) {
        Open("relay", conf);
        EXPECT_EQ(Vexo_StartScan(), Vexo_STATUS_IMAGE_DEPTH_ERR) << conf[1];
        EXPECT_EQ(Vexo_GetImageNum(), 0);
        Vexo_Uninitial();
    }
}

TEST_F(VexoSaneTest, AssemblesPagesFromShortReadsAndUnknownLengths) {
    Open("test", {"test-picture \"Color pattern\"", "mode Color"});
    ASSERT_EQ(Vexo_StartScan(), Vexo_STATUS_OPEN_TIMEOUT);
    ASSERT_EQ(Vexo_GetImage(0), SANE_FRAME_RGB);
    const std::vector<unsigned char> whole(buffer_image, buffer_image + buffer_image_size);
    Vexo_Uninitial();

    // 100 bytes per read, and a hand scanner that does not know its length.
    for (const char* limit : {"read-limit true\nread-limit-size 100", "hand-scanner true"}) {
        SCOPED_TRACE(limit);
        Open("test", {"test-picture \"Color pattern\"", "mode Color", limit});
        ASSERT_EQ(Vexo_StartScan(), Vexo_STATUS_OPEN_TIMEOUT);
        ASSERT_EQ(Vexo_GetImage(0), SANE_FRAME_RGB);
        if (std::string(limit).find("hand") == std::string::npos) {
            EXPECT_EQ(std::vector<unsigned char>(buffer_image, buffer_image + buffer_image_size), whole);
        } else {
            EXPECT_GT(buffer_image_height, 0);
            EXPECT_EQ(buffer_image_size, buffer_image_height * buffer_image_bytesperline);
        }
        Vexo_Uninitial();
    }
}

TEST_F(VexoSaneTest, TheFeederRunsDryAfterItsPages) {
    Open("test");
    ASSERT_EQ(Vexo_SetScanSource("Automatic Document Feeder"), Vexo_STATUS_GOOD);
    for (int page = 0; page < 10; ++page) ASSERT_EQ(Vexo_StartScan(), Vexo_STATUS_OPEN_TIMEOUT) << page;
    EXPECT_EQ(Vexo_StartScan(), Vexo_STATUS_START_NO_DOCS);
    EXPECT_EQ(Vexo_GetImageNum(), 10);
    DestoryImageLink();
    EXPECT_EQ(Vexo_GetImageNum(), 0);
}

TEST_F(VexoSaneTest, MapsEveryStatusThatEndsARead) {
    const struct {
        const char* status;
        Vexo_Status answer;
    } cases[] = {
        {"SANE_STATUS_CANCELLED", Vexo_STATUS_CANCELLED},   {"SANE_STATUS_JAMMED", Vexo_STATUS_START_JAMMED},
        {"SANE_STATUS_NO_DOCS", Vexo_STATUS_START_NO_DOCS}, {"SANE_STATUS_COVER_OPEN", Vexo_STATUS_COVER_OPEN},
        {"SANE_STATUS_IO_ERROR", Vexo_STATUS_IO_ERROR},     {"SANE_STATUS_NO_MEM", Vexo_STATUS_NO_MEM},
        {"SANE_STATUS_ACCESS_DENIED", Vexo_STATUS_ACCESS_DENIED},
        // A device that answers "go on" without ever delivering is given up.
        {"SANE_STATUS_DEVICE_BUSY", Vexo_STATUS_IO_ERROR},
        {"SANE_STATUS_INVAL", Vexo_STATUS_IO_ERROR},
    };
    for (const auto& c : cases) {
        Open("relay", {std::string("read-status-code \"") + c.status + "\""});
        EXPECT_EQ(Vexo_StartScan(), c.answer) << c.status;
        EXPECT_EQ(Vexo_GetImageNum(), 0) << c.status;
        Vexo_Uninitial();
    }
}

TEST_F(VexoSaneTest, MapsEveryStatusOfAStart) {
    const struct {
        int status;
        Vexo_Status answer;
    } cases[] = {
        {SANE_STATUS_CANCELLED, Vexo_STATUS_CANCELLED},   {SANE_STATUS_DEVICE_BUSY, Vexo_STATUS_DEVICE_BUSY},
        {SANE_STATUS_COVER_OPEN, Vexo_STATUS_COVER_OPEN}, {SANE_STATUS_IO_ERROR, Vexo_STATUS_IO_ERROR},
        {SANE_STATUS_NO_MEM, Vexo_STATUS_NO_MEM},         {SANE_STATUS_INVAL, Vexo_STATUS_INVAL},
        {SANE_STATUS_NO_DOCS, Vexo_STATUS_START_NO_DOCS}, {SANE_STATUS_JAMMED, Vexo_STATUS_START_JAMMED},
        {SANE_STATUS_ACCESS_DENIED, Vexo_STATUS_ACCESS_DENIED},
        {12, Vexo_STATUS_DEVICE_BUSY},  // warming up
        {-3101, Vexo_STATUS_IO_ERROR},  // a backend's own code never starts a read
    };
    for (const auto& c : cases) {
        setenv("VEXO_RELAY_START_FAIL", ("1:" + std::to_string(c.status)).c_str(), 1);
        Open("relay");
        EXPECT_EQ(Vexo_StartScan(), c.answer) << c.status;
        Vexo_Uninitial();
    }
    unsetenv("VEXO_RELAY_START_FAIL");
}

TEST_F(VexoSaneTest, APageCutShortIsDropped) {
    const struct {
        const char* fail;
        Vexo_Status answer;
    } cases[] = {
        {"5000:6", Vexo_STATUS_START_JAMMED},  // jammed after 5000 of 30772 bytes
        {"5000:9", Vexo_STATUS_IO_ERROR},
        {"0:5", Vexo_STATUS_IO_ERROR},  // a page that ends before its first byte is no page
    };
    for (const auto& c : cases) {
        setenv("VEXO_RELAY_READ_FAIL", c.fail, 1);
        Open("relay");
        EXPECT_EQ(Vexo_StartScan(), c.answer) << c.fail;
        EXPECT_EQ(Vexo_GetImageNum(), 0) << c.fail;
        Vexo_Uninitial();
    }
    unsetenv("VEXO_RELAY_READ_FAIL");
}

TEST_F(VexoSaneTest, NamesTheTypesConstraintsAndUnitsOfOptions) {
    Open("test", {"enable-test-options true"});
    const struct {
        const char* option;
        const char* type;
        const char* constraint;
        const char* suffix;
    } cases[] = {
        {"bool-soft-select-soft-detect", "SANE_TYPE_BOOL", "NONE", "   "},
        {"int-constraint-range", "SANE_TYPE_INT", "RANGE", "pel"},
        {"int-constraint-word-list", "SANE_TYPE_INT", "WORD_LIST", "bit"},
        {"tl-x", "SANE_TYPE_FIXED", "RANGE", "mm "},
        {"string-constraint-string-list", "SANE_TYPE_STRING", "STRING_LIST", "   "},
        {"button", "SANE_TYPE_BUTTON", "NONE", "   "},
        {"resolution", "SANE_TYPE_FIXED", "RANGE", "dpi"},
    };
    for (const auto& c : cases) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(hand, OptionIndex(c.option));
        ASSERT_NE(d, nullptr) << c.option;
        EXPECT_STREQ(PrintType(d->type), c.type) << c.option;
        EXPECT_STREQ(PrintConstraintType(d->constraint_type), c.constraint) << c.option;
        EXPECT_STREQ(PrintSuffix(d->unit), c.suffix) << c.option;
    }
    EXPECT_STREQ(PrintType(SANE_TYPE_GROUP), "SANE_TYPE_GROUP");
    EXPECT_STREQ(PrintSuffix(SANE_UNIT_PERCENT), "%  ");
    EXPECT_STREQ(PrintSuffix(SANE_UNIT_MICROSECOND), "us ");
    EXPECT_STREQ(PrintType(SANE_TYPE_GROUP + 1), "");
    EXPECT_STREQ(PrintConstraintType(SANE_CONSTRAINT_STRING_LIST + 1), "");
    EXPECT_STREQ(PrintSuffix(SANE_UNIT_MICROSECOND + 1), "");
}

TEST(VexoImageLinkTest, IndexesPagesInTheOrderTheyWereAdded) {
    const unsigned char bytes[] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 3; ++i) AddImageLink(bytes + i, i + 1, 2, 1, 2, 8, i % 2);
    ASSERT_EQ(GetImageNum(), 3);
    for (int i = 0; i < 3; ++i) {
        const imagelink node = GetImageLink(i);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->width, i + 1);
        EXPECT_EQ(node->data[0], bytes[i]);
        EXPECT_NE(node->data, bytes + i);  // a private copy
    }
    EXPECT_EQ(GetImageLink(3), nullptr);
    EXPECT_EQ(GetImageLink(-1), nullptr);
    // The debug listing: one line a page, oldest first.
    testing::internal::CaptureStdout();
    PrintImageLink();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "0: width 1 height 2 bytes_per_line 1 size 2 depth 8 type 0\n"
              "1: width 2 height 2 bytes_per_line 1 size 2 depth 8 type 1\n"
              "2: width 3 height 2 bytes_per_line 1 size 2 depth 8 type 0\n");
    DestoryImageLink();
    EXPECT_EQ(GetImageNum(), 0);
    EXPECT_EQ(GetImageLink(0), nullptr);
}

}  // namespace
