/* The later build's reader of the scanner service's device file, with
 * mJSONParser. */
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

#include "NuvikDeviceFile.h"
#include "dbg.h"
#include "mJSONParser.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

bool ReadNuvikDeviceFile(NuvikDevice* device) {
    const std::string path = NuvikDeviceFilePath();
    if (path.empty()) {
        DbgPrintf(1, " can't find HOME path !!");
        return false;
    }
    std::string text;
    if (!ReadNuvikText(path, &text)) {
        DbgPrintf(1, " json open file fail");
        return false;
    }
    DbgPrintf(1, "json file path = %s , content as below", path.c_str());
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        for (size_t piece = at; piece < end; piece += 64)
            DbgPrintf(1, "%.*s", int(end - piece < 64 ? end - piece : 64), text.c_str() + piece);
        at = end + 1;
    }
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
    if (!SafeNuvikName(d.serialNo)) {
        DbgPrintf(1, " jsonParser Error Get - SerialNo");
        return false;
    }
    *device = d;
    return true;
}

}  // namespace ovrdrv
