/* A PeloFinger client for tests that run the library in a process of its
 * own (under umockdev-wrapper for USB and mass storage, or beside a
 * pseudo-terminal the test serves).
 *
 *   finger_client OUT STEP...
 * Settings: addr HEX (the chip address of the later steps, FFFFFFFF),
 * setpath KIND STYLE, mode M, delaytime US, charlen N.
 * Device: open TYPE PORT MULT SIZE ("-" for no port name), close.
 * Commands, named after the functions: getimage, genchar B, match, search B S
 * C, hsearch B S C, regmodule, store B P, load B P, delchar P C, empty,
 * writereg R V, readpar, enroll, identify, setpwd HEX, vfypwd HEX, random,
 * setaddr HEX, writeinfo P HEX, readinfo P, templatenum, userdefine A B,
 * readindex P, setbaud V, seclevel V, packetsize C.
 * Data in files: upchar B FILE, downchar B FILE, upimage FILE, downimage
 * FILE, readinfpage FILE, burncode TYPE FILE, upchar2file B FILE,
 * downcharfile B FILE, bmp2img BMP FILE, img2bmp FILE BMP.
 * The usbfs layer: pusb-open VID PID (hex), pusb-write EP HEX MS, pusb-read
 * EP N MS, pusb-close. fds: the number of open descriptors.
 * Each step writes one line to OUT: its name, the result, then its values
 * (hex for bytes; readinfo and readindex add "overrun" when the call wrote
 * past the 32 bytes of its page). */
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "WmkProtocol.h"
#include "pusb-linux.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes FromHex(const std::string& hex) {
    Bytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back((unsigned char)std::stoul(hex.substr(i, 2), nullptr, 16));
    return b;
}

std::string ToHex(const unsigned char* b, size_t n) {
    std::string s;
    char x[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(x, sizeof x, "%02X", b[i]);
        s += x;
    }
    return s;
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const unsigned char* b, size_t n) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b), std::streamsize(n));
}

constexpr size_t kBig = 73728;
constexpr unsigned char kGuard = 0xA5;

/* The descriptors this process holds open. */
int OpenDescriptors() {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    int n = 0;
    while (const dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n - 1;  // without the one of the listing
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 2;
    unsigned address = 0xFFFFFFFF;
    pusb_device_t device = nullptr;
    int i = 2;
    auto arg = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    auto num = [&]() { return int(std::strtol(arg().c_str(), nullptr, 0)); };
    for (; i < argc; ++i) {
        const std::string s = argv[i];
        int r = 0;
        std::string values;
        if (s == "addr") {
            address = unsigned(std::strtoul(arg().c_str(), nullptr, 16));
        } else if (s == "setpath") {
            const int kind = num(), style = num();
            Pelo_SETPATH(kind, style);
        } else if (s == "mode") {
            Pelo_MODE(num());
        } else if (s == "delaytime") {
            Pelo_Delaytime(num());
        } else if (s == "charlen") {
            r = PeloSetCharLen(num());
        } else if (s == "open") {
            const int type = num();
            const std::string port = arg();
            const int mult = num(), size = num();
            r = PeloOpenDeviceEx(nullptr, type, port == "-" ? nullptr : port.c_str(), mult, size);
        } else if (s == "close") {
            r = PeloCloseDeviceEx(0);
        } else if (s == "getimage") {
            r = PeloGetImage(0, address);
        } else if (s == "genchar") {
            r = PeloGenChar(0, address, num());
        } else if (s == "match") {
            int score = -1;
            r = PeloMatch(0, address, &score);
            values = std::to_string(score);
        } else if (s == "search" || s == "hsearch") {
            const int b = num(), start = num(), count = num();
            int page = -1, score = -1;
            r = s == "search" ? PeloSearch(0, address, b, start, count, &page, &score)
                              : PSHighSpeedSearch(0, address, b, start, count, &page);
            values = std::to_string(page) + " " + std::to_string(score);
        } else if (s == "regmodule") {
            r = PeloRegModule(0, address);
        } else if (s == "store" || s == "load") {
            const int b = num(), page = num();
            r = s == "store" ? PeloStoreChar(0, address, b, page) : PeloLoadChar(0, address, b, page);
        } else if (s == "delchar") {
            const int page = num(), count = num();
            r = PeloDelChar(0, address, page, count);
        } else if (s == "empty") {
            r = PeloEmpty(0, address);
        } else if (s == "writereg") {
            const int reg = num(), value = num();
            r = PSWriteReg(address, reg, value);
        } else if (s == "readpar") {
            unsigned char t[16] = {};
            r = PeloReadParTable(0, address, t);
            values = ToHex(t, sizeof t);
        } else if (s == "enroll" || s == "identify" || s == "templatenum") {
            int v = -1;
            r = s == "enroll" ? PeloEnroll(0, address, &v) : s == "identify" ? PeloIdentify(0, address, &v)
                                                                               : PeloTemplateNum(0, address, &v);
            values = std::to_string(v);
        } else if (s == "setpwd" || s == "vfypwd" || s == "setaddr") {
            const Bytes b = FromHex(arg());
            r = s == "setpwd" ? PeloSetPwd(0, address, b.data())
                : s == "vfypwd" ? PeloVfyPwd(0, address, b.data()) : PeloSetChipAddr(0, address, b.data());
        } else if (s == "random") {
            unsigned char b[4] = {};
            r = PeloGetRandomData(0, address, b);
            values = ToHex(b, 4);
        } else if (s == "writeinfo") {
            const int page = num();
            const Bytes b = FromHex(arg());
            r = PeloWriteInfo(0, address, page, b.data());
        } else if (s == "readinfo" || s == "readindex") {
            const int page = num();
            /* A guard byte behind the 32 the call may fill. */
            unsigned char b[33] = {};
            b[32] = kGuard;
            r = s == "readinfo" ? PeloReadInfo(0, address, page, b) : PeloReadIndexTable(0, address, page, b);
            values = ToHex(b, 32);
            if (b[32] != kGuard) values += " overrun";
        } else if (s == "userdefine") {
            const int a = num(), b = num();
            r = PeloDoUserDefine(0, address, a, b);
        } else if (s == "setbaud") {
            r = PeloSetBaud(0, address, num());
        } else if (s == "seclevel") {
            r = PeloSetSecurLevel(0, address, num());
        } else if (s == "packetsize") {
            r = PeloSetPacketSize(0, address, num());
        } else if (s == "upchar" || s == "upimage" || s == "readinfpage") {
            const int b = s == "upchar" ? num() : 0;
            const std::string path = arg();
            Bytes buffer(s == "readinfpage" ? 512 : kBig);
            int length = -1;
            if (s == "upchar") {
                int charlen = 0;
                PeloGetCharLen(&charlen);
                buffer.assign(size_t(charlen > 0 ? charlen : 1), 0);
                r = PeloUpChar(0, address, b, buffer.data(), &length);
            } else if (s == "upimage") {
                r = PeloUpImage(0, address, buffer.data(), &length);
            } else {
                r = PeloReadInfPage(0, address, buffer.data());
                length = int(buffer.size());
            }
            if (length > 0 && size_t(length) <= buffer.size()) WriteAll(path, buffer.data(), size_t(length));
            values = std::to_string(length);
        } else if (s == "downchar" || s == "downimage") {
            const int b = s == "downchar" ? num() : 0;
            const Bytes data = ReadAll(arg());
            r = s == "downchar" ? PeloDownChar(0, address, b, data.data(), int(data.size()))
                                : PeloDownImage(0, address, data.data(), int(data.size()));
        } else if (s == "burncode") {
            const int type = num();
            const Bytes code = ReadAll(arg());
            Bytes copy = code;
            copy.reserve(1);  // a buffer also for an empty image
            r = PeloBurnCode(0, address, type, copy.data(), int(copy.size()));
            values = copy == code ? "intact" : "changed";
        } else if (s == "upchar2file" || s == "downcharfile") {
            const int b = num();
            const std::string path = arg();
            r = s == "upchar2file" ? PeloUpChar2File(0, address, b, path.c_str())
                                   : PeloDownCharFromFile(0, address, b, path.c_str());
        } else if (s == "bmp2img") {
            const std::string bmp = arg(), path = arg();
            Bytes buffer(kBig);
            int length = -1;
            r = PeloGetImgDataFromBMP(bmp.c_str(), buffer.data(), &length);
            if (r == 0) WriteAll(path, buffer.data(), size_t(length));
            values = std::to_string(length);
        } else if (s == "img2bmp") {
            const Bytes data = ReadAll(arg());
            const std::string bmp = arg();
            r = PeloImgData2BMP(data.data(), bmp.c_str());
        } else if (s == "fds") {
            r = OpenDescriptors();
        } else if (s == "pusb-open") {
            const int vid = int(std::strtol(arg().c_str(), nullptr, 16)), pid = int(std::strtol(arg().c_str(), nullptr, 16));
            device = pusb_search_open(vid, pid);
            r = device ? 0 : -1;
        } else if (s == "pusb-write" || s == "pusb-read") {
            const int ep = int(std::strtol(arg().c_str(), nullptr, 16));
            Bytes data = s == "pusb-write" ? FromHex(arg()) : Bytes(size_t(std::max(num(), 0)));
            const int timeout = num();
            pusb_endpoint_t e = pusb_endpoint_open(device, ep);
            r = s == "pusb-write" ? pusb_endpoint_write(e, data.data(), int(data.size()), timeout)
                                  : pusb_endpoint_read(e, data.data(), int(data.size()), timeout);
            pusb_endpoint_close(e);
        } else if (s == "pusb-close") {
            r = pusb_close(device);
            device = nullptr;
        } else {
            std::fprintf(out, "bad-step %s\n", s.c_str());
            std::fflush(out);
            continue;
        }
        std::fprintf(out, "%s %d%s%s\n", s.c_str(), r, values.empty() ? "" : " ", values.c_str());
        std::fflush(out);
    }
    std::fclose(out);
    return 0;
}
