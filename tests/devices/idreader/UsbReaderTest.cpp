/* The ID-card reader library over USB: the probe, run under umockdev-wrapper,
 * against the emulated readers of the five kinds on the usbfs bus. The
 * search, the reads with their records and the one-call read, the device
 * table's rules (interface entries, root hubs, many devices, equal ids, the
 * usbdev files), the open results from USB faults, the USB-serial line
 * set-up, and transfers that time out without a stale completion after. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "DevicePhotos.h"
#include "FqxRarod.h"
#include "ProbeRun.h"
#include "ReaderTestSupport.h"
#include "ReaderUsb.h"
#include "TempDir.h"
#include "Wire.h"

using vexo_idreader_emu::IdReader;
using vexo_idreader_emu::ReaderOptions;
using vexo_idreader_emu::ReaderUsb;
using vexo_idreader_emu::UsbReaderDevice;

namespace {

using Line = device_test::ProbeLine;
using device_test::Find;

std::vector<Line> Probe(ReaderUsb& usb, const std::vector<std::string>& calls) {
    return device_test::RunProbe(usb.bus(), IDREADER_PROBE, calls);
}

std::vector<std::string> Devices(const std::vector<Line>& lines) {
    std::vector<std::string> devices;
    for (const Line& l : lines)
        if (l.name == "dev") devices.push_back(l.result + " " + l.data.at(0) + " " + l.data.at(1) + " " + l.data.at(2));
    return devices;
}

std::string Hex(const std::string& text) { return vexo_card_emu::HexText(vexo_card_emu::Bytes(text.begin(), text.end())); }

ReaderOptions Portrait(const vexo_card_emu::IdHolder& holder = vexo_card_emu::ResidentHolder()) {
    ReaderOptions o;
    o.setup.holder = holder;
    const device_test::Record record = device_test::PortraitRecord();
    o.setup.photo.assign(record.begin(), record.end());
    return o;
}

UsbReaderDevice Kind(int kind, int devnum = 2, int port = 1) {
    UsbReaderDevice d;
    d.kind = kind;
    d.devnum = devnum;
    d.port = port;
    return d;
}

class FqxUsbKinds : public testing::TestWithParam<int> {};

/* Each searched kind is found and kept: the SAM answers, the card reads
 * with its record and photo, over the kind's own transfers. */
TEST_P(FqxUsbKinds, SearchOpensTheReaderAndReadsTheCard) {
    const int kind = GetParam();
    IdReader reader(Portrait());
    ReaderUsb usb;
    usb.Add(reader, Kind(kind));
    vexo_test::TempDir dir;
    const std::vector<Line> lines =
        Probe(usb, {"initcomm:usb", "kind", "path", "auth", "read:" + dir.path(), "samid", "outep", "close"});
    EXPECT_EQ(Find(lines, "initcomm").result, "1");
    EXPECT_EQ(Find(lines, "kind").result, std::to_string(kind));
    EXPECT_EQ(Find(lines, "path").result, "/dev/bus/usb/001/002");
    EXPECT_EQ(Find(lines, "auth").result, "144");
    EXPECT_EQ(Find(lines, "read").result, "1");
    EXPECT_EQ(vexo_test::ReadFile(dir.file("text")), idreader_test::TextRecord(vexo_card_emu::ResidentHolder()));
    const std::string bmp = vexo_test::ReadFile(dir.file("bmp"));
    ASSERT_NE(GetBMP(reader.options().setup.photo.data()), nullptr);
    EXPECT_TRUE(bmp == std::string(reinterpret_cast<const char*>(g_szBmpData), 38862));
    EXPECT_EQ(Find(lines, "samid").result, "1");
    EXPECT_EQ(Find(lines, "samid").data.at(0), "5-1-20211115-12345678-987654321");
    /* Kinds 4 and 5 take their OUT endpoint from the configuration. */
    EXPECT_EQ(Find(lines, "outep").result, kind >= 4 ? "2" : "1");
    EXPECT_EQ(reader.Requests().front(), "AAAAAA9669000312FFEE");
    EXPECT_GE(usb.Releases(0), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FqxUsbKinds, testing::Values(1, 2, 4, 5),
                         [](const testing::TestParamInfo<int>& i) { return "kind" + std::to_string(i.param); });

/* 2109:7638 is not searched: only its own open reaches it, driven as kind 2. */
TEST(FqxUsb, KindThreeOpensOnlyByItsOwnCall) {
    IdReader reader(Portrait());
    ReaderUsb usb;
    usb.Add(reader, Kind(3));
    const std::vector<Line> lines = Probe(usb, {"initcomm:usb", "open:3:0", "kind", "cmd:ReadSamIdCmd", "open:3:1"});
    EXPECT_EQ(Find(lines, "initcomm").result, "0");
    EXPECT_EQ(Find(lines, "open").result, "0");
    EXPECT_EQ(Find(lines, "kind").result, "2");
    EXPECT_EQ(Find(lines, "cmd").result, "144");
    EXPECT_EQ(Find(lines, "open", 1).result, "-1");
}

struct InfoCase {
    const char* name;
    vexo_card_emu::IdHolder holder;
};

class FqxUsbInfo : public testing::TestWithParam<InfoCase> {};

/* The one-call read: the record of the card's kind, the BMP appended to the
 * file behind what it held. */
TEST_P(FqxUsbInfo, OneCallReadGivesTheKindsRecordAndAppendsTheBmp) {
    IdReader reader(Portrait(GetParam().holder));
    ReaderUsb usb;
    usb.Add(reader, Kind(4));
    vexo_test::TempDir dir;
    const std::string bmp = dir.file("photo.bmp");
    vexo_test::WriteFile(bmp, "old");
    const std::vector<Line> lines = Probe(usb, {"info:3:" + bmp});
    EXPECT_EQ(Find(lines, "info").result, "0");
    EXPECT_EQ(Find(lines, "info").data.at(0), Hex(idreader_test::InfoRecord(GetParam().holder)));
    const std::string file = vexo_test::ReadFile(bmp);
    ASSERT_EQ(file.size(), 3u + 38862u);
    EXPECT_EQ(file.substr(0, 5), "oldBM");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FqxUsbInfo,
                         testing::Values(InfoCase{"resident", vexo_card_emu::ResidentHolder()},
                                         InfoCase{"foreigner", vexo_card_emu::ForeignerHolder()},
                                         InfoCase{"hmt", vexo_card_emu::HmtHolder()}),
                         [](const testing::TestParamInfo<InfoCase>& i) { return i.param.name; });

TEST(FqxUsb, OneCallReadResults) {
    ReaderOptions noCard = Portrait();
    noCard.setup.card = false;
    IdReader reader(noCard);
    ReaderUsb usb;
    usb.Add(reader, Kind(4));
    /* A time-out of 0 makes one attempt. */
    std::vector<Line> lines = Probe(usb, {"info:0"});
    EXPECT_EQ(Find(lines, "info").result, "-11");
    int reads = 0;
    for (const std::string& r : reader.Requests()) reads += r.substr(14, 4) == "3001";
    EXPECT_EQ(reads, 1);
    /* A photo that does not decode. */
    ReaderOptions badPhoto = Portrait();
    badPhoto.setup.photo.assign(1024, 0x33);
    IdReader unreadable(badPhoto);
    ReaderUsb other;
    other.Add(unreadable, Kind(4));
    vexo_test::TempDir dir;
    lines = Probe(other, {"info:1:" + dir.file("x.bmp")});
    EXPECT_EQ(Find(lines, "info").result, "-11");
    EXPECT_FALSE(vexo_test::FileExists(dir.file("x.bmp")));
    ReaderUsb empty;
    EXPECT_EQ(Find(Probe(empty, {"info:1"}), "info").result, "-3");
}

/* Readers of several kinds and two of one kind: the search goes kind by
 * kind and index by index, closes each reader whose SAM fails, and keeps
 * the first that answers. */
TEST(FqxUsb, SearchKeepsTheFirstReaderWhoseSamAnswers) {
    ReaderOptions silent = Portrait();
    silent.setup.samStatus = 0x66;
    IdReader kind1(silent), first4(silent), second4(Portrait());
    ReaderUsb usb;
    usb.Add(kind1, Kind(1, 2, 1));
    usb.Add(first4, Kind(4, 3, 2));
    usb.Add(second4, Kind(4, 4, 3));
    const std::vector<Line> lines = Probe(usb, {"initcomm:usb", "kind", "path", "auth"});
    EXPECT_EQ(Find(lines, "initcomm").result, "1");
    EXPECT_EQ(Find(lines, "kind").result, "4");
    EXPECT_EQ(Find(lines, "path").result, "/dev/bus/usb/001/004");
    EXPECT_EQ(Find(lines, "auth").result, "144");
    EXPECT_EQ(usb.Releases(0), 1);
    EXPECT_EQ(kind1.Requests().size(), 1u);
    /* Index order is the order sysfs lists the two: the silent one, when
     * tried first, was released again. */
    EXPECT_EQ(size_t(usb.Releases(1)), first4.Requests().size());
    EXPECT_EQ(usb.Releases(2), 0);
}

TEST(FqxUsb, NoReaderMeansNothingStaysOpen) {
    ReaderUsb usb;
    usb.AddOther(0x1234, 0x5678, 1, 2, 1);
    const std::vector<Line> lines = Probe(usb, {"initcomm:usb", "path", "hid", "auth"});
    EXPECT_EQ(Find(lines, "initcomm").result, "0");
    EXPECT_EQ(Find(lines, "path").result, "-");
    EXPECT_EQ(Find(lines, "hid").result, "0");
    EXPECT_EQ(Find(lines, "auth").result, "0");
}

/* The device table: interface entries (a ":" in the name) and names that
 * begin neither with a digit nor with "usb" are left out, a root hub is
 * listed, an entry of a key already listed is skipped; equal ids open by
 * index, and the exported count counts them. */
TEST(FqxUsb, DeviceTableRules) {
    IdReader a(Portrait()), b(Portrait());
    ReaderUsb usb;
    usb.bus().AddSysfsEntry("P: /devices/pci0000:00/0000:00:14.0/usb1\nE: SUBSYSTEM=usb\nA: busnum=1\nA: devnum=1\n"
                            "H: descriptors=12010002090000400000000000000000\n");
    usb.Add(a, Kind(4, 2, 1));
    usb.Add(b, Kind(4, 3, 2));
    const std::string kind4 = vexo_card_emu::HexText(vexo_idreader_emu::KindDescriptors(4));
    auto entry = [&](const std::string& path, int bus, int dev) {
        return "P: /devices/pci0000:00/0000:00:14.0/" + path + "\nE: SUBSYSTEM=usb\nA: busnum=" + std::to_string(bus) +
               "\nA: devnum=" + std::to_string(dev) + "\nH: descriptors=" + kind4 + "\n";
    };
    usb.bus().AddSysfsEntry(entry("usb1/1-1/1-1:1.0", 9, 9));
    usb.bus().AddSysfsEntry(entry("usb1/1-7", 1, 2));
    usb.bus().AddSysfsEntry(entry("other5", 8, 8));
    const std::vector<Line> lines = Probe(usb, {"open:4:0", "path", "closeusb", "open:4:1", "path", "closeusb",
                                                "open:4:2", "devs", "count:0400:C35A", "count:0000:0000",
                                                "count:10C4:8468"});
    EXPECT_EQ(Find(lines, "open").result, "0");
    EXPECT_EQ(Find(lines, "open", 1).result, "0");
    EXPECT_EQ(Find(lines, "open", 2).result, "-1");
    std::set<std::string> paths = {Find(lines, "path").result, Find(lines, "path", 1).result};
    EXPECT_EQ(paths, (std::set<std::string>{"/dev/bus/usb/001/002", "/dev/bus/usb/001/003"}));
    /* One entry per key: 1-1 and 1-7 both say bus 1, device 2. */
    std::vector<std::string> devices = Devices(lines);
    ASSERT_EQ(devices.size(), 3u);
    std::sort(devices.begin(), devices.end());
    EXPECT_EQ(devices[0], "1 1 0000:0000 usb1");
    EXPECT_TRUE(devices[1] == "1 2 0400:C35A 1-1" || devices[1] == "1 2 0400:C35A 1-7") << devices[1];
    EXPECT_EQ(devices[2], "1 3 0400:C35A 1-2");
    EXPECT_EQ(Find(lines, "count").result, "2");
    EXPECT_EQ(Find(lines, "count", 1).result, "1");  // the root hub's descriptor has ids 0000:0000
    EXPECT_EQ(Find(lines, "count", 2).result, "0");
}

/* A table entry holds its device's open file while the device is open, and
 * -1 before the open and after the close. */
TEST(FqxUsb, TheTableHoldsTheOpenFileWhileTheDeviceIsOpen) {
    IdReader reader(Portrait());
    ReaderUsb usb;
    usb.Add(reader, Kind(4, 2, 1));
    usb.AddOther(0x1234, 0x5678, 1, 3, 2);
    const std::vector<Line> lines = Probe(usb, {"open:4:0", "devs", "closeusb", "devs"});
    ASSERT_EQ(Find(lines, "open").result, "0");
    std::vector<std::string> open, closed;
    int at = 0;
    for (const Line& l : lines) {
        if (l.name == "closeusb") at = 1;
        if (l.name == "dev") (at ? closed : open).push_back(l.data.at(1) + " " + l.data.at(3));
    }
    std::sort(open.begin(), open.end());
    std::sort(closed.begin(), closed.end());
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[1], "1234:5678 -1");
    EXPECT_EQ(open[0].substr(0, 10), "0400:C35A ");
    EXPECT_GE(std::atoi(open[0].c_str() + 10), 0) << open[0];
    EXPECT_EQ(closed, (std::vector<std::string>{"0400:C35A -1", "1234:5678 -1"}));
}

/* A device whose descriptor attribute is shorter than 18 bytes stays in the
 * table but matches no ids, even where its first bytes hold some. */
TEST(FqxUsb, ShortDeviceDescriptorMatchesNoIds) {
    ReaderUsb usb;
    usb.bus().AddSysfsEntry("P: /devices/pci0000:00/0000:00:14.0/usb1/1-9\nE: SUBSYSTEM=usb\nA: busnum=1\n"
                            "A: devnum=9\nH: descriptors=120100020900004000045AC3\n");
    const std::vector<Line> lines = Probe(usb, {"count:0400:C35A", "devs"});
    EXPECT_EQ(Find(lines, "count").result, "0");
    EXPECT_EQ(Devices(lines), std::vector<std::string>{"1 9 0000:0000 1-9"});
}

/* 28 entries: a 29th device is not listed, the others are unaffected. */
TEST(FqxUsb, TheTableHoldsTwentyEightDevices) {
    ReaderUsb usb;
    for (int i = 0; i < 29; ++i) usb.AddOther(0x1234, uint16_t(0x5600 + i), 1, 2 + i, 1 + i);
    const std::vector<Line> lines = Probe(usb, {"open:4:0", "devs"});
    EXPECT_EQ(Find(lines, "open").result, "-1");
    const std::vector<std::string> devices = Devices(lines);
    EXPECT_EQ(devices.size(), 28u);
    std::set<std::string> unique(devices.begin(), devices.end());
    EXPECT_EQ(unique.size(), 28u);
}

/* Without /dev/bus/usb the device files are /dev/usbdevB.D. */
TEST(FqxUsb, UsbdevFilesWhenThereIsNoBusFolder) {
    IdReader reader(Portrait());
    ReaderUsb usb;
    UsbReaderDevice d = Kind(4, 5, 1);
    d.nodeName = "usbdev1.5";
    usb.Add(reader, d);
    const std::vector<Line> lines = Probe(usb, {"initcomm:usb", "path", "auth"});
    EXPECT_EQ(Find(lines, "initcomm").result, "1");
    EXPECT_EQ(Find(lines, "path").result, "/dev/usbdev1.5");
    EXPECT_EQ(Find(lines, "auth").result, "144");
}

/* The open of a kind against USB faults: claims retried after a detach,
 * a detach that fails, a HID descriptor that fails or comes short (an
 * empty answer is short, not failed), a bridge set-up that stalls. */
TEST(FqxUsb, OpenResultsFromUsbFaults) {
    vexo_idreader_emu::UsbFaults emptyHid;
    emptyHid.hidDescriptorBytes = 0;
    const struct {
        const char* name;
        int kind;
        vexo_idreader_emu::UsbFaults faults;
        const char* result;
        int claims;
    } cases[] = {
        {"claimed at once", 4, {}, "0", 1},
        {"claimed after two detaches", 4, {2, true}, "0", 3},
        {"claim refused four times", 4, {4, true}, "-2", 4},
        {"no kernel driver to detach", 4, {1, false}, "-3", 1},
        {"detach refused", 5, {1, true, 5}, "-3", 1},
        {"HID descriptor fails", 1, {0, false, 0, true}, "13", 1},
        {"HID descriptor short", 1, {0, false, 0, false, true}, "14", 1},
        {"HID descriptor empty", 1, emptyHid, "14", 1},
        {"bridge set-up stalls", 2, {0, false, 0, false, false, true}, "-3", 1},
    };
    for (const auto& c : cases) {
        IdReader reader(Portrait());
        ReaderUsb usb;
        UsbReaderDevice d = Kind(c.kind);
        d.faults = c.faults;
        usb.Add(reader, d);
        const std::vector<Line> lines = Probe(usb, {"open:" + std::to_string(c.kind) + ":0", "open:1:3"});
        EXPECT_EQ(Find(lines, "open").result, c.result) << c.name;
        EXPECT_EQ(usb.Claims(0), c.claims) << c.name;
        EXPECT_EQ(Find(lines, "open", 1).result, "-1") << c.name;
    }
}

/* The USB layer's own results, from the device's errors: the claim, the
 * detach and the two HID descriptor requests. */
TEST(FqxUsb, LayerResultsFromUsbFaults) {
    using vexo_idreader_emu::UsbFaults;
    auto claim = [](int error) {
        UsbFaults f;
        f.claimBusy = 1;
        f.claimErrno = error;
        return f;
    };
    auto detach = [](int error) {
        UsbFaults f;
        f.detachError = error;
        return f;
    };
    UsbFaults bound, stall, shortReport, longReport;
    bound.driverBound = true;
    stall.reportDescriptorStall = true;
    shortReport.reportDescriptorShort = true;
    longReport.reportDescriptorAnnounced = 501;
    UsbFaults longest;
    longest.reportDescriptorAnnounced = 500;
    const struct {
        const char* name;
        UsbFaults faults;
        const char* call;
        const char* result;
    } cases[] = {
        {"claimed", {}, "claim", "0"},
        {"claim: no such interface", claim(ENOENT), "claim", "-5"},
        {"claim: busy", claim(EBUSY), "claim", "-6"},
        {"claim: device gone", claim(ENODEV), "claim", "-4"},
        {"claim: other error", claim(EIO), "claim", "-99"},
        {"detached", bound, "detach", "0"},
        {"detach: no driver bound", {}, "detach", "-5"},
        {"detach: invalid", detach(EINVAL), "detach", "-2"},
        {"detach: device gone", detach(ENODEV), "detach", "-4"},
        {"detach: other error", detach(EIO), "detach", "-99"},
        {"report descriptor", {}, "reportdesc", "0"},
        {"report descriptor stalls", stall, "reportdesc", "20"},
        {"report descriptor short", shortReport, "reportdesc", "15"},
        {"report descriptor of 501 bytes", longReport, "reportdesc", "16"},
        {"report descriptor of 500 bytes, short", longest, "reportdesc", "15"},
    };
    for (const auto& c : cases) {
        IdReader reader(Portrait());
        ReaderUsb usb;
        UsbReaderDevice d = Kind(1);
        d.faults = c.faults;
        usb.Add(reader, d);
        const std::vector<Line> lines = device_test::RunProbe(usb.bus(), USB_LAYER_PROBE, {"open:10C4:8468", "hiddesc", c.call});
        EXPECT_EQ(Find(lines, "open").result, "0") << c.name;
        EXPECT_EQ(Find(lines, "hiddesc").result, "0") << c.name;
        EXPECT_EQ(Find(lines, c.call).result, c.result) << c.name;
    }
}

/* The configuration descriptor by index from the device file: index 0 (and
 * a negative one) reads the whole 32-byte configuration of a kind-4 reader;
 * index 1 finds nothing after it; index 2 cannot skip a second configuration
 * and says so on standard output. */
TEST(FqxUsb, ConfigurationDescriptorByIndex) {
    IdReader reader(Portrait());
    ReaderUsb usb;
    usb.Add(reader, Kind(4));
    const std::vector<Line> lines = device_test::RunProbe(
        usb.bus(), USB_LAYER_PROBE, {"open:0400:C35A", "config:0", "config:-1", "config:1", "config:2"});
    const struct {
        int nth;
        const char* result;
        std::vector<std::string> data;
    } cases[] = {{0, "0", {"32", "-"}},
                 {1, "0", {"32", "-"}},
                 {2, "-1", {"0", "-"}},
                 {3, "-1", {"0", Hex("seek_to_next_config error\r")}}};
    for (const auto& c : cases) {
        EXPECT_EQ(Find(lines, "config", c.nth).result, c.result) << c.nth;
        EXPECT_EQ(Find(lines, "config", c.nth).data, c.data) << c.nth;
    }
}

/* A configuration that announces fewer bytes than its own header cannot be
 * skipped: the next one is not looked for inside it. */
TEST(FqxUsb, ConfigurationShorterThanItsHeaderEndsTheSkip) {
    ReaderUsb usb;
    /* Total length 4; read from byte 4 of it on, its bytes 6 and 7 would
     * announce a configuration of 10 bytes. */
    usb.AddOther(0x1234, 0x5678, 1, 2, 1, {9, 2, 4, 0, 1, 1, 10, 0, 50, 9, 4, 0, 0, 0, 0xFF, 0, 0, 0});
    const std::vector<Line> lines =
        device_test::RunProbe(usb.bus(), USB_LAYER_PROBE, {"open:1234:5678", "config:0", "config:1"});
    EXPECT_EQ(Find(lines, "config").result, "0");
    EXPECT_EQ(Find(lines, "config").data, (std::vector<std::string>{"4", "-"}));
    EXPECT_EQ(Find(lines, "config", 1).result, "-1");
    EXPECT_EQ(Find(lines, "config", 1).data, (std::vector<std::string>{"0", Hex("seek_to_next_config error\r")}));
}

/* A configuration longer than the caller's 200 bytes fills them and no more. */
TEST(FqxUsb, ConfigurationLongerThanTheBufferIsCut) {
    vexo_idreader_emu::Bytes config = {9, 2, 250, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 0, 0xFF, 0, 0, 0};
    config.resize(250, 0x5A);
    ReaderUsb usb;
    usb.AddOther(0x1234, 0x5678, 1, 2, 1, config);
    const std::vector<Line> lines = device_test::RunProbe(usb.bus(), USB_LAYER_PROBE, {"open:1234:5678", "config:0"});
    EXPECT_EQ(Find(lines, "config").result, "0");
    EXPECT_EQ(Find(lines, "config").data, (std::vector<std::string>{"200", "-"}));
}

/* The USB-serial converter's line: 115200 8N1 at open, then other
 * settings; an argument out of range sets the baud rate only. */
TEST(FqxUsb, SerialConverterLineSetUp) {
    IdReader reader(Portrait());
    ReaderUsb usb;
    usb.Add(reader, Kind(5));
    const std::vector<Line> lines =
        Probe(usb, {"open:5:0", "params:9600:7:2:2", "params:115200:8:3:0", "params:115200:9:1:0", "params:300:8:1:5",
                    "params:0:8:1:0"});
    EXPECT_EQ(Find(lines, "params").result, "0");
    EXPECT_EQ(Find(lines, "params", 1).result, "-1");
    EXPECT_EQ(Find(lines, "params", 2).result, "-1");
    EXPECT_EQ(Find(lines, "params", 3).result, "-1");
    /* A speed of 0 has no divisor: no baud-rate request, the line control
     * still goes out. */
    EXPECT_EQ(Find(lines, "params", 4).result, "0");
    std::vector<std::string> vendor;
    for (const vexo_idreader_emu::ControlRecord& r : usb.Controls(0)) {
        if (r.requestType != 0x40) continue;
        char text[32];
        std::snprintf(text, sizeof text, "%02X %04X %04X", r.request, r.value, r.index);
        vendor.push_back(text);
    }
    /* 1,532,620,800 / baud, shifted while above FFF0: 115200 gives CC83 and
     * 0008, 9600 B282 and 000C; 8N1 is C3, 7 data bits, 2 stop bits and even
     * parity DE. */
    const std::vector<std::string> expected = {
        "9A 1312 CC83", "9A 0F2C 0008", "9A 2518 00C3",  // open
        "9A 1312 B282", "9A 0F2C 000C", "9A 2518 00DE",  // 9600 7E2
        "9A 1312 CC83", "9A 0F2C 0008",                  // 3 stop bits: refused after the baud rate
        "9A 1312 CC83", "9A 0F2C 0008",                  // 9 data bits
        "9A 1312 D980", "9A 0F2C 0006",                  // 300 baud, parity 5
        "9A 2518 00C3",                                  // speed 0
    };
    EXPECT_EQ(vendor, expected);
}

/* A read on a silent endpoint ends with -110 after its 2,000 ms; the URB is
 * discarded, so the next exchange gets its own reply. */
TEST(FqxUsb, SilentEndpointTimesOutWithoutAStaleCompletion) {
    for (int kind : {2, 4}) {
        IdReader reader(Portrait());
        reader.AddFault(vexo_card_emu::ParseFault("silence@cmd=5208"));
        ReaderUsb usb;
        usb.Add(reader, Kind(kind));
        const std::vector<Line> lines =
            Probe(usb, {"open:" + std::to_string(kind) + ":0", "recv:64", "cardid", "cmd:SelCardCmd", "cmd:FindCardCmd",
                        "cmd:SelCardCmd"});
        const Line& silent = Find(lines, "recv");
        EXPECT_EQ(silent.result, kind == 2 ? "0" : "-110") << kind;
        EXPECT_GE(silent.ms, 1990) << kind;
        EXPECT_LT(silent.ms, 2600) << kind;
        EXPECT_EQ(Find(lines, "cardid").result, "0") << kind;
        EXPECT_EQ(Find(lines, "cmd").result, "129") << kind;
        EXPECT_EQ(Find(lines, "cmd", 1).result, "159") << kind;
        EXPECT_EQ(Find(lines, "cmd", 2).result, "144") << kind;
        EXPECT_EQ(Find(lines, "cmd", 2).data.at(0).substr(0, 20), "AAAAAA9669000C000090") << kind;
    }
}

/* A transfer's deadline takes both the seconds and the milliseconds of its
 * time-out: a bulk read of 1,999 ms on a silent endpoint waits them all. */
TEST(FqxUsb, TimeOutOfSecondsAndMillisecondsIsWaitedWhole) {
    IdReader reader(Portrait());
    ReaderUsb usb;
    usb.Add(reader, Kind(4));
    const std::vector<Line> lines =
        device_test::RunProbe(usb.bus(), USB_LAYER_PROBE, {"open:0400:C35A", "read:81:64:1999"});
    EXPECT_EQ(Find(lines, "read").result, "-110");
    EXPECT_GE(Find(lines, "read").ms, 1990);
}

/* Transfers in chunks of 16,384 bytes; a short chunk ends a read. */
TEST(FqxUsb, TransfersGoInChunks) {
    IdReader reader(Portrait());
    ReaderUsb usb;
    usb.Add(reader, Kind(4));
    const std::vector<Line> lines =
        Probe(usb, {"open:4:0", "sendn:20000", "send:AAAAAA96690003200221", "recv:20000"});
    EXPECT_EQ(Find(lines, "sendn").result, "20000");
    const std::vector<uint32_t> out = usb.OutTransfers(0);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], 16384u);
    EXPECT_EQ(out[1], 3616u);
    /* The select's 11-byte answer (no card found before) ends the read. */
    EXPECT_EQ(Find(lines, "recv").result, "11");
}

/* The bridge's count byte says how many data bytes follow: 255 go out in a
 * report of 256, more are refused before anything is sent. */
TEST(FqxUsb, BridgeSendsAtMostWhatItsCountByteTells) {
    IdReader reader(Portrait());
    ReaderUsb usb;
    usb.Add(reader, Kind(2));
    const std::vector<Line> lines = Probe(usb, {"open:2:0", "sendn:255", "sendn:256"});
    EXPECT_EQ(Find(lines, "sendn").result, "255");
    EXPECT_EQ(Find(lines, "sendn", 1).result, "-2");
    EXPECT_EQ(usb.OutTransfers(0), std::vector<uint32_t>{256});
}

/* A bridge report's count byte beyond what a report holds is kept within
 * it (and within the caller's buffer). */
TEST(FqxUsb, BridgeCountByteStaysWithinTheReport) {
    IdReader reader(Portrait());
    ReaderUsb usb;
    UsbReaderDevice d = Kind(2);
    d.faults.countByte = 0xFF;
    usb.Add(reader, d);
    const std::vector<Line> lines = Probe(usb, {"open:2:0", "send:AAAAAA9669000312FFEE", "recv:64",
                                                "send:AAAAAA9669000312FFEE", "recv:5"});
    EXPECT_EQ(Find(lines, "recv").result, "63");
    EXPECT_EQ(Find(lines, "recv", 1).result, "5");
}

/* Frame faults over USB: the command's results as on the serial port. */
TEST(FqxUsb, CommandResultsFromFrameFaults) {
    const struct {
        const char* fault;
        const char* result;
    } cases[] = {{"bad-xor@cmd=2002", "2"}, {"short:10@cmd=2002", "-10"}, {"silence@cmd=2002", "0"},
                 {"split:5@cmd=2002", "144"}, {"noise:20@cmd=2002", "144"}, {"status:00@cmd=2002", "-19"}};
    for (const auto& c : cases) {
        IdReader reader(Portrait());
        reader.AddFault(vexo_card_emu::ParseFault(c.fault));
        ReaderUsb usb;
        usb.Add(reader, Kind(1));
        const std::vector<Line> lines = Probe(usb, {"initcomm:usb", "cmd:FindCardCmd", "cmd:SelCardCmd"});
        EXPECT_EQ(Find(lines, "cmd", 1).result, c.result) << c.fault;
        EXPECT_LT(Find(lines, "cmd", 1).ms, 550 + 400) << c.fault;
    }
}

/* The reader leaves the bus during a read: the read fails in its time-out. */
TEST(FqxUsb, ReaderThatLeavesTheBus) {
    IdReader reader(Portrait());
    reader.AddFault(vexo_card_emu::ParseFault("hangup@cmd=3001"));
    ReaderUsb usb;
    usb.Add(reader, Kind(4));
    const std::vector<Line> lines = Probe(usb, {"initcomm:usb", "auth", "read", "auth"});
    EXPECT_EQ(Find(lines, "read").result, "0");
    EXPECT_LT(Find(lines, "read").ms, 2000 + 2500);
    EXPECT_EQ(Find(lines, "auth", 1).result, "0");
}

}  // namespace
