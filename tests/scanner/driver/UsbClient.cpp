/* The driver side of the USB tests: loads a model build of the driver by
 * file name and binds its exports, as the SANE backend does, then runs the
 * steps of its command line and writes one line per step:
 *
 *   ovrdrv_usb_client LIBRARY OUT_FILE STEP...
 *   start | stop                 "start RET"
 *   list                         "list RET COUNT", then "dev NAME IFACE VID PID VENDOR MODEL SERIAL"
 *   open                         "open RET HANDLE"
 *   ability                      "ability RET VENDOR MODEL FW PORT ADDRESS"
 *   nvm                          "nvm RET VERSION SN"
 *   button                       "button RET HEX"
 *   status | close               "status RET" */
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "OvrDrv.h"

namespace {

template <class F>
F Bind(void* library, const char* name) {
    void* f = dlsym(library, name);
    if (!f) {
        std::fprintf(stderr, "missing export %s\n", name);
        std::exit(2);
    }
    return reinterpret_cast<F>(f);
}

std::string Text(const char* s) { return s && *s ? s : "-"; }

std::string Hex(const void* data, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", static_cast<const uint8_t*>(data)[i]);
        s += b;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 2;
    }
    FILE* out = std::fopen(argv[2], "w");
    if (!out) return 2;
    auto initialize = Bind<decltype(&OvrInitializeDriver)>(library, "OvrInitializeDriver");
    auto terminate = Bind<decltype(&OvrTerminateDriver)>(library, "OvrTerminateDriver");
    auto list = Bind<decltype(&OvrGetDeviceList)>(library, "OvrGetDeviceList");
    auto open = Bind<decltype(&OvrInitializeDevice)>(library, "OvrInitializeDevice");
    auto close = Bind<decltype(&OvrTerminateDevice)>(library, "OvrTerminateDevice");
    auto ability = Bind<decltype(&OvrGetDeviceAbility)>(library, "OvrGetDeviceAbility");
    auto nvm = Bind<decltype(&OvrReadNVMData)>(library, "OvrReadNVMData");
    auto button = Bind<decltype(&OvrReadPushButton)>(library, "OvrReadPushButton");
    auto status = Bind<decltype(&OvrDeviceStatus)>(library, "OvrDeviceStatus");
    auto memFree = Bind<decltype(&OvrMemFree)>(library, "OvrMemFree");
    const DWORD id = 191145;
    int handle = 0;
    for (int i = 3; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "start") {
            std::fprintf(out, "start %ld\n", initialize(id));
        } else if (step == "stop") {
            std::fprintf(out, "stop %ld\n", terminate(id));
        } else if (step == "list") {
            DEVLIST* devices = nullptr;
            long count = 0;
            const long r = list(id, &devices, &count);
            std::fprintf(out, "list %ld %ld\n", r, count);
            for (DEVLISTNODE* n = r == 0 ? devices->pFirstNode : nullptr; n; n = n->Next)
                std::fprintf(out, "dev %s %s %04X %04X %s %s %s\n", n->DeviceName, n->Interface, unsigned(n->VID),
                             unsigned(n->PID), Text(n->VendorName).c_str(), Text(n->ModelName).c_str(),
                             Text(n->SerialNumber).c_str());
            memFree(id, devices);
        } else if (step == "open") {
            const long r = open(id, nullptr, &handle);
            std::fprintf(out, "open %ld %d\n", r, handle);
        } else if (step == "ability") {
            DEVICEABILITY_VER200* a = nullptr;
            const long r = ability(id, &handle, &a);
            if (r == 0)
                std::fprintf(out, "ability %ld %s %s %s %s %s\n", r, Text(a->pVendorName).c_str(),
                             Text(a->pModelName).c_str(), Text(a->pFWVersion).c_str(), Text(a->pPortType).c_str(),
                             Text(a->pPortAddress).c_str());
            else std::fprintf(out, "ability %ld\n", r);
        } else if (step == "nvm") {
            void* record = nullptr;
            const long r = nvm(id, &handle, &record, 0, nullptr);
            if (r == 0) {
                const NVMDATA_VER200* n = static_cast<const NVMDATA_VER200*>(record);
                std::fprintf(out, "nvm %ld %d %.24s\n", r, int(n->Version), n->Data.SN);
            } else {
                std::fprintf(out, "nvm %ld\n", r);
            }
            memFree(id, record);
        } else if (step == "button") {
            READBUTTONINDEX_VER200* b = nullptr;
            const long r = button(id, &handle, &b);
            std::fprintf(out, "button %ld %s\n", r, r == 0 ? Hex(b, sizeof *b).c_str() : "-");
            memFree(id, b);
        } else if (step == "status") {
            std::fprintf(out, "status %ld\n", status(id, &handle));
        } else if (step == "close") {
            std::fprintf(out, "close %ld\n", close(id, &handle));
        } else {
            std::fprintf(out, "unknown %s\n", step.c_str());
        }
        std::fflush(out);
    }
    std::fprintf(out, "end\n");
    std::fclose(out);
    /* The library stays loaded: unloading it would also unload the OpenMP
     * runtime it brings, whose start-up memory the leak check would report. */
    return 0;
}
