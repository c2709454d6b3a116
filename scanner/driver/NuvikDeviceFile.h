/* The scanner service's device file "%s/Documents/Nuvik/Nuvik.json" under
 * the user's home folder: the one scanner that the network link and the
 * companion service reach, with its server address and port. */
#ifndef OVRDRV_NUVIKDEVICEFILE_H
#define OVRDRV_NUVIKDEVICEFILE_H

#include <cstdint>
#include <string>

namespace ovrdrv {

struct OvraDrvDeviceInformation;

struct NuvikDevice {
    std::string vendorName;
    std::string productName;
    std::string serialNo;
    uint16_t vid = 0;
    uint16_t pid = 0;
    std::string ipAddr;
    uint16_t port = 0;
    uint8_t deviceType = 0;
};

constexpr size_t kMaxFileSize = 64 * 1024;

/* The file's path; empty without HOME. */
std::string NuvikDeviceFilePath();
/* The file's text, at most kMaxFileSize bytes of a regular file; false when
 * it cannot be read. */
bool ReadNuvikText(const std::string& path, std::string* text);
/* A serial number that can name a file: no '/' and no "..". */
bool SafeNuvikName(const std::string& s);
/* Reads and checks the file: every required key present, texts that fit the
 * device record, a serial number without '/' or "..", an IPv4 address.
 * Logs what it read or why it failed. Each build has its own reader: the
 * later one parses with mJSONParser, the earlier one with JsonLookup. */
bool ReadNuvikDeviceFile(NuvikDevice* device);

/* The device record of the file's scanner that the network link and the
 * companion service list (both builds): a virtual link with the file's USB
 * ids, names, server address and port. */
void FillNuvikDeviceRecord(const NuvikDevice& device, OvraDrvDeviceInformation* record);
/* Logs the record's ids, names, server address and port. */
void LogNuvikDeviceRecord(const OvraDrvDeviceInformation& record);
/* The companion service's lock file of the device in the user's folder:
 * "<folder>/.lockfile_<VID><PID><serial>" (the serial number was checked to
 * name no path). */
void NameNuvikLock(const NuvikDevice& device, const std::string& folder, OvraDrvDeviceInformation* record);

/* A folder private to the process's user for its lock files:
 * $XDG_RUNTIME_DIR when it is the user's own and closed to others, else
 * /tmp/ovrdrv-<uid> (made with mode 0700, refused when it is not the user's
 * own folder). Empty when neither works. */
std::string UserRuntimeFolder();

}  // namespace ovrdrv

#endif
