/* The supported-device table: one CDeviceDescription per model with its link
 * type, address and model factory; device text names and their parsing; the
 * match of a found device against a row. */
#ifndef OVRLLD_CDEVICEDESCRIPTION_H
#define OVRLLD_CDEVICEDESCRIPTION_H

#include <cstddef>
#include <cstdint>

#include "CScanner.h"
#include "OvrVendor.h"
#include "IoObject.h"

namespace ovrlld {

/* USB product id of the supported model (the vendor id is kOvrVendorId). */
constexpr uint16_t kRm140ProductId = 0x2C73;

using CreateScannerFunction = CScanner* (*)();

class CDeviceDescription {
public:
    /* The empty row: link type 0, name "?". */
    CDeviceDescription();
    CDeviceDescription(uint32_t linkType, const char* name, CreateScannerFunction create, uint16_t vid, uint16_t pid);
    CDeviceDescription(uint32_t linkType, const char* name, CreateScannerFunction create, uint16_t vid, uint16_t pid,
                       uint16_t vid2, uint16_t pid2);
    CDeviceDescription(uint32_t linkType, const char* name, CreateScannerFunction create, const char* vendor,
                       const char* product);
    /* Parses a device text name such as "usb:0x2E4B:0x2C73:SERIAL". */
    explicit CDeviceDescription(const char* textName);

    /* True when this row describes the found device. */
    bool CheckMatch(const OvraDrvDeviceInformation* device) const;
    /* The same against another row, whose serial text counts as empty. */
    bool CheckMatch(const CDeviceDescription& other) const;
    /* Short text for display into target (at most size - 1 characters);
     * the length written, 0 for a null target. */
    uint32_t GetDescriptionString(char* target, size_t size) const;
    /* Writes szDeviceName from the record's own fields; false (and "???")
     * for an unknown link type. */
    static bool FillDeviceName(DeviceInformation* info);

    char szName[64];
    DeviceAddress Address;
    char szSerialNumber[128];
    uint32_t dwLinkType;
    CreateScannerFunction pfnCreate;
};

/* The rows end at the first one whose link type is 0. */
extern const CDeviceDescription DeviceConfigurationArray[];

/* True when any row of the table matches the device. */
bool MatchDefaultDeviceArray(const OvraDrvDeviceInformation* device);

}  // namespace ovrlld

#endif
