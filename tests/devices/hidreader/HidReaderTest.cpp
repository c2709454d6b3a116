/* The HID reader library against the emulated reader 0425:8159 on the usbfs
 * bus, through its probe under umockdev-wrapper: finding the reader in a bus
 * folder, the version check, every type-B and type-A command with its
 * results and the library's codes from scripted faults, the beep and LED
 * packets byte for byte, and an ID card read with its photo decoded. */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "CardData.h"
#include "DevicePhotos.h"
#include "HidUsb.h"
#include "IdReader.h"
#include "ProbeRun.h"
#include "TempDir.h"
#include "Trm55hid.h"
#include "Wire.h"

using device_test::Find;
using device_test::ProbeLine;
using vexo_card_emu::HexText;
using vexo_hidreader_emu::HidReader;
using vexo_hidreader_emu::HidReaderOptions;
using vexo_hidreader_emu::HidUsb;

namespace {

constexpr const char* kFolder = "/dev/bus/usb/001/";

std::vector<ProbeLine> Probe(HidUsb& usb, std::vector<std::string> calls, bool open = true) {
    if (open) calls.insert(calls.begin(), std::string("open:") + kFolder);
    return device_test::RunProbe(usb.bus(), HIDREADER_PROBE, calls);
}

HidReaderOptions WithFault(const std::string& fault) {
    HidReaderOptions o;
    o.faults.push_back(vexo_hidreader_emu::ParseHidFault(fault));
    return o;
}

std::string Untouched(size_t n) { return std::string(2 * n, 'E'); }

/* A short device file (fewer than 18 bytes) and a device of other ids sit
 * in the folder beside the reader. */
void Neighbours(HidUsb& usb) {
    usb.bus().AddSysfsEntry(
        "P: /devices/pci0000:00/0000:00:14.0/usb1/1-9\nN: bus/usb/001/009=0102030405\nE: SUBSYSTEM=usb\n");
}

TEST(TrmHid, OpenFindsTheReaderInItsFolder) {
    HidReader reader(HidReaderOptions{});
    HidUsb usb;
    Neighbours(usb);
    usb.Add(reader, 5, 3);
    /* A folder of other files: a device descriptor of other ids, a short one. */
    vexo_test::TempDir others;
    vexo_test::WriteFile(others.file("001"), std::string("\x12\x01\x00\x02\x00\x00\x00\x40\x34\x12\x78\x56"
                                                         "\x00\x01\x01\x02\x00\x01", 18));
    vexo_test::WriteFile(others.file("002"), "short");
    /* The folder without its "/" names paths that do not exist. */
    const std::vector<ProbeLine> lines =
        Probe(usb, {"close", "open:/dev/bus/usb/001", "open:/dev/bus/usb/001/", "close", "open:/dev/bus/usb/009/",
                    "open:" + others.path() + "/", "samstatus"},
              true);
    EXPECT_EQ(Find(lines, "open").result, "0");
    EXPECT_EQ(Find(lines, "open", 1).result, "-2");
    EXPECT_EQ(Find(lines, "open", 2).result, "0");
    EXPECT_EQ(Find(lines, "open", 3).result, "-1");
    EXPECT_EQ(Find(lines, "open", 4).result, "-2");
    EXPECT_EQ(Find(lines, "samstatus").result, "-2");
    /* Every open that found the reader asked the version: 55 AA 04 30 FF FF CB. */
    const std::vector<std::string> requests = reader.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "55AA0430FFFFCB");
    EXPECT_EQ(requests[1], "55AA0430FFFFCB");
}

/* Closing with no reader open still releases interface 0 on the closed
 * descriptor, and its failure is shown. */
TEST(TrmHid, CloseWithoutAReaderShowsTheFailedRelease) {
    testing::internal::CaptureStdout();
    Trm55HID_CloseDevice();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Release interface failed (9)\nReleaseIntf ret = -1\n");
}

/* The id as text runs the SAM id command: with no reader open, its failure
 * is shown under that command's name and the text is left as it was. */
TEST(TrmHid, TheSamIdTextFailsAsTheSamIdCommand) {
    char text[64] = "untouched";
    testing::internal::CaptureStdout();
    const int result = Trm55HID_TypeBGetSAMIDStr(text);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Set report failed (9)\nTypeBGetSAMID: write failed(-1)\n");
    EXPECT_EQ(result, -2);
    EXPECT_STREQ(text, "untouched");
}

/* The id as text: two 16-bit and three 32-bit little-endian numbers. */
TEST(TrmHid, TheSamIdTextReadsLittleEndianNumbers) {
    HidReaderOptions o;
    o.card.setup.samId = {0x34, 0x12, 0x78, 0x56, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x0A, 0x0B, 0x8C};
    HidReader reader(o);
    HidUsb usb;
    usb.Add(reader);
    const ProbeLine text = Find(Probe(usb, {"samidstr"}), "samidstr");
    EXPECT_EQ(text.result, "144");
    EXPECT_EQ(text.data.at(0), "4660.22136-67305985-0134678021-2349533705");
}

/* What the library prints: the open's steps, the release at close, and the
 * card number's length, which no other command shows; and the time-out of
 * its report requests. */
TEST(TrmHid, MessagesAndReportTimeOutsOfAnOpenCommandsAndClose) {
    HidReader reader(HidReaderOptions{});
    HidUsb usb;
    usb.Add(reader);
    vexo_test::TempDir dir;
    const std::string printed = dir.file("stdout");
    const std::vector<ProbeLine> lines =
        Probe(usb, {"stdout:" + printed, std::string("open:") + kFolder, "find", "select", "cardno", "select", "close"}, false);
    EXPECT_EQ(Find(lines, "cardno").result, "144");
    /* Every report request waits at most 1,000 ms. */
    EXPECT_EQ(usb.ReportTimeouts(0), (std::set<uint32_t>{1000}));
    EXPECT_EQ(vexo_test::ReadFile(printed),
              "Open /dev/bus/usb/001/002 +++\nOpen /dev/bus/usb/001/002 success\nvid = 0x425, pid = 0x8159\n"
              "Find trm55hid\nDisconnect device ret = 0\nClaimIntf ret = 0\n"
              "TypeBReadCardNo: wDataLen=12\n"
              "ReleaseIntf ret = 0\n");
}

TEST(TrmHid, ReaderTypes) {
    const struct {
        uint8_t type;
        const char* open;
    } cases[] = {{0x02, "0"}, {0x03, "0"}, {0x14, "0"}, {0x18, "0"}, {0x1A, "0"}, {0x01, "-6"}, {0x15, "-6"}};
    for (const auto& c : cases) {
        HidReaderOptions o;
        o.readerType = c.type;
        HidReader reader(o);
        HidUsb usb;
        usb.Add(reader);
        const std::vector<ProbeLine> lines = Probe(usb, {"samstatus"});
        EXPECT_EQ(Find(lines, "open").result, c.open) << int(c.type);
        /* A refused reader is closed again: nothing more is written. */
        EXPECT_EQ(Find(lines, "samstatus").result, c.open[0] == '0' ? "144" : "-2") << int(c.type);
    }
    /* A reader that does not tell its version is closed again too. */
    HidReader silent(WithFault("silence@cmd=5530"));
    HidUsb usb;
    usb.Add(silent);
    const std::vector<ProbeLine> lines = Probe(usb, {"samstatus"});
    EXPECT_EQ(Find(lines, "open").result, "-5");
    EXPECT_EQ(Find(lines, "samstatus").result, "-2");
}

TEST(TrmHid, TypeBCommands) {
    HidReaderOptions o;
    const device_test::Record record = device_test::PortraitRecord();
    o.card.setup.photo.assign(record.begin(), record.end());
    HidReader reader(o);
    HidUsb usb;
    usb.Add(reader);
    const std::vector<ProbeLine> lines =
        Probe(usb, {"samstatus", "samid", "samidstr", "find", "select", "cardno", "base", "basefp", "app"});
    EXPECT_EQ(Find(lines, "samstatus").result, "144");
    EXPECT_EQ(Find(lines, "samid").data.at(0), HexText(vexo_card_emu::SamId()));
    EXPECT_EQ(Find(lines, "samidstr").data.at(0), vexo_card_emu::kSamIdText);
    EXPECT_EQ(Find(lines, "find").result, "159");
    EXPECT_EQ(Find(lines, "find").data.at(0), "00000000");
    EXPECT_EQ(Find(lines, "select").result, "144");
    EXPECT_EQ(Find(lines, "cardno").data.at(0), HexText(vexo_idreader_emu::CardSerial()));
    const std::string base = HexText(vexo_card_emu::IdBaseMessage(o.card.setup.photo));
    EXPECT_EQ(Find(lines, "base").result, "144");
    EXPECT_EQ(Find(lines, "base").data.at(0), base + Untouched(1333 - 1284));
    EXPECT_EQ(Find(lines, "basefp").result, "144");
    EXPECT_EQ(Find(lines, "basefp").data.at(0).substr(0, 12), "010004000400");
    EXPECT_EQ(Find(lines, "app").data.at(0),
              "0046" + HexText(vexo_card_emu::IdAppMsg()) + Untouched(282 - 72));
    /* The fixed requests. */
    const std::vector<std::string> requests = reader.Requests();
    const std::vector<std::string> expected = {"55AA0430FFFFCB",       "AAAAAA96690003 11FFED", "AAAAAA9669000312FFEE",
                                               "AAAAAA9669000312FFEE", "AAAAAA9669000320 0122", "AAAAAA96690003200221",
                                               "AAAAAA96690003300536", "AAAAAA96690003300132", "AAAAAA96690003301023",
                                               "AAAAAA96690003300330"};
    ASSERT_EQ(requests.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        std::string e = expected[i];
        e.erase(std::remove(e.begin(), e.end(), ' '), e.end());
        EXPECT_EQ(requests[i], e) << i;
    }
}

/* The library's codes from faults of the reply: each command's result and
 * its out buffer left as it was. */
TEST(TrmHid, TypeBFaults) {
    const struct {
        const char* fault;
        const char* call;
        const char* result;
    } cases[] = {
        {"set-report@cmd=12FF", "samid", "-2"},     {"silence@cmd=12FF", "samid", "-3"},
        {"empty:4@cmd=12FF", "samid", "-3"},        {"head@cmd=12FF", "samid", "-3"},
        {"beep-answer@cmd=11FF", "samstatus", "-5"}, {"bad-sum@cmd=12FF", "samid", "-6"},
        {"bad-sum@cmd=3005", "cardno", "-6"},       {"length:4@cmd=12FF", "samid", "-7"},
        {"length:4@cmd=2002", "select", "-7"},      {"length:4@cmd=3005", "cardno", "-7"},
        {"length:12@cmd=2001", "find", "-7"},       {"length:3@cmd=3001", "base", "-7"},
        {"short-report@cmd=3001", "base", "-3"},    {"length:1400@cmd=3001", "base", "-3"},
        {"status:41@cmd=2002", "select", "65"},
    };
    for (const auto& c : cases) {
        HidReader reader(WithFault(c.fault));
        HidUsb usb;
        usb.Add(reader);
        const std::vector<ProbeLine> lines = Probe(usb, {"find", c.call});
        const ProbeLine& line = Find(lines, c.call);
        EXPECT_EQ(line.result, c.result) << c.fault;
        if (c.result[0] == '-' && !line.data.empty()) {
            EXPECT_EQ(line.data.at(0).find_first_not_of('E'), std::string::npos) << c.fault;
        }
    }
}

/* Lengths the commands accept, and the copies they make. */
TEST(TrmHid, TypeBLengths) {
    {
        HidReader reader(WithFault("length:4@cmd=2001"));
        HidUsb usb;
        usb.Add(reader);
        const ProbeLine find = Find(Probe(usb, {"find"}), "find");
        EXPECT_EQ(find.result, "159");
        EXPECT_EQ(find.data.at(0), Untouched(4));
    }
    {
        HidReader reader(WithFault("length:4@cmd=3001"));
        HidUsb usb;
        usb.Add(reader);
        const ProbeLine base = Find(Probe(usb, {"find", "base"}), "base");
        EXPECT_EQ(base.result, "144");
        EXPECT_EQ(base.data.at(0), Untouched(1333));
    }
    {
        /* 296 data bytes: 280 of them, and the count 01 18. */
        HidReader reader(WithFault("length:300@cmd=3003"));
        HidUsb usb;
        usb.Add(reader);
        const ProbeLine app = Find(Probe(usb, {"find", "app"}), "app");
        EXPECT_EQ(app.result, "144");
        EXPECT_EQ(app.data.at(0).substr(0, 4), "0118");
        EXPECT_EQ(app.data.at(0).size(), 2u * 282);
        EXPECT_EQ(app.data.at(0).substr(4, 140), HexText(vexo_card_emu::IdAppMsg()));
    }
    {
        /* A total of 2,387 bytes: whole reports would reach past the
         * 2,400-byte buffer; the copy stops at its end. */
        HidReader reader(WithFault("length:2380@cmd=3010"));
        HidUsb usb;
        usb.Add(reader);
        const ProbeLine fp = Find(Probe(usb, {"find", "basefp"}), "basefp");
        EXPECT_EQ(fp.result, "144");
        EXPECT_EQ(fp.data.at(0).substr(2 * 2376), Untouched(2389 - 2376));
    }
    {
        /* Empty reports before the reply: three are waited out, four give up. */
        HidReader reader(WithFault("empty:3@cmd=12FF"));
        HidUsb usb;
        usb.Add(reader);
        EXPECT_EQ(Find(Probe(usb, {"samid"}), "samid").result, "144");
        EXPECT_EQ(usb.GetReports(0), 1 + 3 + 1);
    }
}

TEST(TrmHid, BeepAndLedPackets) {
    HidReader reader(WithFault("bad-sum@cmd=C0FF#4"));
    HidUsb usb;
    usb.Add(reader);
    const std::vector<ProbeLine> lines = Probe(usb, {"beep:1:1", "beep:0:0", "beep:1:0", "beep:0:1"});
    EXPECT_EQ(Find(lines, "beep").result, "144");
    EXPECT_EQ(Find(lines, "beep", 1).result, "144");
    EXPECT_EQ(Find(lines, "beep", 2).result, "144");
    EXPECT_EQ(Find(lines, "beep", 3).result, "-6");
    const std::vector<std::string> requests = reader.Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[1], "AAAAAA9669C0FF0369");
    EXPECT_EQ(requests[2], "AAAAAA9669C0FF006A");
    EXPECT_EQ(requests[3], "AAAAAA9669C0FF0268");
    EXPECT_EQ(requests[4], "AAAAAA9669C0FF016B");
    EXPECT_EQ(reader.Signals(), (std::vector<uint8_t>{3, 0, 2, 1}));
    /* Answers of 7 and 8 bytes, shorter than 9. */
    for (const char* fault : {"length:0@cmd=C0FF", "length:1@cmd=C0FF"}) {
        HidReader shorter(WithFault(fault));
        HidUsb other;
        other.Add(shorter);
        EXPECT_EQ(Find(Probe(other, {"beep:1:1"}), "beep").result, "-5") << fault;
    }
    /* A beep answer arriving for a command. */
    HidReader beep(WithFault("beep-answer@cmd=2001"));
    HidUsb third;
    third.Add(beep);
    EXPECT_EQ(Find(Probe(third, {"find"}), "find").result, "-5");
}

TEST(TrmHid, TypeACommandsOnTheM1Card) {
    HidReader reader(HidReaderOptions{});
    HidUsb usb;
    usb.Add(reader);
    const std::string key = "FFFFFFFFFFFF", id = HexText(vexo_hidreader_emu::M1CardId());
    const std::vector<ProbeLine> lines =
        Probe(usb, {"aver", "asearch", "acid", "aread:04:00", "aauth:60:04:00:" + key + ":" + id, "aread:04:00",
                    "awrite:05:00:00112233445566778899AABBCCDDEEFF", "aread:05:00", "areadency:60:08:00:" + key,
                    "awriteency:60:09:00:" + key + ":0F0E0D0C0B0A09080706050403020100",
                    "aauth:60:04:00:A0A1A2A3A4A5:" + id});
    EXPECT_EQ(Find(lines, "aver").result, "144");
    EXPECT_EQ(Find(lines, "aver").data.at(0), "140107");
    EXPECT_EQ(Find(lines, "asearch").result, "159");
    EXPECT_EQ(Find(lines, "asearch").data.at(0), "01");
    EXPECT_EQ(Find(lines, "acid").result, "144");
    EXPECT_EQ(Find(lines, "acid").data.at(0), id);
    /* Not authenticated: the card's refusal is a short reply. */
    EXPECT_EQ(Find(lines, "aread").result, "-7");
    EXPECT_EQ(Find(lines, "aread").data.at(0), Untouched(16));
    EXPECT_EQ(Find(lines, "aauth").result, "144");
    EXPECT_EQ(Find(lines, "aread", 1).data.at(0), "04040404040404040404040404040404");
    EXPECT_EQ(Find(lines, "awrite").result, "144");
    EXPECT_EQ(Find(lines, "aread", 2).data.at(0), "00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(Find(lines, "areadency").data.at(0), "08080808080808080808080808080808");
    EXPECT_EQ(Find(lines, "awriteency").result, "144");
    const auto block9 = reader.Block(9);
    EXPECT_EQ(HexText(vexo_card_emu::Bytes(block9.begin(), block9.end())), "0F0E0D0C0B0A09080706050403020100");
    /* A wrong key: the card answers N in place of V. */
    EXPECT_EQ(Find(lines, "aauth", 1).result, "-8");
    const std::vector<std::string> requests = reader.Requests();
    EXPECT_EQ(requests.at(1), "55AA0430FFFFCB");
    EXPECT_EQ(requests.at(2), "55AA0401FFFFFA");
    EXPECT_EQ(requests.at(3), "55AA0402FFFFF9");
    EXPECT_EQ(requests.at(5), "55AA1016FF600400" + key + id + "9D");
}

TEST(TrmHid, TypeAFaults) {
    const struct {
        const char* fault;
        const char* result;
    } cases[] = {{"echo:41@cmd=5501", "-8"},  {"bad-sum@cmd=5501", "-6"},  {"length:5@cmd=5501", "-7"},
                 {"length:62@cmd=5501", "-3"}, {"head@cmd=5501", "-3"},    {"set-report@cmd=5501", "-2"},
                 {"silence@cmd=5501", "-3"}};
    for (const auto& c : cases) {
        HidReader reader(WithFault(c.fault));
        HidUsb usb;
        usb.Add(reader);
        const ProbeLine search = Find(Probe(usb, {"asearch"}), "asearch");
        EXPECT_EQ(search.result, c.result) << c.fault;
        EXPECT_EQ(search.data.at(0), Untouched(1)) << c.fault;
    }
}

/* The reader leaves the bus: that command and the next fail. */
TEST(TrmHid, ReaderThatLeavesTheBus) {
    HidReader reader(WithFault("hangup@cmd=2001"));
    HidUsb usb;
    usb.Add(reader);
    const std::vector<ProbeLine> lines = Probe(usb, {"find", "select"});
    EXPECT_EQ(Find(lines, "find").result, "-3");
    EXPECT_EQ(Find(lines, "select").result, "-2");
}

/* A whole ID card read: the base message's photo record decodes into the
 * BMP of the card's photo. */
TEST(TrmHid, ReadsAnIdCardAndItsPhoto) {
    HidReaderOptions o;
    o.card.setup.holder = vexo_card_emu::HmtHolder();
    const device_test::Record record = device_test::PortraitRecord();
    o.card.setup.photo.assign(record.begin(), record.end());
    HidReader reader(o);
    HidUsb usb;
    usb.Add(reader);
    vexo_test::TempDir dir;
    vexo_test::WriteFile(dir.file("photo.wlt"), std::string(record.begin(), record.end()));
    const std::vector<ProbeLine> lines =
        Probe(usb, {"find", "select", "base", "dewlt:" + dir.file("photo.wlt") + ":" + dir.file("photo.bmp")});
    ASSERT_EQ(Find(lines, "base").result, "144");
    const std::string base = Find(lines, "base").data.at(0);
    EXPECT_EQ(base.substr(2 * (4 + 256), 2 * 1024), HexText(vexo_card_emu::Bytes(record.begin(), record.end())));
    EXPECT_EQ(base.substr(8, 2 * 256), HexText(vexo_card_emu::IdText(vexo_card_emu::HmtHolder())));
    EXPECT_EQ(Find(lines, "dewlt").result, "1");
    std::vector<unsigned char> bmp(38862, 0xEE);
    ASSERT_EQ(Trm55HID_Dewlt(record.data(), bmp.data()), 1);
    EXPECT_TRUE(vexo_test::ReadFile(dir.file("photo.bmp")) == std::string(bmp.begin(), bmp.end()));
    int status = -1;
    EXPECT_EQ(vexo_test::RunCommand("identify -format '%w %h' " + dir.file("photo.bmp"), &status), "102 126");
}

}  // namespace
