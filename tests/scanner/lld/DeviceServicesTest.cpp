/* The legacy device services through the shared library and the real USB
 * transport: buttons, LED, network values, flash RAM, raw data and shading,
 * ultrasonic raw data, scan profile lists, the exports that do nothing, and
 * a device that stops answering. */
#include <gtest/gtest.h>

#include "ClientSteps.h"
#include "Faults.h"
#include "LldApiRun.h"
#include "NvmTestSupport.h"

using namespace ovrlld_test;

namespace {

std::string Joined(const std::vector<Logged>& commands, std::string Logged::*part) {
    std::string all;
    for (const Logged& c : commands) all += c.*part;
    return all;
}

void Put32LE(std::vector<uint8_t>& v, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(value >> 8 * i);
}

}  // namespace

TEST(DeviceServicesOverUsb, ButtonsAndLed) {
    vexo_emu::Scanner scanner(Rm140Profile());
    ClientRun run = RunApi(scanner, {"button", "push", "led", "7", "readled"});
    ASSERT_EQ(run.status, 0) << run.Text();
    /* Inquiry byte 50 has buttons, byte 92 two of them. */
    EXPECT_EQ(run.Step("button"), W({"button", "1", "0", "0", "030000000200000000000000000000000000000000000000"}));
    EXPECT_EQ(run.Step("push"), W({"push", "1", "0", "0", "00000000000000000000000000000000"}));
    EXPECT_EQ(run.Step("readled"), W({"readled", "1", "0", "0", "7"}));
    EXPECT_EQ(Commands(scanner, 0x2A, 0xA4).at(0).out, "0700000000000000");
    EXPECT_EQ(Commands(scanner, 0x28, 0xA1).at(0).block, "2800A1000A0D00001000");
}

TEST(DeviceServicesOverUsb, NetworkValuesAreConvertedByType) {
    vexo_emu::Scanner scanner(Rm140Profile());
    /* Type 6: one 32-bit value; type 3: bytes. */
    ClientRun run = RunApi(scanner, {"netwrite", "6", "0100000005", "netread", "6", "5", "netwrite", "3", "01020304",
                                     "profileinfo"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("netwrite", 0), W({"netwrite", "1", "0", "0", "0000000105"})) << "left in device order";
    EXPECT_EQ(run.Step("netread"), W({"netread", "1", "0", "0", "0100000005"}));
    const auto sends = Commands(scanner, 0x2A, 0xA7);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].block, "2A00A700000600000500");
    EXPECT_EQ(sends[0].out, "0000000105");
    EXPECT_EQ(sends[1].out, "01020304");
    EXPECT_EQ(run.Step("profileinfo"), W({"profileinfo", "1", "0", "0", "0", "4096", "0"}));
    EXPECT_EQ(Commands(scanner, 0x28, 0xA6).at(0).block, "2800A600000000000C00");
}

TEST(DeviceServicesOverUsb, DeviceFailureCopiesThePair) {
    vexo_emu::Scanner scanner(Rm140Profile());
    scanner.AddFault(vexo_emu::ParseFault("vanish@op=2A/A4"));
    ClientRun run = RunApi(scanner, {"led", "3"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("led"), W({"led", "0", "250", "2023"}));
}

TEST(DeviceServicesOverUsb, FlashIsWrittenAndReadInPiecesOf32K) {
    vexo_emu::ModelProfile profile = Rm140Profile();
    profile.flashSize = 70000;
    vexo_emu::Scanner scanner(profile);
    ClientRun run = RunApi(scanner, {"flashinfo", "flashwrite", "0x1234", "70000", "flashread", "70000"});
    ASSERT_EQ(run.status, 0) << run.Text();

    /* Information: the bytes per channel of the calibration format, the
     * driver's flag bit, the device's flash value in host order and the size
     * of three channels of the sensor line. */
    std::vector<uint8_t> info(40);
    info[0] = 1;
    info[1] = 0x04;
    Put32LE(info, 6, 70000);
    Put32LE(info, 10, 5100 * 3);
    EXPECT_EQ(run.Step("flashinfo"), W({"flashinfo", "1", "0", "0", Hex(info.data(), info.size()).c_str()}));
    EXPECT_EQ(Commands(scanner, 0x28, 0x6A).at(0).block, "28006A000A0D00002800");
    EXPECT_EQ(Commands(scanner, 0x28, 0x70).at(0).block, "280070000A0D00002000");

    /* The low byte of the qualifier argument goes to the block. */
    const auto writes = Commands(scanner, 0x2A, 0x86);
    EXPECT_EQ(Blocks(writes), (std::vector<std::string>{"2A008600003400800000", "2A008600003400800000",
                                                        "2A008600003400117000"}));
    const std::vector<uint8_t> pattern = Pattern(70000);
    EXPECT_EQ(Joined(writes, &Logged::out), Hex(pattern.data(), pattern.size()));

    EXPECT_EQ(Blocks(Commands(scanner, 0x28, 0x6B)), (std::vector<std::string>{
                                                         "28006B000A0D00800000", "28006B000A0D00800000",
                                                         "28006B000A0D00117000"}));
    EXPECT_EQ(run.Step("flashread").at(1), "1");
    EXPECT_EQ(run.Step("flashread").at(4), Hex(pattern.data(), pattern.size())) << "the written flash comes back";
}

TEST(DeviceServicesOverUsb, FlashFailuresCopyThePair) {
    /* A write past the end of the device's flash, and a read it refuses. */
    vexo_emu::Scanner scanner(Rm140Profile());
    scanner.AddFault(vexo_emu::ParseFault("check:3,11,00@op=28/6B"));
    ClientRun run = RunApi(scanner, {"flashwrite", "1", "15301", "flashread", "100"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("flashwrite"), W({"flashwrite", "0", "151", "2005"})) << run.Text();
    const auto read = run.Step("flashread");
    ASSERT_EQ(read.size(), 5u) << run.Text();
    EXPECT_EQ(read[1], "0");
    EXPECT_EQ(read[2] + " " + read[3], "123 2999");
    EXPECT_EQ(read[4], std::string(200, '0'));
}

TEST(DeviceServicesOverUsb, ShadingSendsTheSavedControlAndTheSignedOffset) {
    /* Saved control: a 16-bit value (host order), six forwarded bytes, the
     * offset at 8-11, image mode 2 at 16 and mode byte 5 at 17. */
    const struct {
        const char* offset;  // bytes 8-11, host order
        const char* mode17;
        const char* block;
        const char* shading;
    } cases[] = {
        {"FBFFFFFF", "05", "1234A1A2A3A4A5A6027F010500000000", "0000800005000000"},
        {"56341200", "02", "1234A1A2A3A4A5A6027F010100000000", "0000123456000000"},
        {"FFFF7F80", "00", "1234A1A2A3A4A5A6027F010000000000", "0000800001000000"},
    };
    std::vector<std::string> steps;
    for (const auto& c : cases) {
        steps.insert(steps.end(), {"rawcontrol", std::string("3412A1A2A3A4A5A6") + c.offset + "00000000" + "02" + c.mode17,
                                   "shading", "0x17F"});
    }
    vexo_emu::Scanner scanner(Rm140Profile());
    ClientRun run = RunApi(scanner, steps);
    ASSERT_EQ(run.status, 0) << run.Text();
    const auto controls = Commands(scanner, 0x2A, 0x93);
    const auto offsets = Commands(scanner, 0x2A, 0x88);
    ASSERT_EQ(controls.size(), 3u) << run.Text();
    ASSERT_EQ(offsets.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(run.Step("rawcontrol", i), W({"rawcontrol", "1", "0", "0"}));
        EXPECT_EQ(run.Step("shading", i), W({"shading", "1", "0", "0"}));
        EXPECT_EQ(controls[i].block, "2A009300000000001000");
        EXPECT_EQ(controls[i].out, cases[i].block) << i;
        EXPECT_EQ(offsets[i].block, "2A008800000000000800");
        EXPECT_EQ(offsets[i].out, cases[i].shading) << i;
    }
    EXPECT_TRUE(Commands(scanner, 0x28, 0x99).empty()) << "no raw-data format without the PRNU feature";
}

TEST(DeviceServicesOverUsb, ControlRawDataReturnsTheFormatAndRawDataIsRead) {
    vexo_emu::Scanner scanner(Rm140Profile());
    /* Mode 4 (three bytes a pixel) at byte 8, three lines at byte 10. */
    ClientRun run = RunApi(scanner, {"controlraw", "3412A1A2A3A4A5A6040003", "rawread", "100", "sonic", "40"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(Commands(scanner, 0x2A, 0x93).at(0).out, "1234A1A2A3A4A5A60400030000000000");
    EXPECT_EQ(Commands(scanner, 0x28, 0x99).at(0).block, "280099000A0D00002000");
    /* Five words in host order: 5100 pixels, 3 lines, 3 bytes a pixel. */
    EXPECT_EQ(run.Step("controlraw"),
              W({"controlraw", "1", "0", "0", ("EC130300030000000000" + std::string(44, '0')).c_str()}));

    std::vector<uint8_t> raw(100), sonic(40);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(200 + i % 40);
    for (size_t i = 0; i < sonic.size(); ++i) sonic[i] = uint8_t(0x60 + i * 5 % 32);
    EXPECT_EQ(run.Step("rawread"), W({"rawread", "1", "0", "0", Hex(raw.data(), raw.size()).c_str()}));
    EXPECT_EQ(Commands(scanner, 0x28, 0x9A).at(0).block, "28009A000A0D00006400");
    EXPECT_EQ(run.Step("sonic"), W({"sonic", "1", "0", "0", Hex(sonic.data(), sonic.size()).c_str()}));
    EXPECT_EQ(Commands(scanner, 0x28, 0x9C).at(0).block, "28009C000A0D00002800");
}

TEST(DeviceServicesOverUsb, ScanProfileListAndInfraredErase) {
    vexo_emu::Scanner scanner(Rm140Profile());
    ClientRun run = RunApi(scanner, {"profilewrite", "0102030405", "profileinfo", "profileread", "8", "profileinit",
                                     "profileinfo", "profileread", "2", "erase"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("profilewrite"), W({"profilewrite", "1", "0", "0"}));
    EXPECT_EQ(run.Step("profileinfo", 0), W({"profileinfo", "1", "0", "0", "5", "4096", "1"}));
    EXPECT_EQ(run.Step("profileread", 0), W({"profileread", "1", "0", "0", "0102030405000000"}));
    EXPECT_EQ(run.Step("profileinit"), W({"profileinit", "1", "0", "0"}));
    EXPECT_EQ(run.Step("profileinfo", 1), W({"profileinfo", "1", "0", "0", "0", "4096", "0"}));
    EXPECT_EQ(run.Step("profileread", 1), W({"profileread", "1", "0", "0", "0000"}));
    EXPECT_EQ(run.Step("erase"), W({"erase", "1", "0", "0"}));

    const auto sends = Commands(scanner, 0x2A, 0xA6);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].block, "2A00A600000100000500");
    EXPECT_EQ(sends[0].out, "0102030405");
    EXPECT_EQ(sends[1].block, "2A00A600000200000800");
    EXPECT_EQ(sends[1].out, "0000000000000000");
    EXPECT_EQ(Blocks(Commands(scanner, 0x28, 0xA6)),
              (std::vector<std::string>{"2800A600000000000C00", "2800A600000100000800", "2800A600000000000C00",
                                        "2800A600000100000200"}));
    const auto erase = Commands(scanner, 0x2A, 0xA3);
    ASSERT_EQ(erase.size(), 1u);
    EXPECT_EQ(erase[0].block, "2A00A300000000000800");
    EXPECT_EQ(erase[0].out, "0000000000000000");
}

TEST(DeviceServicesOverUsb, ExportsThatDoNothingLeaveDeviceAndPairAlone) {
    const struct {
        const char* name;
        const char* ret;
        const char* buffer;  // what the call left in its buffers, or null
    } cases[] = {
        {"CheckPushButton", "1", nullptr},       {"ResetPushButton", "1", nullptr},
        {"GetRawDataInfo", "0", nullptr},        {"ReadCaliFormat", "0", nullptr},
        {"ReadPRNURaw", "0", nullptr},           {"DetectFirmwareStatus", "0", nullptr},
        {"DownLoadFirmware", "0", nullptr},      {"ReadAsicRegister", "0", nullptr},
        {"SendAsicRegister", "1", nullptr},      {"WriteAsicRegister", "0", nullptr},
        {"DoPaperFeed", "0", nullptr},           {"LeadingSideEdge", "0", nullptr},
        {"SetConvolution", "0", nullptr},        {"SetLCD_String", "0", nullptr},
        {"SaveFirmDebug", "0", nullptr},         {"SendOpticalUnitControl", "0", nullptr},
        {"FlatbedTransLightSwitch", "1", nullptr},
        {"DetectOtherAccessories", "1", "00000000EEEE"},  // cleared over the size it was given
        {"GetLCD_String", "1", "0000"},
    };
    /* A failed selection leaves a pair that none of them may touch. */
    std::vector<std::string> steps = {"select", "usb:0x0638:0x2C73:XY99"};
    for (const auto& c : cases) steps.insert(steps.end(), {"empty", c.name});
    vexo_emu::Scanner scanner(Rm140Profile());
    ClientRun run = RunApi(scanner, steps);
    ASSERT_EQ(run.status, 0) << run.Text();
    const size_t startCommands = 3;  // the scanner start: two inquiries and the NVM read
    EXPECT_EQ(scanner.log().size(), startCommands);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        std::vector<std::string> expected = W({"empty", cases[i].name, cases[i].ret, "129", "2019"});
        if (cases[i].buffer) expected.push_back(cases[i].buffer);
        EXPECT_EQ(run.Step("empty", i), expected);
    }
}

TEST(DeviceServicesOverUsb, ADeviceThatStopsAnsweringFailsTheCallInBoundedTime) {
    /* The device takes the READ block and never answers its data phase: the
     * transfer bound ends the call with the system error, and the next
     * command finds the device again. */
    vexo_emu::Scanner scanner(Rm140Profile());
    scanner.AddFault(vexo_emu::ParseFault("timeout@op=28/A1"));
    ClientRun run = RunApi(scanner, {"readled", "led", "3", "readled"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("readled", 0), W({"readled", "0", "250", "2023", "238"})) << "the output is left alone";
    EXPECT_LT(run.elapsedMs, 20000) << "well within the 30 s a caller would take for a hang";
    EXPECT_EQ(run.Step("readled", 1).at(1), "1");
    EXPECT_EQ(run.Step("readled", 1).at(4), "3");
    const auto reads = Commands(scanner, 0x28, 0xA1);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_TRUE(reads[0].in.empty());
}
