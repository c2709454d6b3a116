#include "NuvikDeviceFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OvraDrvDeviceInformation.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

bool ReadNuvikText(const std::string& path, std::string* text) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > off_t(kMaxFileSize)) {
        close(fd);
        return false;
    }
    text->clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text->append(buffer, size_t(n));
        if (text->size() > kMaxFileSize) break;
    }
    close(fd);
    return text->size() <= kMaxFileSize;
}

bool SafeNuvikName(const std::string& s) {
    return s.find('/') == std::string::npos && s.find("..") == std::string::npos;
}

std::string NuvikDeviceFilePath() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return "";
    return std::string(home) + "/Documents/Nuvik/Nuvik.json";
}

namespace {

void CopyText(char* out, size_t size, const std::string& text) {
    std::memset(out, 0, size);
    std::memcpy(out, text.data(), text.size() < size ? text.size() : size - 1);
}

}  // namespace

void FillNuvikDeviceRecord(const NuvikDevice& device, OvraDrvDeviceInformation* r) {
    r->Info.LinkType = LINK_VIRTUAL;
    r->Info.ScannerType = 0;
    r->Info.Address.Usb.wVID = device.vid;
    r->Info.Address.Usb.wPID = device.pid;
    CopyText(r->Info.szVendorName, sizeof r->Info.szVendorName, device.vendorName);
    CopyText(r->Info.szModelName, sizeof r->Info.szModelName, device.productName);
    CopyText(r->Info.szSerialNumber, sizeof r->Info.szSerialNumber, device.serialNo);
    CopyText(r->szServerAddress, sizeof r->szServerAddress, device.ipAddr);
    r->wServerPort = device.port;
}

void LogNuvikDeviceRecord(const OvraDrvDeviceInformation& r) {
    DbgPrintf(1, " device USB ID=%04X:%04X", r.Info.Address.Usb.wVID, r.Info.Address.Usb.wPID);
    DbgPrintf(1, " device info VendorName = %s", r.Info.szVendorName);
    DbgPrintf(1, " device info ModelName = %s", r.Info.szModelName);
    DbgPrintf(1, " device info SerialNumber = %s", r.Info.szSerialNumber);
    DbgPrintf(1, " device info Nvk Address = %s", r.szServerAddress);
    DbgPrintf(1, " device info Nvk Port = %d", int(r.wServerPort));
}

void NameNuvikLock(const NuvikDevice& device, const std::string& folder, OvraDrvDeviceInformation* r) {
    std::snprintf(r->szLockName, sizeof r->szLockName, "%s/.lockfile_%04X%04X%s", folder.c_str(), device.vid,
                  device.pid, device.serialNo.c_str());
}

std::string UserRuntimeFolder() {
    const uid_t uid = geteuid();
    auto usable = [uid](const std::string& folder) {
        struct stat st;
        return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
               (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
    };
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && usable(runtime)) return runtime;
    const std::string folder = "/tmp/ovrdrv-" + std::to_string(unsigned(uid));
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
    return usable(folder) ? folder : "";
}

}  // namespace ovrdrv
