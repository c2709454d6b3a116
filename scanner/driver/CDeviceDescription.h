/* One row of the supported-device table: a model class name, how the scanner
 * is attached (link type and address), an optional serial number and the
 * factory of the model object; the match of a found device against a row,
 * and the device names built from a found device's record. */
#ifndef OVRDRV_CDEVICEDESCRIPTION_H
#define OVRDRV_CDEVICEDESCRIPTION_H

#include <cstddef>
#include <cstdint>

#include "OvraDrvDeviceInformation.h"

namespace ovrdrv {

class CScanner;
using CreateScannerFunction = CScanner* (*)();

class CDeviceDescription {
public:
    /* The empty row that ends a table. */
    CDeviceDescription();
    CDeviceDescription(uint32_t type, const char* name, CreateScannerFunction create, uint16_t vid, uint16_t pid);
    CDeviceDescription(uint32_t type, const char* name, CreateScannerFunction create, uint16_t vid, uint16_t pid,
                       uint16_t vid2, uint16_t pid2);
    CDeviceDescription(uint32_t type, const char* name, CreateScannerFunction create, const char* vendor,
                       const char* product);
    /* A row from a colon-separated text ("usb:0x0638:0x2D2B:SERIAL"); it can
     * match a device but creates no model. */
    explicit CDeviceDescription(const char* text);

    bool CheckMatch(const OvraDrvDeviceInformation* device) const;
    bool CheckMatch(const CDeviceDescription* other) const;
    /* The row's description ("USB %04X:%04X"...); its length, 0 for null. */
    int GetDescriptionString(char* out, size_t size = 256) const;
    /* Writes szDeviceName from the record; the place where an appended
     * serial number begins, or null when none was appended. */
    static char* FillDeviceName(DeviceInformation* info);

    char szModelClassName[64];
    DeviceAddress Address;
    char szSerialNumber[128];
    uint32_t dwInterfaceType;
    CreateScannerFunction Create;
};

/* The rows of this build, ended by a row of type 0 (DeviceTable.cpp). */
extern const CDeviceDescription DeviceConfigurationArray[];

bool MatchDefaultDeviceArray(const OvraDrvDeviceInformation* device);
/* The first row that matches, or null. */
const CDeviceDescription* MatchingRow(const OvraDrvDeviceInformation* device);

}  // namespace ovrdrv

#endif
