/* The driver side of the end-to-end tests: runs the driver's USB transport and
 * device manager under umockdev-wrapper and writes one line per step,
 * "<step> <result> <long code> [values]" ("-" for an empty value).
 *
 *   ovrlld_usb_client OUT_FILE STEP...
 *   reset US                  dwResetUSB on, dwResetUSBTimeout US
 *   list                      CUsbIO::GetDeviceList: "list 1 n", then "dev VID PID match vendor model serial"
 *   open VID PID SERIAL|-     bind a CUsbIO: "open ret code portType portAddress"
 *   manager [NAME]            build a CScannerManager, use the named device:
 *                             "manager count found", then "info NAME" per record
 *   endmanager | close        delete the manager / the own transport
 *   timeout IN OUT            SetTimeout
 *   lock                      IoLockStart
 *   tur | reserve             TestUnit / ReserveUnit
 *   inquiry LEN [UNIT]        "inquiry ret code HEX"
 *   read TYPE QUAL LEN        READ (hex type and qualifier): "read ret code HEX"
 *   send TYPE QUAL HEX | window HEX
 *   scan F S | release V | media CODE LEN | objpos A
 *   image LEN TYPE f|r|fr     ReadImage: "image ret code outLength"
 *   sense                     "sense HEX eop v0 v1 v2"
 *   buttons                   "buttons ret code HEX" */
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CDeviceDescription.h"
#include "CScannerManager.h"
#include "CUsbIO.h"
#include "dbg.h"

using namespace ovrlld;

namespace {

std::string Hex(const uint8_t* p, size_t n) {
    if (n == 0) return "-";
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", p[i]);
        s += b;
    }
    return s;
}

std::vector<uint8_t> Bytes(const std::string& hex) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) v.push_back(uint8_t(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return v;
}

std::string Text(const char* s, size_t n) {
    std::string t(s, strnlen(s, n));
    return t.empty() ? "-" : t;
}

unsigned long Num(const char* s, int base = 0) { return std::strtoul(s, nullptr, base); }

/* One step on the transport; false for an unknown step. */
template <class Line>
bool DeviceStep(const std::string& step, int& i, int argc, char** argv, IoObject* io, const Line& line) {
    auto arg = [&](int k) -> const char* { return i + k < argc ? argv[i + k] : ""; };
    auto result = [io](const char* name, bool ret) {
        return std::string(name) + " " + (ret ? "1" : "0") + " " + std::to_string(io->dwErrorCode);
    };
    if (step == "timeout") {
        io->SetTimeout(uint32_t(Num(arg(1))), uint32_t(Num(arg(2))));
        i += 2;
    } else if (step == "lock") {
        line(result("lock", io->IoLockStart()));
    } else if (step == "tur") {
        line(result("tur", io->TestUnit()));
    } else if (step == "reserve") {
        line(result("reserve", io->ReserveUnit()));
    } else if (step == "inquiry") {
        const uint32_t length = uint32_t(Num(arg(1)));
        const bool unit = i + 2 < argc && std::isdigit(static_cast<unsigned char>(arg(2)[0]));
        std::vector<uint8_t> buffer(length + 16, 0xEE);
        bool ret = io->Inquiry(buffer.data(), length, unit ? uint8_t(Num(arg(2))) : 0);
        line(result("inquiry", ret) + " " + Hex(buffer.data(), buffer.size()));
        i += unit ? 2 : 1;
    } else if (step == "read") {
        const uint32_t length = uint32_t(Num(arg(3)));
        std::vector<uint8_t> buffer(length);
        bool ret = io->Read(buffer.data(), length, uint8_t(Num(arg(1), 16)), uint16_t(Num(arg(2), 16)), 0);
        line(result("read", ret) + " " + Hex(buffer.data(), buffer.size()));
        i += 3;
    } else if (step == "send") {
        std::vector<uint8_t> data = Bytes(arg(3));
        bool ret = io->Send(data.data(), uint32_t(data.size()), uint8_t(Num(arg(1), 16)), uint16_t(Num(arg(2), 16)));
        line(result("send", ret));
        i += 3;
    } else if (step == "window") {
        std::vector<uint8_t> data = Bytes(arg(1));
        line(result("window", io->SetWindow(data.data(), uint32_t(data.size()))));
        i += 1;
    } else if (step == "scan") {
        line(result("scan", io->StartScan(Num(arg(1)) != 0, Num(arg(2)) != 0)));
        i += 2;
    } else if (step == "release") {
        line(result("release", io->ReleaseUnit(uint8_t(Num(arg(1))))));
        i += 1;
    } else if (step == "media") {
        const uint32_t length = uint32_t(Num(arg(2)));
        std::vector<uint8_t> buffer(length);
        bool ret = io->MediaCheck(uint8_t(Num(arg(1))), length, buffer.data());
        line(result("media", ret) + " " + Hex(buffer.data(), buffer.size()));
        i += 2;
    } else if (step == "objpos") {
        line(result("objpos", io->ObjectPosition(uint8_t(Num(arg(1))))));
        i += 1;
    } else if (step == "image") {
        const uint32_t length = uint32_t(Num(arg(1)));
        const std::string sides = arg(3);
        std::vector<uint8_t> front(length), rear(length);
        uint32_t got = 0;
        bool ret = io->ReadImage(sides.find('f') != std::string::npos ? front.data() : nullptr,
                                 sides.find('r') != std::string::npos ? rear.data() : nullptr, length,
                                 uint8_t(Num(arg(2), 16)), &got);
        line(result("image", ret) + " " + std::to_string(got));
        i += 3;
    } else if (step == "sense") {
        line("sense " + Hex(io->bSenseData, sizeof io->bSenseData) + " " + std::to_string(io->dwEOPSize) + " " +
             std::to_string(io->dwEOPValue[0]) + " " + std::to_string(io->dwEOPValue[1]) + " " +
             std::to_string(io->dwEOPValue[2]));
    } else if (step == "buttons") {
        uint8_t state[7];
        bool ret = io->GetButtonStatus(state);
        line(result("buttons", ret) + " " + Hex(state, sizeof state));
    } else {
        line(step + " unknown");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 2;
    auto line = [out](const std::string& text) {
        std::fprintf(out, "%s\n", text.c_str());
        std::fflush(out);
    };
    auto result = [](const char* step, bool ret, const IoObject* io) {
        return std::string(step) + " " + (ret ? "1" : "0") + " " + std::to_string(io ? io->dwErrorCode : 0);
    };

    std::unique_ptr<CUsbIO> own;
    std::unique_ptr<CScannerManager> manager;
    IoObject* io = nullptr;

    for (int i = 2; i < argc; ++i) {
        const std::string step = argv[i];
        auto arg = [&](int k) -> const char* { return i + k < argc ? argv[i + k] : ""; };
        if (step == "reset") {
            dwResetUSB = 1;
            dwResetUSBTimeout = uint32_t(Num(arg(1)));
            i += 1;
        } else if (step == "list") {
            OvraDrvDeviceInformation* records = nullptr;
            uint32_t count = 0;
            bool ret = CUsbIO::GetDeviceList(&records, &count);
            line("list " + std::string(ret ? "1 " : "0 ") + std::to_string(count));
            for (uint32_t k = 0; k < count; ++k) {
                const DeviceInformation& d = records[k].Info;
                char ids[32];
                std::snprintf(ids, sizeof ids, "%04x %04x", d.Address.Usb.wVID, d.Address.Usb.wPID);
                line(std::string("dev ") + ids + " " + (MatchDefaultDeviceArray(&records[k]) ? "1" : "0") + " " +
                     Text(d.szVendorName, 64) + " " + Text(d.szModelName, 64) + " " + Text(d.szSerialNumber, 128) +
                     " " + std::to_string(d.LinkType));
            }
            delete[] records;
        } else if (step == "open") {
            OvraDrvDeviceInformation info = {};
            info.Info.LinkType = LINK_USB;
            info.Info.Address.Usb.wVID = uint16_t(Num(arg(1), 16));
            info.Info.Address.Usb.wPID = uint16_t(Num(arg(2), 16));
            if (std::strcmp(arg(3), "-") != 0)
                std::strncpy(info.Info.szSerialNumber, arg(3), sizeof info.Info.szSerialNumber - 1);
            own.reset(new CUsbIO());
            io = own.get();
            bool ret = own->InitializeDevice(&info);
            line(result("open", ret, io) + " " + Text(io->szPortType, 16) + " " + Text(io->szPortAddress, 16));
            i += 3;
        } else if (step == "manager") {
            const bool named = i + 1 < argc && std::string(arg(1)).find(':') != std::string::npos;
            manager.reset(new CScannerManager());
            CScanner* scanner = nullptr;
            manager->GetScannerData(&io, &scanner, named ? arg(1) : nullptr);
            line("manager " + std::to_string(manager->GetDeviceCount()) + " " + (io && scanner ? "1" : "0"));
            DeviceInformation* infos = nullptr;
            uint32_t count = 0;
            manager->GetDeviceInformationArray(&infos, &count);
            for (uint32_t k = 0; k < count; ++k) line("info " + Text(infos[k].szDeviceName, 256));
            delete[] infos;
            if (io) {
                char name[256];
                manager->FillDeviceName(io, scanner, name);
                line("name " + Text(name, sizeof name));
            }
            if (named) i += 1;
        } else if (step == "endmanager") {
            manager.reset();
            io = own.get();
        } else if (step == "close") {
            own.reset();
            io = nullptr;
        } else {
            if (!io) {
                line(step + " noio");
                return 3;
            }
            /* Each device step starts with a clear long code, as the I/O bracket does. */
            io->dwErrorCode = 0;
            if (!DeviceStep(step, i, argc, argv, io, line)) return 2;
        }
    }
    manager.reset();
    own.reset();
    line("end");
    std::fclose(out);
    return 0;
}
