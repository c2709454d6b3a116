/* The device manager: items per supported device in listing order, look-up
 * by name, the device records it hands out, over a test transport table and
 * over the real USB transport with the emulated scanner. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CDeviceDescription.h"
#include "CScannerManager.h"
#include "LldClientRun.h"
#include "ScannerModel.h"
#include "ScriptIo.h"

using namespace ovrlld;
using namespace ovrlld_test;

namespace {

/* The devices the test transport lists, and the transports alive. */
std::vector<OvraDrvDeviceInformation> g_devices;
int g_liveTransports = 0;
bool g_listFails = false;

class CountedIo : public ScriptIo {
public:
    CountedIo() { ++g_liveTransports; }
    ~CountedIo() override { --g_liveTransports; }
};

OvraDrvDeviceInformation Usb(uint16_t pid, const char* serial) {
    OvraDrvDeviceInformation f = {};
    f.Info.LinkType = LINK_USB;
    f.Info.Address.Usb.wVID = kOvrVendorId;
    f.Info.Address.Usb.wPID = pid;
    std::strcpy(f.Info.szSerialNumber, serial);
    std::strcpy(f.Info.szVendorName, "VEXO");
    return f;
}

bool ListDevices(OvraDrvDeviceInformation** array, uint32_t* count) {
    *array = nullptr;
    *count = 0;
    if (g_listFails) return false;
    *array = new OvraDrvDeviceInformation[g_devices.size()];
    std::copy(g_devices.begin(), g_devices.end(), *array);
    *count = uint32_t(g_devices.size());
    return true;
}

IoObject* CreateIo(const OvraDrvDeviceInformation* info) {
    if (std::strcmp(info->Info.szSerialNumber, "NOBIND") == 0) return nullptr;
    CountedIo* io = new CountedIo();
    io->InitializeDevice(info);
    return io;
}

const IoObjectFactory kTestTransports[] = {{&ListDevices, &CreateIo}, {nullptr, nullptr}};

class ManagerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        g_devices.clear();
        g_liveTransports = 0;
        g_listFails = false;
    }
    void TearDown() override { EXPECT_EQ(g_liveTransports, 0) << "every transport is deleted"; }
};

}  // namespace

TEST_F(ManagerFixture, KeepsSupportedDevicesInListingOrder) {
    g_devices = {Usb(0x2C73, "FIRST"), Usb(0x1234, "OTHER"), Usb(0x2C73, "NOBIND"), Usb(0x2C73, "SECOND")};
    CScannerManager manager(kTestTransports);
    ASSERT_EQ(manager.GetDeviceCount(), 2);
    EXPECT_EQ(g_liveTransports, 2);

    IoObject* io = nullptr;
    CScanner* scanner = nullptr;
    manager.GetDefaultScannerData(&io, &scanner);
    ASSERT_NE(io, nullptr);
    ASSERT_NE(scanner, nullptr);
    EXPECT_STREQ(io->DeviceInfo.Info.szSerialNumber, "FIRST");

    DeviceInformation* infos = nullptr;
    uint32_t count = 0;
    manager.GetDeviceInformationArray(&infos, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(infos[0].szDeviceName, "usb:0x0638:0x2C73:FIRST");
    EXPECT_STREQ(infos[1].szDeviceName, "usb:0x0638:0x2C73:SECOND");
    EXPECT_STREQ(infos[1].szVendorName, "VEXO");
    EXPECT_EQ(infos[1].LinkType, LINK_USB);
    delete[] infos;

    manager.RefreshData();
    EXPECT_EQ(manager.GetDeviceCount(), 2);
    EXPECT_EQ(g_liveTransports, 2) << "a refresh replaces the items";
}

TEST_F(ManagerFixture, FindsTheNamedDevice) {
    g_devices = {Usb(0x2C73, "FIRST"), Usb(0x2C73, "SECOND")};
    CScannerManager manager(kTestTransports);
    const struct {
        const char* name;
        const char* serial;  // null: not found
    } cases[] = {
        {nullptr, "FIRST"},
        {"", "FIRST"},
        {"usb:0x0638:0x2C73:SECOND", "SECOND"},
        {"USB:1592:11379", "FIRST"},
        {"usb:0x0638:0x2C73:XY99", nullptr},
        {"usb:0x0638:0x2C74", nullptr},
        {"SECOND", nullptr},
    };
    for (const auto& c : cases) {
        IoObject* io = reinterpret_cast<IoObject*>(1);
        CScanner* scanner = reinterpret_cast<CScanner*>(1);
        manager.GetScannerData(&io, &scanner, c.name);
        if (!c.serial) {
            EXPECT_EQ(io, nullptr) << c.name;
            EXPECT_EQ(scanner, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(io, nullptr) << (c.name ? c.name : "null");
        EXPECT_STREQ(io->DeviceInfo.Info.szSerialNumber, c.serial);
        char name[256];
        std::memset(name, 'x', sizeof name);
        manager.FillDeviceName(io, scanner, name);
        EXPECT_EQ(std::string(name), std::string("usb:0x0638:0x2C73:") + c.serial);
    }
    IoObject* first = nullptr;
    CScanner* firstModel = nullptr;
    IoObject* second = nullptr;
    CScanner* secondModel = nullptr;
    manager.GetScannerData(&first, &firstModel, "");
    manager.GetScannerData(&second, &secondModel, "usb:0x0638:0x2C73:SECOND");
    char name[256];
    manager.FillDeviceName(first, secondModel, name);
    EXPECT_STREQ(name, "") << "transport and model must belong to one item";
}

TEST_F(ManagerFixture, NoSupportedDeviceGivesNoItems) {
    for (bool fails : {false, true}) {
        g_listFails = fails;
        g_devices = {Usb(0x1234, "OTHER")};
        CScannerManager manager(kTestTransports);
        EXPECT_EQ(manager.GetDeviceCount(), 0);
        IoObject* io = reinterpret_cast<IoObject*>(1);
        CScanner* scanner = reinterpret_cast<CScanner*>(1);
        manager.GetDefaultScannerData(&io, &scanner);
        EXPECT_EQ(io, nullptr);
        EXPECT_EQ(scanner, nullptr);
        io = reinterpret_cast<IoObject*>(1);
        manager.GetScannerData(&io, &scanner, "usb:0x0638:0x2C73");
        EXPECT_EQ(io, nullptr);
        DeviceInformation* infos = nullptr;
        uint32_t count = 7;
        manager.GetDeviceInformationArray(&infos, &count);
        EXPECT_EQ(count, 0u);
        delete[] infos;
    }
}

TEST(ManagerOverUsb, BindsTheEmulatedScannerAndServesItsCommands) {
    const struct {
        std::vector<std::string> manager;
        std::vector<std::string> want;
    } cases[] = {
        {{"manager"}, {"manager", "1", "1"}},
        {{"manager", "usb:0x0638:0x2C73:RM140EMU0001"}, {"manager", "1", "1"}},
        {{"manager", "usb:0x0638:0x2C73:XY99"}, {"manager", "1", "0"}},
    };
    for (const auto& c : cases) {
        vexo_emu::Scanner scanner(*vexo_emu::FindProfile("CRm140"));
        vexo_emu::UsbBridge bridge(scanner);
        std::vector<std::string> steps = c.manager;
        if (c.want[2] == "1") steps.push_back("tur");
        ClientRun run = RunLldClient(bridge, steps);
        ASSERT_EQ(run.status, 0) << run.Text();
        EXPECT_EQ(run.Step("manager"), c.want);
        EXPECT_EQ(run.Step("info"), (std::vector<std::string>{"info", "usb:0x0638:0x2C73:RM140EMU0001"}));
        if (c.want[2] == "1") {
            EXPECT_EQ(run.Step("name"), (std::vector<std::string>{"name", "usb:0x0638:0x2C73:RM140EMU0001"}));
            EXPECT_EQ(run.Step("tur"), (std::vector<std::string>{"tur", "1", "0"}));
        }
        EXPECT_EQ(scanner.log().size(), c.want[2] == "1" ? 1u : 0u);
    }
}
