/* The supported-device table: rows, device text names both ways, display
 * texts and the match of found devices. */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "CDeviceDescription.h"

using namespace ovrlld;

namespace {

// Checks how a device row is built from ids, names or text, how it is written back as text and
// which found devices it accepts. The helpers make zeroed found-device records, so a field that a
// case does not set reads as 0 or empty. Tables of cases then feed these records to CheckMatch,
// and texts to the parsing constructor, FillDeviceName and GetDescriptionString. Text and match
// are tied together: a name written by FillDeviceName must parse into a row that matches the same
// device. No transport is needed.
OvraDrvDeviceInformation Found(uint32_t linkType, const char* serial = "") {
    OvraDrvDeviceInformation f = {};
    f.Info.LinkType = linkType;
    std::strncpy(f.Info.szSerialNumber, serial, sizeof f.Info.szSerialNumber - 1);
    return f;
}

OvraDrvDeviceInformation FoundUsb(uint16_t vid, uint16_t pid, const char* serial = "") {
    OvraDrvDeviceInformation f = Found(LINK_USB, serial);
    f.Info.Address.Usb.wVID = vid;
    f.Info.Address.Usb.wPID = pid;
    return f;
}

// The two strings go into the SCSI address slots of 8 and 24 bytes, while vendorName goes into the
// record's separate vendor field. TCP/IP matching reads the latter, so those cases pass empty slot
// strings. strncpy adds no terminator when a string fills its slot.
OvraDrvDeviceInformation FoundStrings(uint32_t linkType, const char* first, const char* second,
                                      const char* vendorName = "") {
    OvraDrvDeviceInformation f = Found(linkType);
    std::strncpy(f.Info.Address.Scsi.szScsiVendor, first, 8);
    std::strncpy(f.Info.Address.Scsi.szScsiProduct, second, 24);
    std::strncpy(f.Info.szVendorName, vendorName, 63);
    return f;
}

// The address slots may be full without a terminator, so the length search must stop at n.
std::string Str(const char* s, size_t n) { return std::string(s, strnlen(s, n)); }

}  // namespace

TEST(DeviceTable, OneUsbRowThenTheEndRow) {
    const CDeviceDescription& row = DeviceConfigurationArray[0];
    EXPECT_EQ(row.dwLinkType, LINK_USB);
    EXPECT_STREQ(row.szName, "CRm140");
    EXPECT_EQ(row.Address.Usb.wVID, 0x0638);
    EXPECT_EQ(row.Address.Usb.wPID, 0x2C73);
    ASSERT_NE(row.pfnCreate, nullptr);
    // The row's factory hands over a new object, which the unique_ptr deletes at the end of the
    // test.
    std::unique_ptr<CScanner> model(row.pfnCreate());
    EXPECT_NE(model, nullptr);
    // The end row has no link type and no factory; code that walks the table can stop there and
    // must not call its pfnCreate.
    const CDeviceDescription& end = DeviceConfigurationArray[1];
    EXPECT_EQ(end.dwLinkType, LINK_NONE);
    EXPECT_STREQ(end.szName, "?");
    EXPECT_EQ(end.pfnCreate, nullptr);

    // The name is built from the link type and address alone here. The serial number is empty, so
    // no fourth field and no trailing colon appear.
    DeviceInformation listed = {};
    listed.Address = row.Address;
    listed.LinkType = row.dwLinkType;
    EXPECT_TRUE(CDeviceDescription::FillDeviceName(&listed));
    EXPECT_STREQ(listed.szDeviceName, "usb:0x0638:0x2C73");
}

TEST(DeviceTable, MatchDefaultDeviceArrayKnowsOnlyTheSupportedIds) {
    OvraDrvDeviceInformation ok = FoundUsb(0x0638, 0x2C73, "RM140EMU0001");
    OvraDrvDeviceInformation otherPid = FoundUsb(0x0638, 0x2C74);
    // Carries the supported ids under another link type, which shows that equal ids are not enough
    // for a match.
    OvraDrvDeviceInformation dual = Found(LINK_DUALUSB);
    dual.Info.Address.Usb.wVID = 0x0638;
    dual.Info.Address.Usb.wPID = 0x2C73;
    EXPECT_TRUE(MatchDefaultDeviceArray(&ok));
    EXPECT_FALSE(MatchDefaultDeviceArray(&otherPid));
    EXPECT_FALSE(MatchDefaultDeviceArray(&dual));
}

TEST(DeviceName, ParsingPicksTheKindAndItsFields) {
    // Keywords are read in either case. Numbers follow their C prefix and keep 16 bits: 11379 is
    // 0x2C73, 010 is octal 8, and 0x12345 becomes 0x2345. An empty number gives 0, and fields
    // after the serial number are dropped. Text without a known keyword becomes the serial number
    // of a row of type LINK_NONE.
    const struct {
        const char* text;
        uint32_t type;
        uint16_t vid, pid, vid2, pid2;
        const char *first, *second, *serial;
    } cases[] = {
        {"USB:0x0638:11379:AB12", LINK_USB, 0x0638, 0x2C73, 0, 0, "", "", "AB12"},
        {"usb:0x0638:0x2c73", LINK_USB, 0x0638, 0x2C73, 0, 0, "", "", ""},
        {"usb:010:0x12345:S:extra", LINK_USB, 8, 0x2345, 0, 0, "", "", "S"},
        {"usb::", LINK_USB, 0, 0, 0, 0, "", "", ""},
        {"Scsi:VEXOCORP:Rm140:S1", LINK_SCSI, 0, 0, 0, 0, "VEXOCOR", "Rm140", "S1"},
        {"tcpip:10.0.0.1:9000:VEXO:Rm140:SN", LINK_TCPIP, 0, 0, 0, 0, "VEXO", "Rm140", "SN"},
        {"dualusb:1:2:0x30:0x40:SN", LINK_DUALUSB, 1, 2, 0x30, 0x40, "", "", "SN"},
        {"virtual:x:V1:V2:SN", LINK_VIRTUAL, 0, 0, 0, 0, "V1", "V2", "SN"},
        {"abc", LINK_NONE, 0, 0, 0, 0, "", "", "abc"},
        {"", LINK_NONE, 0, 0, 0, 0, "", "", ""},
    };
    for (const auto& c : cases) {
        CDeviceDescription d(c.text);
        EXPECT_EQ(d.dwLinkType, c.type) << c.text;
        if (c.type == LINK_USB || c.type == LINK_DUALUSB) {
            EXPECT_EQ(d.Address.Usb.wVID, c.vid) << c.text;
            EXPECT_EQ(d.Address.Usb.wPID, c.pid) << c.text;
            EXPECT_EQ(d.Address.Usb.wVID2, c.vid2) << c.text;
            EXPECT_EQ(d.Address.Usb.wPID2, c.pid2) << c.text;
        } else {
            // TCP/IP and virtual rows keep their two names in the SCSI slots too, so one check
            // serves them all. For TCP/IP the names follow address and port; for virtual they
            // follow one skipped field.
            EXPECT_EQ(Str(d.Address.Scsi.szScsiVendor, 8), c.first) << c.text;
            EXPECT_EQ(Str(d.Address.Scsi.szScsiProduct, 24), c.second) << c.text;
        }
        EXPECT_STREQ(d.szSerialNumber, c.serial) << c.text;
        // Parsed text names a device but brings no factory, so such a row can be matched but
        // cannot create a model.
        EXPECT_EQ(d.pfnCreate, nullptr) << c.text;
    }
}

TEST(DeviceName, LongTextsAreCutToTheirSlots) {
    const std::string serial(300, 'S');
    CDeviceDescription d(("usb:1:2:" + serial).c_str());
    EXPECT_EQ(std::strlen(d.szSerialNumber), 127u);
    // Each slot keeps its last byte for the terminator: the 8-byte vendor slot holds 7 characters,
    // the 24-byte product slot 23.
    CDeviceDescription n(LINK_SCSI, std::string(100, 'N').c_str(), nullptr, "VENDORNAME", std::string(40, 'P').c_str());
    EXPECT_EQ(std::strlen(n.szName), 63u);
    EXPECT_EQ(Str(n.Address.Scsi.szScsiVendor, 8), "VENDORN");
    EXPECT_EQ(Str(n.Address.Scsi.szScsiProduct, 24), std::string(23, 'P'));
    CDeviceDescription unnamed(LINK_USB, nullptr, nullptr, 1, 2);
    EXPECT_STREQ(unnamed.szName, "?");
}

TEST(DeviceName, FillDeviceNameWritesEachForm) {
    // The vendor and model names are set for every type, so the expected texts show which forms
    // use them: TCP/IP does, while SCSI and virtual take theirs from the address.
    auto info = [](uint32_t type, const char* serial) {
        DeviceInformation d = {};
        d.LinkType = type;
        std::strcpy(d.szSerialNumber, serial);
        std::strcpy(d.szVendorName, "VEXO");
        std::strcpy(d.szModelName, "Rm140");
        return d;
    };
    DeviceInformation usb = info(LINK_USB, "AB12");
    usb.Address.Usb.wVID = 0x0638;
    // Three hex digits, so the expected 0x0C73 proves padding to four digits and capital letters.
    usb.Address.Usb.wPID = 0xc73;
    DeviceInformation dual = info(LINK_DUALUSB, "");
    dual.Address.Usb = {1, 2, 0xAB, 0xCD};
    DeviceInformation scsi = info(LINK_SCSI, "");
    std::memcpy(scsi.Address.Scsi.szScsiVendor, "VEXOCORP", 8);  // fills the slot without a terminator
    std::strcpy(scsi.Address.Scsi.szScsiProduct, "Rm140");
    // FireWire shares the SCSI form, so its link type is lost in the text; matching makes up for
    // this by letting a scsi row accept a FireWire device.
    DeviceInformation fire = scsi;
    fire.LinkType = LINK_FIREWIRE;
    DeviceInformation tcp = info(LINK_TCPIP, "SN");
    // The highest byte comes first in the text: 0x0A000102 is written as 10.0.1.2.
    tcp.Address.TcpIp.dwAddress = 0x0A000102;
    tcp.Address.TcpIp.wPort = 9000;
    DeviceInformation virt = info(LINK_VIRTUAL, "");
    std::strcpy(virt.Address.Scsi.szScsiVendor, "V1");
    std::strcpy(virt.Address.Scsi.szScsiProduct, "V2");
    DeviceInformation other = info(7, "SN");
    const struct {
        DeviceInformation* d;
        bool ret;
        const char* name;
    } cases[] = {
        {&usb, true, "usb:0x0638:0x0C73:AB12"},
        {&dual, true, "dualusb:0x0001:0x0002:0x00AB:0x00CD"},
        {&scsi, true, "scsi:VEXOCORP:Rm140"},
        {&fire, true, "scsi:VEXOCORP:Rm140"},
        {&tcp, true, "tcpip:10.0.1.2:9000:VEXO:Rm140:SN"},
        {&virt, true, "virtual::V1:V2"},
        {&other, false, "???"},
    };
    // This loop also fills usb.szDeviceName, which the round trip below parses, so it has to run
    // first.
    for (const auto& c : cases) {
        EXPECT_EQ(CDeviceDescription::FillDeviceName(c.d), c.ret) << c.name;
        EXPECT_STREQ(c.d->szDeviceName, c.name);
    }
    /* The text name parses back into a row that matches the device. */
    OvraDrvDeviceInformation found = {};
    found.Info = usb;
    EXPECT_TRUE(CDeviceDescription(usb.szDeviceName).CheckMatch(&found));
}

TEST(DeviceName, DescriptionStrings) {
    CDeviceDescription scsi(LINK_SCSI, "s", nullptr, "VEXO", "Rm140");
    CDeviceDescription fire(LINK_FIREWIRE, "f", nullptr, "VEXO", "Rm140");
    CDeviceDescription tcp(LINK_TCPIP, "t", nullptr, "VEXO", "Rm140");
    CDeviceDescription virt(LINK_VIRTUAL, "v", nullptr, "V1", "V2");
    const struct {
        CDeviceDescription d;
        const char* text;
    } cases[] = {
        {CDeviceDescription(LINK_USB, "u", nullptr, 0x0638, 0x2C73), "USB 0638:2C73"},
        {scsi, "SCSI VEXO Rm140"},
        {fire, "Firewire VEXO Rm140"},
        {tcp, "TCPIP VEXO Rm140"},
        {virt, "Virtual V1"},
        {CDeviceDescription(LINK_DUALUSB, "d", nullptr, 1, 2, 3, 4), "Dual USB 0001:0002+0003:0004"},
        {CDeviceDescription(), "None"},
        {CDeviceDescription(9, "x", nullptr, 1, 2), "???"},
    };
    for (const auto& c : cases) {
        char text[64];
        EXPECT_EQ(c.d.GetDescriptionString(text, sizeof text), std::strlen(c.text)) << c.text;
        EXPECT_STREQ(text, c.text);
    }
    // Room for four characters and the terminator. The result counts the characters stored, not
    // the length of the full text as snprintf would, and a null buffer gives 0.
    char small[5];
    EXPECT_EQ(cases[0].d.GetDescriptionString(small, sizeof small), 4u);
    EXPECT_STREQ(small, "USB ");
    EXPECT_EQ(cases[0].d.GetDescriptionString(nullptr, 10), 0u);
}

// The search runs one way: the found device's serial number is looked up inside the row's serial
// text. That lets one row list several, as "AB12,CD34" does, but also lets a fragment such as "B1"
// match. A device that reports no serial number passes.
TEST(DeviceMatch, SerialNumberMustOccurInTheRowsText) {
    const CDeviceDescription row("USB:0x0638:11379:AB12");
    const struct {
        OvraDrvDeviceInformation f;
        bool match;
    } cases[] = {
        {FoundUsb(0x0638, 0x2C73, "AB12"), true},
        {FoundUsb(0x0638, 0x2C73, ""), true},
        {FoundUsb(0x0638, 0x2C73, "XY99"), false},
        {FoundUsb(0x0638, 0x2C73, "B1"), true},  // occurs inside "AB12"
        {FoundUsb(0x0638, 0x2C74, "AB12"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(row.CheckMatch(&c.f), c.match) << c.f.Info.szSerialNumber;
    EXPECT_TRUE(CDeviceDescription("usb:0x0638:0x2C73:AB12,CD34").CheckMatch(&cases[0].f));
    // The serial number equals the row's text on purpose, so only the missing link type can refuse
    // the match.
    const OvraDrvDeviceInformation usb = FoundUsb(0x0638, 0x2C73, "abc");
    EXPECT_FALSE(CDeviceDescription("abc").CheckMatch(&usb)) << "no keyword matches no device";
}

TEST(DeviceMatch, EachLinkTypeComparesItsAddress) {
    OvraDrvDeviceInformation dual = Found(LINK_DUALUSB);
    dual.Info.Address.Usb = {1, 2, 3, 4};
    // Differs in the last of the four ids only, so the match must look at the second id pair too.
    OvraDrvDeviceInformation dualOther = dual;
    dualOther.Info.Address.Usb.wPID2 = 5;
    const struct {
        const char* row;
        OvraDrvDeviceInformation f;
        bool match;
    } cases[] = {
        {"dualusb:1:2:3:4", dual, true},
        {"dualusb:1:2:3:4", dualOther, false},
        {"usb:1:2", dual, false},
        {"scsi:vexo:nothing", FoundStrings(LINK_SCSI, "VEXO", "Rm140"), true},
        {"scsi:other:rm140", FoundStrings(LINK_SCSI, "VEXO", "Rm140"), true},
        {"scsi:other:else", FoundStrings(LINK_SCSI, "VEXO", "Rm140"), false},
        {"scsi:VEXO:Rm140", FoundStrings(LINK_FIREWIRE, "VEXO", "Rm140"), true},
        {"usb:1:2", FoundStrings(LINK_SCSI, "", ""), false},
        {"tcpip:1.2.3.4:9000::", FoundStrings(LINK_TCPIP, "", "", "ANY"), true},
        {"tcpip:1.2.3.4:9000:vexo:x", FoundStrings(LINK_TCPIP, "", "", "VEXO"), true},
        {"tcpip:1.2.3.4:9000:other:x", FoundStrings(LINK_TCPIP, "", "", "VEXO"), false},
        {"virtual::vexo:x", FoundStrings(LINK_TCPIP, "", "", "VEXO"), true},
        {"virtual::V1:x", FoundStrings(LINK_VIRTUAL, "v1", "y"), true},
        {"virtual::V2:x", FoundStrings(LINK_VIRTUAL, "v1", "y"), false},
        {"tcpip:1.2.3.4:9000:v1:x", FoundStrings(LINK_VIRTUAL, "v1", "y"), false},
        {"usb:0:0", Found(LINK_NONE), false},
    };
    for (const auto& c : cases) EXPECT_EQ(CDeviceDescription(c.row).CheckMatch(&c.f), c.match) << c.row;
}

// Comparing row with row leaves the argument's serial text out, so AB12 and XY99 agree as long as
// link type and ids do.
TEST(DeviceMatch, AnotherRowsSerialTextCountsAsEmpty) {
    const CDeviceDescription row("usb:0x0638:0x2C73:AB12");
    EXPECT_TRUE(row.CheckMatch(CDeviceDescription("usb:0x0638:0x2C73:XY99")));
    EXPECT_FALSE(row.CheckMatch(CDeviceDescription("usb:0x0638:0x2C74:AB12")));
    EXPECT_TRUE(DeviceConfigurationArray[0].CheckMatch(row));
}
