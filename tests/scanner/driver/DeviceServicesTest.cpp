/* Device services of the driver interface library over the direct network
 * link. The button record read in bulk: a caller's own record keeps its
 * byte 11, bytes 12 to 19 come back zero. The raw-data read: a three-plane colour line
 * (image mode 4 with bit 15 of the calibration format's second word) comes
 * back packed into pixels, whole lines of the control's line count as far
 * as the buffer holds them; any other format comes back as the scanner sent
 * it. The emulated scanner sends raw byte i as i % 251. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ExportSession.h"

using namespace ovrdrv_test;

namespace {

constexpr uint32_t kPixels = 8;  // pixels per line of the emulated sensor

/* A session whose scanner reports kPixels per line and `flags` in the
 * second format word, calibrated in image mode `mode`. */
struct RawSession : Session {
    RawSession(uint16_t flags, uint8_t mode) : Session(Link::Net, Sensor(flags)) {
        RAWDATACONTROL_VER200 control = {};
        control.Version = 200;
        control.bImageMode = mode;
        EXPECT_EQ(OvrSendRawDataControl(kApp, &handle, &control), 0);
        EXPECT_EQ(OvrShadingCalibration(kApp, &handle, 0), 0);
    }
    static Profile Sensor(uint16_t flags) {
        Profile p = vexo_emu::gen2::SentrelD110();
        p.rawDataFormat = {uint16_t(kPixels), flags, 0, 0, 0};
        return p;
    }
    /* The control record of the raw read: image mode and line count. */
    void Control(uint8_t mode, uint8_t lines) {
        CONTROLRAWDATA_VER200 c = {};
        c.Version = 200;
        c.Size = 20;
        c.bImageMode = mode;
        c.bLines = lines;
        RAWDATAFORMAT_VER200 format = {};
        ASSERT_EQ(OvrSendControlRawData(kApp, &handle, &c, &format), 0);
        ASSERT_EQ(+format.wFormat[0], kPixels);
    }
};

/* What the scanner sends, with its first `lines` lines packed. */
std::vector<uint8_t> Expected(uint32_t size, uint32_t lines) {
    std::vector<uint8_t> v(size);
    for (uint32_t i = 0; i < size; ++i) v[i] = uint8_t(i % 251);
    const uint32_t line = 3 * kPixels;
    for (uint32_t l = 0; l < lines; ++l)
        for (uint32_t k = 0; k < kPixels; ++k)
            for (uint32_t c = 0; c < 3; ++c) v[l * line + 3 * k + c] = uint8_t((l * line + c * kPixels + k) % 251);
    return v;
}

}  // namespace

TEST(RawData, ThreePlaneColourLinesArePackedIntoPixels) {
    const struct {
        uint8_t lines;
        uint32_t size;
        uint32_t packed;  // whole lines packed
    } cases[] = {
        {2, 2 * 3 * kPixels + 5, 2},  // both lines, the bytes beyond them as sent
        {2, 3 * kPixels + 7, 1},      // the buffer holds one whole line of the two
        {1, 3 * 3 * kPixels, 1},      // the line count bounds the conversion
        {2, 3 * kPixels - 1, 0},      // less than a line: nothing to pack
    };
    for (const auto& c : cases) {
        RawSession s(0x8000, 4);
        ASSERT_EQ(s.opened, 0);
        s.Control(4, c.lines);
        std::vector<uint8_t> raw(c.size, 0xEE);
        ASSERT_EQ(OvrReadRawData(kApp, &s.handle, raw.data(), c.size), 0) << c.size;
        EXPECT_EQ(raw, Expected(c.size, c.packed)) << int(c.lines) << " lines, " << c.size << " bytes";
        /* The flash data read takes the same road. */
        std::vector<uint8_t> flash(c.size, 0xEE);
        ASSERT_EQ(OvrReadFlashRAMData(kApp, &s.handle, flash.data(), c.size), 0);
        EXPECT_EQ(flash, raw);
    }
}

TEST(RawData, OtherFormatsComeBackAsSent) {
    const struct {
        uint16_t flags;
        uint8_t mode;
    } cases[] = {{0x8000, 3}, {0x7FFF, 4}, {0, 4}};
    for (const auto& c : cases) {
        RawSession s(c.flags, c.mode);
        ASSERT_EQ(s.opened, 0);
        s.Control(c.mode, 2);
        const uint32_t size = 2 * 3 * kPixels;
        std::vector<uint8_t> raw(size);
        ASSERT_EQ(OvrReadRawData(kApp, &s.handle, raw.data(), size), 0);
        EXPECT_EQ(raw, Expected(size, 0)) << std::hex << c.flags << " mode " << int(c.mode);
    }
}

/* The bulk read of the buttons (inquiry byte 125 bit 5). */
TEST(Buttons, ACallersRecordKeepsItsByte11) {
    Profile p = vexo_emu::gen2::SentrelD110();
    p.SetInquiryBit(125, 5, true);
    Session s(Link::Net, p);
    ASSERT_EQ(s.opened, 0);
    READBUTTONINDEX_VER200 record;
    std::memset(&record, 0xEE, sizeof record);
    record.Reserved = 0x5A;
    READBUTTONINDEX_VER200* given = &record;
    ASSERT_EQ(OvrReadPushButton(kApp, &s.handle, &given), 0);
    EXPECT_EQ(given, &record);
    EXPECT_EQ(+record.Version, 200);
    EXPECT_EQ(+record.Size, 20);
    EXPECT_EQ(+record.PressState, 0);
    EXPECT_EQ(+record.Reserved, 0x5A);
    EXPECT_EQ(std::vector<uint8_t>(record.Reserved2, record.Reserved2 + 8), std::vector<uint8_t>(8, 0));
}

/* The shading calibration runs the control raw-data export inside its own
 * bracket of log lines. */
TEST(RawData, ShadingCalibrationRunsTheControlExport) {
    RawSession s(0x8000, 2);
    ASSERT_EQ(s.opened, 0);
    const std::string log = s.served.DriverLogText();
    const size_t entry = log.find("=> ShadingCalibration -------> HDevice = ");
    const size_t inner = log.find("=> SendControlRawData -------> HDevice = ", entry);
    const size_t innerExit = log.find("<= SendControlRawData ret=0", inner);
    const size_t exit = log.find("<= ShadingCalibration ret=0", innerExit);
    EXPECT_NE(entry, std::string::npos);
    EXPECT_NE(inner, std::string::npos);
    EXPECT_NE(innerExit, std::string::npos);
    EXPECT_NE(exit, std::string::npos);
}
