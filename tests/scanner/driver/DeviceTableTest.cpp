/* The device table: matching found devices against rows, the device names,
 * rows from text; and the device manager over a transport table of the
 * test's own. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CDeviceDescription.h"
#include "CLLDMemoryManager.h"
#include "CScanner.h"
#include "CScannerManager.h"
#include "DriverTestSupport.h"
#include "OvrVendor.h"

using namespace ovrdrv;

namespace {

OvraDrvDeviceInformation Usb(uint16_t vid, uint16_t pid, const char* serial = "", uint32_t link = LINK_USB) {
    OvraDrvDeviceInformation d = {};
    d.Info.LinkType = link;
    d.Info.Address.Usb.wVID = vid;
    d.Info.Address.Usb.wPID = pid;
    std::strncpy(d.Info.szSerialNumber, serial, sizeof d.Info.szSerialNumber - 1);
    return d;
}

std::string Name(OvraDrvDeviceInformation d) {
    CDeviceDescription::FillDeviceName(&d.Info);
    return d.Info.szDeviceName;
}

}  // namespace

bool Matches(const OvraDrvDeviceInformation& d) { return MatchDefaultDeviceArray(&d); }
bool RowMatches(const CDeviceDescription& row, const OvraDrvDeviceInformation& d) { return row.CheckMatch(&d); }

TEST(DeviceTable, TheDefaultRowMatchesItsScannerOverUsbAndTheLink) {
    EXPECT_TRUE(Matches(Usb(kOvrVendorId, 0x2D2B, "ANY")));
    EXPECT_TRUE(Matches(Usb(kOvrVendorId, 0x2D2B, "", LINK_VIRTUAL)));
    EXPECT_FALSE(Matches(Usb(kOvrVendorId, 0x2D2C)));
    EXPECT_FALSE(Matches(Usb(kOvrVendorId, 0x2D2B, "", LINK_NONE)));
    EXPECT_STREQ(DeviceConfigurationArray[0].szModelClassName, "CSentrelD110");
    char text[256];
    EXPECT_EQ(DeviceConfigurationArray[1].GetDescriptionString(text), 4);
    EXPECT_STREQ(text, "None");
    EXPECT_EQ(DeviceConfigurationArray[0].GetDescriptionString(nullptr), 0);
}

TEST(DeviceTable, RowsMatchByLinkAndSerial) {
    const CDeviceDescription serialRow(LINK_USB, "X", nullptr, 0x1111, 0x2222);
    CDeviceDescription withSerial("usb:0x1111:0x2222:A1");
    EXPECT_EQ(withSerial.dwInterfaceType, uint32_t(LINK_USB));
    EXPECT_EQ(withSerial.Address.Usb.wPID, 0x2222);
    EXPECT_FALSE(RowMatches(withSerial, Usb(0x1111, 0x2222, "a1")));
    EXPECT_TRUE(RowMatches(withSerial, Usb(0x1111, 0x2222, "A1")));
    EXPECT_TRUE(RowMatches(withSerial, Usb(0x1111, 0x2222, "")));
    EXPECT_TRUE(serialRow.CheckMatch(&withSerial));
    CDeviceDescription octal("dualusb:010:0x10:16:0:7");
    EXPECT_EQ(octal.Address.Usb.wVID, 8);
    EXPECT_EQ(octal.Address.Usb.wPID, 16);
    EXPECT_EQ(octal.Address.Usb.wVID2, 16);
    EXPECT_STREQ(octal.szSerialNumber, "7");
    CDeviceDescription scsi("scsi:VEXO:Sentrel");
    OvraDrvDeviceInformation s = {};
    s.Info.LinkType = LINK_FIREWIRE;
    std::strcpy(s.Info.Address.Scsi.szScsiVendor, "other");
    std::strcpy(s.Info.Address.Scsi.szScsiProduct, "SENTREL");
    EXPECT_TRUE(scsi.CheckMatch(&s));
    CDeviceDescription tcp("tcpip:1.2.3.4:80:VEXO:model:SN");
    OvraDrvDeviceInformation t = {};
    t.Info.LinkType = LINK_TCPIP;
    std::strcpy(t.Info.szVendorName, "vexo");
    EXPECT_TRUE(tcp.CheckMatch(&t));
    std::strcpy(t.Info.szVendorName, "other");
    EXPECT_FALSE(tcp.CheckMatch(&t));
    EXPECT_EQ(CDeviceDescription("nothing").dwInterfaceType, uint32_t(LINK_NONE));
}

TEST(DeviceTable, DeviceNames) {
    EXPECT_EQ(Name(Usb(0x0638, 0x2D2B, "A123")), "usb:0x0638:0x2D2B:A123");
    EXPECT_EQ(Name(Usb(0x0638, 0x2D2B, "", LINK_VIRTUAL)), "virtual:0x0638:0x2D2B");
    OvraDrvDeviceInformation t = {};
    t.Info.LinkType = LINK_TCPIP;
    t.Info.Address.TcpIp.dwAddress = 192 | 168 << 8 | 1 << 16 | 20u << 24;
    t.Info.Address.TcpIp.wPort = 7000;
    std::strcpy(t.Info.szVendorName, "VEXO");
    std::strcpy(t.Info.szModelName, "D110");
    EXPECT_EQ(Name(t), "tcpip:192.168.1.20:7000:VEXO:D110");
    OvraDrvDeviceInformation odd = {};
    odd.Info.LinkType = 77;
    std::strcpy(odd.Info.szSerialNumber, "S");
    EXPECT_EQ(Name(odd), "???");
    /* A serial number that fills its field without an end is read no
     * further than the field. */
    OvraDrvDeviceInformation big = Usb(1, 2);
    std::memset(big.Info.szSerialNumber, 'S', sizeof big.Info.szSerialNumber);
    EXPECT_EQ(Name(big).size(), std::strlen("usb:0x0001:0x0002:") + sizeof big.Info.szSerialNumber);
}

namespace {

/* A transport table of the test: two devices on each of two transports,
 * the second of each unknown to the device table. */
std::vector<OvraDrvDeviceInformation> firstList, secondList;
int created = 0, destroyed = 0;

class CountingIo : public ovrdrv::IoObject {
public:
    CountingIo() { ++created; }
    ~CountingIo() override { ++destroyed; }
    bool DoIo(uint8_t*, uint8_t*, uint32_t, uint32_t) override { return false; }
    bool GetButtonStatus(uint8_t*) override { return false; }

protected:
    bool SendCommandBlock(const uint8_t*) override { return false; }
    bool ReadData(uint8_t*, uint32_t) override { return false; }
    bool WriteData(const uint8_t*, uint32_t) override { return false; }
};

void List(const std::vector<OvraDrvDeviceInformation>& from, OvraDrvDeviceInformation** records, uint32_t* count) {
    *count = uint32_t(from.size());
    *records = from.empty() ? nullptr : new OvraDrvDeviceInformation[from.size()];
    for (size_t i = 0; i < from.size(); ++i) (*records)[i] = from[i];
}

IoObject* CreateIo(const OvraDrvDeviceInformation* record) {
    CountingIo* io = new CountingIo();
    io->InitializeDevice(record);
    return io;
}

const IoObjectEntry kTable[] = {
    {[](OvraDrvDeviceInformation** r, uint32_t* n) { List(firstList, r, n); }, &CreateIo},
    {[](OvraDrvDeviceInformation** r, uint32_t* n) { List(secondList, r, n); }, &CreateIo},
    {nullptr, nullptr},
};

}  // namespace

TEST(DeviceManager, HandlesNamesAndTheList) {
    OvraDrvDeviceInformation usb = Usb(kOvrVendorId, 0x2D2B, "SN1");
    std::strcpy(usb.Info.szVendorName, "VEXO");
    std::strcpy(usb.Info.szModelName, "Sentrel D110");
    firstList = {usb, Usb(0x1234, 0x5678)};
    secondList = {Usb(kOvrVendorId, 0x2D2B, "", LINK_VIRTUAL), Usb(9, 9)};
    CScannerManager manager(kTable);
    EXPECT_EQ(created, 2);  // unmatched records get no transport
    ASSERT_EQ(manager.itemCount(), 2);
    uint32_t handle = 0;
    EXPECT_TRUE(manager.FindDeviceHandle("USB:0X0638:0X2D2B:SN1", &handle));
    EXPECT_EQ(handle, 1u);
    EXPECT_TRUE(manager.FindDeviceHandle("virtual:0x0638:0x2d2b", &handle));
    EXPECT_EQ(handle, 2u);
    EXPECT_TRUE(manager.FindDeviceHandle(nullptr, &handle));
    EXPECT_EQ(handle, 1u);
    EXPECT_FALSE(manager.FindDeviceHandle("usb:0x0638:0x2D2B", &handle));
    CScannerManagerScannerItem* item = manager.GetTargetScannerItem(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->bPaddingValues[0], 220);
    EXPECT_EQ(item->bPaddingValues[4], 0);
    EXPECT_EQ(item->dwBackgroundLines, 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(item->fYCCComponents[1], 0.587);
    EXPECT_EQ(item->JpegTables.bDHT_Y_AC_L[15], 0x7D);
    EXPECT_EQ(manager.GetTargetScannerItem(3), nullptr);

    CLLDMemoryManager registry;
    DEVLIST* list = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(manager.GetDeviceInformationArray(registry, &list, &count), 0);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(list->Version, 200);
    const DEVLISTNODE* n = list->pFirstNode;
    EXPECT_STREQ(n->DeviceName, "usb:0x0638:0x2D2B:SN1");
    EXPECT_STREQ(n->ModelName, "Sentrel D110");
    EXPECT_STREQ(n->Interface, "usb");
    EXPECT_EQ(n->VID, kOvrVendorId);
    ASSERT_NE(n->Next, nullptr);
    EXPECT_STREQ(n->Next->Interface, "virtual");
    EXPECT_EQ(n->Next->Next, nullptr);
    EXPECT_EQ(registry.count(), 1 + 1 + 2 * 5);
    /* A caller's list is filled in place, as far as its chain reaches. */
    DEVLISTNODE own = {};
    char texts[5][256] = {};
    own.DeviceName = texts[0];
    own.VendorName = texts[1];
    own.ModelName = texts[2];
    own.SerialNumber = texts[3];
    own.Interface = texts[4];
    DEVLIST mine = {0, &own};
    DEVLIST* mineList = &mine;
    ASSERT_EQ(manager.GetDeviceInformationArray(registry, &mineList, &count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(own.SerialNumber, "SN1");

    manager.RemoveFromDeviceHandleMap(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(manager.itemCount(), 1);
    EXPECT_EQ(manager.GetTargetScannerItem(1), nullptr);
}

TEST(DeviceManager, AnEmptyListIsASuccess) {
    firstList.clear();
    secondList.clear();
    CScannerManager manager(kTable);
    CLLDMemoryManager registry;
    DEVLIST* list = nullptr;
    uint32_t count = 7;
    ASSERT_EQ(manager.GetDeviceInformationArray(registry, &list, &count), 0);
    EXPECT_EQ(count, 0u);
    const DEVLISTNODE* first = list->pFirstNode; /* a packed member: read by value */
    EXPECT_EQ(first, nullptr);
    uint32_t handle = 0;
    EXPECT_FALSE(manager.FindDeviceHandle(nullptr, &handle));
}

/* A list built on the ordinary heap goes back whole (the leak check of the
 * sanitizer build finds any part left over); a header alone and null too. */
TEST(DeviceManager, AHeapListIsDestroyedWhole) {
    auto text = [](size_t size, const char* value) {
        char* s = new char[size]();
        std::strncpy(s, value, size - 1);
        return s;
    };
    DEVLISTNODE* nodes = new DEVLISTNODE[2]();
    for (int i = 0; i < 2; ++i) {
        nodes[i].DeviceName = text(256, "usb:0x0638:0x2D2B");
        nodes[i].VendorName = text(64, "VEXO");
        nodes[i].ModelName = text(64, "D110");
        nodes[i].SerialNumber = i == 0 ? text(128, "A1") : nullptr;
        nodes[i].Interface = text(10, "usb");
    }
    nodes[0].Next = &nodes[1];
    DEVLIST* list = new DEVLIST();
    list->Version = 200;
    list->pFirstNode = nodes;
    CScannerManager::DestroyDeviceList(list);
    CScannerManager::DestroyDeviceList(new DEVLIST());
    CScannerManager::DestroyDeviceList(nullptr);
}

TEST(ControlId, FromTheControlWord) {
    CScannerManager::SetCtrlID(191145);
    EXPECT_EQ(CScannerManager::GetCtrlID(), 0xEAA9);
    EXPECT_EQ(IoObject::bInquiryCommand[1], 0xEA);
    EXPECT_EQ(IoObject::bInquiryCommand[2], 0xA9);
    CScannerManager::SetCtrlID(0x00050000);
    EXPECT_EQ(CScannerManager::GetCtrlID(), 5);
    CScannerManager::SetCtrlID(0);
    EXPECT_EQ(CScannerManager::GetCtrlID(), 0);
}

TEST(OwnFolder, TheFolderOfTheCodeThatAsks) {
    char path[260];
    const uint32_t n = GetLLDFilePathLinux(path, sizeof path);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(path[n - 1], '/');
    EXPECT_EQ(path[0], '/');
    char tiny[4];
    EXPECT_EQ(GetLLDFilePathLinux(tiny, sizeof tiny), 3u);
}
