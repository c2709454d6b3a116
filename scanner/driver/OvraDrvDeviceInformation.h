/* The record of one found device, filled by a transport's device listing and
 * copied into the device's item and transport, and the link types. */
#ifndef OVRDRV_OVRADRVDEVICEINFORMATION_H
#define OVRDRV_OVRADRVDEVICEINFORMATION_H

#include <cstdint>

namespace ovrdrv {

enum LinkType : uint32_t {
    LINK_NONE = 0,
    LINK_USB = 1,
    LINK_SCSI = 2,
    LINK_FIREWIRE = 3,
    LINK_DUALUSB = 0x101,
    LINK_TCPIP = 0x201,
    LINK_VIRTUAL = 0xF01,  // a USB scanner reached through the network link or the companion service
};

/* The 128-byte interface address, read by link type. */
union DeviceAddress {
    struct {
        uint16_t wVID, wPID, wVID2, wPID2;
    } Usb;
    struct {
        char szScsiVendor[8];
        char szScsiProduct[120];
    } Scsi;
    struct {
        uint32_t dwAddress;  // first octet in the low byte
        uint16_t wPort;
    } TcpIp;
    uint8_t bytes[128];
};
static_assert(sizeof(DeviceAddress) == 128, "the interface address is 128 bytes");

/* The leading fields that FillDeviceName works on. */
struct DeviceInformation {
    char szDeviceName[256];
    char szVendorName[64];
    char szModelName[64];
    char szSerialNumber[128];
    char szSerialScratch[128];  // the USB transport reads the serial number here
    DeviceAddress Address;
    uint32_t LinkType;
    uint8_t ScannerType;
    uint8_t Reserved;
};

struct OvraDrvDeviceInformation {
    DeviceInformation Info;
    char szServerAddress[16];  // dotted IPv4 of the network server
    uint16_t wServerPort;
    uint8_t bBulkInEndpoint;  // endpoint numbers on the remote device
    uint8_t bBulkOutEndpoint;
    uint8_t bInterruptInEndpoint;
    uint32_t dwBulkMaxTransferSize;
    char szLockName[512];  // companion-service transport
};

}  // namespace ovrdrv

#endif
