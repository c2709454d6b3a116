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
 *   status | close               "status RET"
 *   dpi N                        "dpi N": the resolution of the later scans (200 at first)
 *   form LINES CTRL              "form LINES CTRL": their lines (0: an open length; 300 at
 *                                first) and control mode (0 at first; 4 continuous)
 *   scan MODE BITS METHOD PAGES  "scan SETPARAMETER STARTJOB STOPJOB", after one line
 *                                "page N START STOP SIZE ENDED" per page; page N's
 *                                bytes go to OUT_FILE.N */
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "OvrDrv.h"
#include "ScanParameters.h"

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

/* The page the call-back is filling. */
struct Page {
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<uint8_t> data;
    bool ended = false;
} page;

long Callback(DWORD, void*, void* ptr, DWORD size, long, long, void* list) {
    std::lock_guard<std::mutex> lock(page.mutex);
    const STATUSLIST_VER200* l = static_cast<const STATUSLIST_VER200*>(list);
    bool end = !ptr;
    for (int i = 0; l && i < 6; ++i)
        if (l->Status[i] && l->Status[i] != -2033 && l->Status[i] != -2039) end = true;
    if (ptr && size != 0xFFFFFFFFu)
        page.data.insert(page.data.end(), static_cast<const uint8_t*>(ptr), static_cast<const uint8_t*>(ptr) + size);
    if (end) {
        page.ended = true;
        page.cond.notify_all();
    }
    /* The read ends with its page: a continuous scan's next page waits for
     * the next start. */
    return end ? 3 : 0;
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
    auto setParameter = Bind<decltype(&OvrSetParameter)>(library, "OvrSetParameter");
    auto startJob = Bind<decltype(&OvrStartJob)>(library, "OvrStartJob");
    auto stopJob = Bind<decltype(&OvrStopJob)>(library, "OvrStopJob");
    auto startScan = Bind<decltype(&OvrStartScan)>(library, "OvrStartScan");
    auto stopScan = Bind<decltype(&OvrStopScan)>(library, "OvrStopScan");
    const DWORD id = 191145;
    int handle = 0;
    uint16_t dpi = 200;
    uint32_t lines = 300;
    uint16_t control = 0;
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
        } else if (step == "dpi" && i + 1 < argc) {
            dpi = uint16_t(std::stoi(argv[++i]));
            std::fprintf(out, "dpi %d\n", int(dpi));
        } else if (step == "form" && i + 2 < argc) {
            lines = uint32_t(std::stoul(argv[++i]));
            control = uint16_t(std::stoi(argv[++i]));
            std::fprintf(out, "form %u %d\n", lines, int(control));
            if (lines == 0) lines = 0xFFFFFFFFu;
        } else if (step == "scan" && i + 4 < argc) {
            SCANPARAMETER_VER200 p = ovrdrv_test::ScanParameter(uint32_t(std::stoul(argv[i + 1], nullptr, 0)),
                                                                uint8_t(std::stoi(argv[i + 2])),
                                                                uint16_t(std::stoi(argv[i + 3])), lines, dpi);
            p.CtrlMode = control;
            const int pages = std::stoi(argv[i + 4]);
            i += 4;
            const long set = setParameter(id, &handle, &p);
            const long started = set == 0 ? startJob(id, &handle) : -1;
            for (int n = 1; started == 0 && n <= pages; ++n) {
                {
                    std::lock_guard<std::mutex> lock(page.mutex);
                    page.data.clear();
                    page.ended = false;
                }
                const long start = startScan(id, &handle, &Callback, 0);
                std::unique_lock<std::mutex> lock(page.mutex);
                if (start == 0) page.cond.wait_for(lock, std::chrono::seconds(20), [] { return page.ended; });
                lock.unlock();
                const long stop = stopScan(id, &handle, 0);
                FILE* f = std::fopen((std::string(argv[2]) + "." + std::to_string(n)).c_str(), "wb");
                if (f) {
                    std::fwrite(page.data.data(), 1, page.data.size(), f);
                    std::fclose(f);
                }
                std::fprintf(out, "page %d %ld %ld %zu %d\n", n, start, stop, page.data.size(), page.ended ? 1 : 0);
                if (start != 0) break;
            }
            std::fprintf(out, "scan %ld %ld %ld\n", set, started, started == 0 ? stopJob(id, &handle) : -1);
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
