#include "NuvikDeviceFile.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "dbg.h"
#include "mJSONParser.h"

namespace ovrdrv {

using ovrlld::DbgPrintf;

namespace {

constexpr size_t kMaxFileSize = 64 * 1024;

/* The file's text, at most kMaxFileSize bytes; false when it cannot be read. */
bool ReadText(const std::string& path, std::string* text) {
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

bool SafeName(const std::string& s) { return s.find('/') == std::string::npos && s.find("..") == std::string::npos; }

}  // namespace

std::string NuvikDeviceFilePath() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return "";
    return std::string(home) + "/Documents/Nuvik/Nuvik.json";
}

bool ReadNuvikDeviceFile(NuvikDevice* device) {
    const std::string path = NuvikDeviceFilePath();
    if (path.empty()) {
        DbgPrintf(1, " can't find HOME path !!");
        return false;
    }
    std::string text;
    if (!ReadText(path, &text)) {
        DbgPrintf(1, " json open file fail");
        return false;
    }
    DbgPrintf(1, "json file path = %s , content as below", path.c_str());
    for (size_t at = 0; at < text.size(); at += 64) DbgPrintf(1, "%.64s", text.c_str() + at);
    if (text.empty()) {
        DbgPrintf(1, " json file empty");
        return false;
    }
    std::string flat;
    for (char c : text)
        if (c != '\n' && c != '\0') flat += c;
    mJSONParser parser;
    long errorIndex = 0;
    if (!parser.Load(flat.c_str(), &errorIndex)) {
        DbgPrintf(1, " jsonParser Load fail , error index = %d", int(errorIndex));
        return false;
    }
    auto get = [&](const char* key, std::string* value, size_t limit) {
        char* text = nullptr;
        int type = 0;
        if (!parser.GetKeyValue(key, &text, &type) || !*text || std::strlen(text) >= limit) {
            DbgPrintf(1, " jsonParser Error Get - %s", key);
            return false;
        }
        *value = text;
        return true;
    };
    NuvikDevice d;
    std::string vid, pid, port, type;
    if (!get("VendorName", &d.vendorName, 64) || !get("ProductName", &d.productName, 64) ||
        !get("SerialNo", &d.serialNo, 128) || !get("VID", &vid, 16) || !get("PID", &pid, 16) ||
        !get("IpAddr", &d.ipAddr, 16) || !get("ScSiPort", &port, 16))
        return false;
    char* typeText = nullptr;
    int typeKind = 0;
    if (parser.GetKeyValue("DeviceType", &typeText, &typeKind)) type = typeText;
    d.vid = uint16_t(std::strtoul(vid.c_str(), nullptr, 16));
    d.pid = uint16_t(std::strtoul(pid.c_str(), nullptr, 16));
    d.port = uint16_t(std::strtoul(port.c_str(), nullptr, 10));
    d.deviceType = uint8_t(std::strtoul(type.c_str(), nullptr, 10));
    DbgPrintf(1, " jsonParser Get - VendorName = %s", d.vendorName.c_str());
    DbgPrintf(1, " jsonParser Get - ProductName = %s", d.productName.c_str());
    DbgPrintf(1, " jsonParser Get - SerialNo = %s", d.serialNo.c_str());
    DbgPrintf(1, " jsonParser Get - VID = %d", int(d.vid));
    DbgPrintf(1, " jsonParser Get - PID = %d", int(d.pid));
    DbgPrintf(1, " jsonParser Get - IpAddr = %s", d.ipAddr.c_str());
    DbgPrintf(1, " jsonParser Get - ScSiPort = %d", int(d.port));
    DbgPrintf(1, " jsonParser Get - DeviceType = %d", int(d.deviceType));
    struct in_addr address;
    if (inet_pton(AF_INET, d.ipAddr.c_str(), &address) != 1) {
        DbgPrintf(1, " jsonParser Error Get - IpAddr");
        return false;
    }
    if (!SafeName(d.serialNo)) {
        DbgPrintf(1, " jsonParser Error Get - SerialNo");
        return false;
    }
    *device = d;
    return true;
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
