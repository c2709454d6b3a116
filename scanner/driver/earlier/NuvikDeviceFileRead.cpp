/* The earlier build's reader of the scanner service's device file, with
 * JsonLookup: the text without its line feeds (carriage returns and tabs
 * stay, and make the load fail), the seven required members looked up with
 * the not-found report on, VID and PID read as hexadecimal text even when
 * written as JSON numbers. The reader's messages go to the driver log, not
 * to the standard output a scan front end may write its image to. Values
 * that do not fit the device record, a serial number that could name a
 * path and an address that is not IPv4 are refused. */
#include <arpa/inet.h>

#include <cstdlib>
#include <string>

#include "JsonLookup.h"
#include "NuvikDeviceFile.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

/* JsonLookup's messages, line by line into the driver log. */
struct LogWriter {
    std::string line;
    static void Write(const char* text, bool lineFeed, void* self) {
        LogWriter* w = static_cast<LogWriter*>(self);
        w->line += text;
        if (!lineFeed && (w->line.empty() || w->line.back() != '\n')) return;
        if (!w->line.empty() && w->line.back() == '\n') w->line.pop_back();
        DbgPrintf(1, "%s", w->line.c_str());
        w->line.clear();
    }
    ~LogWriter() {
        if (!line.empty()) DbgPrintf(1, "%s", line.c_str());
    }
};

/* A text at most 15 characters long (the address, port and ids), or as long
 * as its record field allows, NUL included. */
bool Fits(const std::string& value, size_t field) { return value.size() < field; }

}  // namespace

bool ReadNuvikDeviceFile(NuvikDevice* device) {
    const std::string path = NuvikDeviceFilePath();
    if (path.empty()) {
        DbgPrintf(1, " can't find HOME path !!");
        return false;
    }
    std::string text;
    if (!ReadNuvikText(path, &text)) text.clear();
    DbgPrintf(1, "json file path = %s , content as below", path.c_str());
    if (text.empty()) {
        DbgPrintf(1, " json file error");
        return false;
    }
    if (text.size() < 65) {
        DbgPrintf(1, "%s", text.c_str());
    } else {
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            DbgPrintf(1, "%s", text.substr(at, end == std::string::npos ? std::string::npos : end - at).c_str());
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    std::string flat;
    for (char c : text)
        if (c != '\n') flat += c;
    LogWriter log;
    JsonLookup json;
    json.SetMessageWriter(&LogWriter::Write, &log);
    int64_t errorIndex = 0;
    if (!json.Load(flat, &errorIndex)) {
        DbgPrintf(1, " jsonParser Load fail , error index = %d", int(errorIndex));
        return false;
    }
    auto get = [&](const char* key, std::string* value, size_t field) {
        if (json.Get(key, true).empty()) {
            DbgPrintf(1, " jsonParser Error Get - %s", key);
            return false;
        }
        *value = json.GetJson(key);
        if (!Fits(*value, field)) {
            DbgPrintf(1, " jsonParser Error Get - %s", key);
            return false;
        }
        return true;
    };
    NuvikDevice d;
    std::string vid, pid, port;
    if (!get("VendorName", &d.vendorName, 64) || !get("ProductName", &d.productName, 64) ||
        !get("SerialNo", &d.serialNo, 128) || !get("VID", &vid, 16) || !get("PID", &pid, 16) ||
        !get("IpAddr", &d.ipAddr, 16) || !get("ScSiPort", &port, 16))
        return false;
    const std::string type = json.Get("DeviceType", true).empty() ? "" : json.GetJson("DeviceType");
    d.vid = uint16_t(std::strtoul(vid.c_str(), nullptr, 16));
    d.pid = uint16_t(std::strtoul(pid.c_str(), nullptr, 16));
    d.port = uint16_t(std::strtoul(port.c_str(), nullptr, 10));
    d.deviceType = uint8_t(std::strtoul(type.c_str(), nullptr, 10));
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
