/* The driver side of the end-to-end tests: runs the driver's USB transport and
 * device manager under umockdev-wrapper and writes one line per step,
 * "<step> <result> <long code> [values]" ("-" for an empty value).
 *
 *   ovrlld_usb_client OUT_FILE STEP... (the frame: ClientSteps.h)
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
#include <memory>
#include <string>
#include <vector>

#include "CDeviceDescription.h"
#include "CScannerManager.h"
#include "CUsbIO.h"
#include "ClientSteps.h"
#include "dbg.h"

using namespace ovrlld;
using namespace ovrlld_test;

namespace {

std::string Result(const std::string& step, bool ret, const IoObject* io) {
    return step + " " + (ret ? "1" : "0") + " " + std::to_string(io ? io->dwErrorCode : 0);
}

/* One step on the transport. */
int DeviceStep(const std::string& step, StepArgs& a, const StepOutput& out, IoObject* io) {
    auto line = [&](bool ret, const std::string& values = "") {
        out.Line(Result(step, ret, io) + (values.empty() ? "" : " " + values));
    };
    if (step == "timeout") {
        const uint32_t in = uint32_t(a.Num());
        io->SetTimeout(in, uint32_t(a.Num()));
    } else if (step == "lock") {
        line(io->IoLockStart());
    } else if (step == "tur") {
        line(io->TestUnit());
    } else if (step == "reserve") {
        line(io->ReserveUnit());
    } else if (step == "inquiry") {
        const uint32_t length = uint32_t(a.Num());
        const uint8_t unit = a.NumberNext() ? uint8_t(a.Num()) : 0;
        std::vector<uint8_t> buffer(length + 16, 0xEE);
        const bool ret = io->Inquiry(buffer.data(), length, unit);
        line(ret, Field(buffer.data(), buffer.size()));
    } else if (step == "read") {
        const uint8_t type = uint8_t(a.Num(16));
        const uint16_t qualifier = uint16_t(a.Num(16));
        std::vector<uint8_t> buffer(a.Num());
        const bool ret = io->Read(buffer.data(), uint32_t(buffer.size()), type, qualifier, 0);
        line(ret, Field(buffer.data(), buffer.size()));
    } else if (step == "send") {
        const uint8_t type = uint8_t(a.Num(16));
        const uint16_t qualifier = uint16_t(a.Num(16));
        std::vector<uint8_t> data = a.Data();
        line(io->Send(data.data(), uint32_t(data.size()), type, qualifier));
    } else if (step == "window") {
        std::vector<uint8_t> data = a.Data();
        line(io->SetWindow(data.data(), uint32_t(data.size())));
    } else if (step == "scan") {
        const bool first = a.Num() != 0;
        line(io->StartScan(first, a.Num() != 0));
    } else if (step == "release") {
        line(io->ReleaseUnit(uint8_t(a.Num())));
    } else if (step == "media") {
        const uint8_t code = uint8_t(a.Num());
        std::vector<uint8_t> buffer(a.Num());
        const bool ret = io->MediaCheck(code, uint32_t(buffer.size()), buffer.data());
        line(ret, Field(buffer.data(), buffer.size()));
    } else if (step == "objpos") {
        line(io->ObjectPosition(uint8_t(a.Num())));
    } else if (step == "image") {
        const uint32_t length = uint32_t(a.Num());
        const uint8_t type = uint8_t(a.Num(16));
        const std::string sides = a.Word();
        std::vector<uint8_t> front(length), rear(length);
        uint32_t got = 0;
        const bool ret = io->ReadImage(sides.find('f') != std::string::npos ? front.data() : nullptr,
                                       sides.find('r') != std::string::npos ? rear.data() : nullptr, length, type,
                                       &got);
        line(ret, std::to_string(got));
    } else if (step == "sense") {
        out.Line("sense " + Field(io->bSenseData, sizeof io->bSenseData) + " " + std::to_string(io->dwEOPSize) + " " +
                 std::to_string(io->dwEOPValue[0]) + " " + std::to_string(io->dwEOPValue[1]) + " " +
                 std::to_string(io->dwEOPValue[2]));
    } else if (step == "buttons") {
        uint8_t state[7];
        const bool ret = io->GetButtonStatus(state);
        line(ret, Field(state, sizeof state));
    } else {
        return kUnknownStep;
    }
    return kNextStep;
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<CUsbIO> own;
    std::unique_ptr<CScannerManager> manager;
    IoObject* io = nullptr;

    auto step = [&](const std::string& name, StepArgs& a, const StepOutput& out) {
        if (name == "reset") {
            dwResetUSB = 1;
            dwResetUSBTimeout = uint32_t(a.Num());
        } else if (name == "list") {
            OvraDrvDeviceInformation* records = nullptr;
            uint32_t count = 0;
            const bool ret = CUsbIO::GetDeviceList(&records, &count);
            out.Line("list " + std::string(ret ? "1 " : "0 ") + std::to_string(count));
            for (uint32_t k = 0; k < count; ++k) {
                const DeviceInformation& d = records[k].Info;
                char ids[32];
                std::snprintf(ids, sizeof ids, "%04x %04x", d.Address.Usb.wVID, d.Address.Usb.wPID);
                out.Line(std::string("dev ") + ids + " " + (MatchDefaultDeviceArray(&records[k]) ? "1" : "0") + " " +
                         Text(d.szVendorName, 64) + " " + Text(d.szModelName, 64) + " " +
                         Text(d.szSerialNumber, 128) + " " + std::to_string(d.LinkType));
            }
            delete[] records;
        } else if (name == "open") {
            OvraDrvDeviceInformation info = {};
            info.Info.LinkType = LINK_USB;
            info.Info.Address.Usb.wVID = uint16_t(a.Num(16));
            info.Info.Address.Usb.wPID = uint16_t(a.Num(16));
            const std::string serial = a.Word();
            if (serial != "-") std::strncpy(info.Info.szSerialNumber, serial.c_str(), sizeof info.Info.szSerialNumber - 1);
            own.reset(new CUsbIO());
            io = own.get();
            const bool ret = own->InitializeDevice(&info);
            out.Line(Result("open", ret, io) + " " + Text(io->szPortType, 16) + " " + Text(io->szPortAddress, 16));
        } else if (name == "manager") {
            /* An optional device name follows ("usb:..."). */
            const std::string wanted = a.Peek().find(':') != std::string::npos ? a.Word() : "";
            manager.reset(new CScannerManager());
            CScanner* scanner = nullptr;
            manager->GetScannerData(&io, &scanner, wanted.empty() ? nullptr : wanted.c_str());
            out.Line("manager " + std::to_string(manager->GetDeviceCount()) + " " + (io && scanner ? "1" : "0"));
            DeviceInformation* infos = nullptr;
            uint32_t count = 0;
            manager->GetDeviceInformationArray(&infos, &count);
            for (uint32_t k = 0; k < count; ++k) out.Line("info " + Text(infos[k].szDeviceName, 256));
            delete[] infos;
            if (io) {
                char deviceName[256];
                manager->FillDeviceName(io, scanner, deviceName);
                out.Line("name " + Text(deviceName, sizeof deviceName));
            }
        } else if (name == "endmanager") {
            manager.reset();
            io = own.get();
        } else if (name == "close") {
            own.reset();
            io = nullptr;
        } else {
            if (!io) {
                out.Line(name + " noio");
                return 3;
            }
            /* Each device step starts with a clear long code, as the I/O bracket does. */
            io->dwErrorCode = 0;
            return DeviceStep(name, a, out, io);
        }
        return kNextStep;
    };
    return RunSteps(argc, argv, step, [&] {
        manager.reset();
        own.reset();
    });
}
