/* The device list: USB scanners named in the device-list file, and the
 * network scanner of the scanner service's device file once its driver
 * confirms the serial number. Also the driver-information file. */
#include <dlfcn.h>
#include <libusb.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <strings.h>
#include <vector>

#include "OvrVendor.h"
#include "Binding.h"
#include "Internal.h"
#include "Paths.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

// Has room for 29 characters and the terminator; ReadDriverInfo sets it back to "NULL" before each
// read, so no version from an earlier read survives a failed one.
char g_szDriverVer[30] = "NULL";

namespace {

// Keeps both the model and the display model, because AppendEntry stores the display name as the
// model of the standard SANE_Device; only here does the real model name remain. The strings are
// separate strdup copies, owned by this record.
struct SANE_Device_Ex {
    char *name, *vendor, *model, *type, *display_model;
};

std::vector<SANE_Device*> g_devices;       /* NULL-terminated when handed out */
std::vector<SANE_Device_Ex*> g_devicesEx;  /* parallel to g_devices */
// Set even when a scan finds nothing, so an empty list can be told from one that was never built.
bool g_listsBuilt = false;

struct Nuvik_Device_Info {
    char nuvikDevModelName[128], nuvikDevVendorName[128], nuvikDevSerialNumber[128];
    unsigned int nuvikDevVID, nuvikDevPID;
};

/* Opens a configuration file from the two configuration folders. */
FILE* OpenConfig(const char* name) {
    // A file in the first folder hides one of the same name in the second; the two are not merged.
    std::string a = SystemPath(kConfigDir) + name;
    FILE* f = fopen(a.c_str(), "r");
    if (f) return f;
    std::string b = SystemPath(kConfigDirLocal) + name;
    return fopen(b.c_str(), "r");
}

/* Reads one line; a line longer than the buffer is read to its end and rejected. */
bool ReadLine(FILE* f, char* buf, size_t size, bool* tooLong) {
    if (!fgets(buf, (int)size, f)) return false;
    size_t n = strlen(buf);
    *tooLong = false;
    // Strips "\n" or "\r\n", so the parsers see the same text for both line ends. A last line
    // without a newline is accepted through the feof test.
    if (n > 0 && buf[n - 1] == '\n') {
        buf[--n] = '\0';
        if (n > 0 && buf[n - 1] == '\r') buf[--n] = '\0';
    } else if (!feof(f)) {
        *tooLong = true;
        int c;
        // Eats the rest of the long line; otherwise its tail would come back from the next call as
        // if it were a line of its own.
        while ((c = fgetc(f)) != EOF && c != '\n') {}
    }
    return true;
}

// Accepts null for either record and for any string in them, so AppendEntry can hand over a
// half-built pair. The strings come from strdup and need free, the records come from new and need
// delete.
void FreeEntry(SANE_Device* d, SANE_Device_Ex* e) {
    if (d) {
        free((void*)d->name); free((void*)d->vendor); free((void*)d->model); free((void*)d->type);
        delete d;
    }
    if (e) {
        free(e->name); free(e->vendor); free(e->model); free(e->type); free(e->display_model);
        delete e;
    }
}

// Adds one scanner to both lists or to neither, and copies all the strings, so callers may pass
// local buffers. False means memory ran out and the lists are as before.
bool AppendEntry(const char* name, const char* vendor, const char* model, const char* type, const char* display) {
    SANE_Device* d = new (std::nothrow) SANE_Device{};
    SANE_Device_Ex* e = new (std::nothrow) SANE_Device_Ex{};
    if (!d || !e) {
        FreeEntry(d, e);
        return false;
    }
    d->name = strdup(name); d->vendor = strdup(vendor); d->model = strdup(display); d->type = strdup(type);
    e->name = strdup(name); e->vendor = strdup(vendor); e->model = strdup(model); e->type = strdup(type);
    e->display_model = strdup(display);
    if (!d->name || !d->vendor || !d->model || !d->type || !e->name || !e->vendor || !e->model || !e->type ||
        !e->display_model) {
        FreeEntry(d, e);
        return false;
    }
    try {
        // The same index must mean the same scanner in both vectors. If the second push_back
        // throws, the first vector is one longer and its last pointer is removed before the pair
        // is freed.
        g_devices.push_back(d);
        g_devicesEx.push_back(e);
    } catch (...) {
        if (g_devices.size() > g_devicesEx.size()) g_devices.pop_back();
        FreeEntry(d, e);
        return false;
    }
    return true;
}

/* The vendor's name from the first USB id database that opens; the last line with the id counts. */
std::string VendorFromUsbIds(unsigned vid) {
    static const char* const kFiles[] = {"/usr/share/usb.ids", "/usr/share/misc/usb.ids",
                                         "/usr/share/hwdata/usb.ids", "/var/lib/usbutils/usb.ids",
                                         "/usr/share/libosinfo/usb.ids", "/usr/share/libosinfo/db/usb.ids"};
    FILE* f = nullptr;
    for (const char* file : kFiles) {
        std::string path = SystemPath(file);
        if ((f = fopen(path.c_str(), "r"))) break;
    }
    if (!f) return "";
    std::string vendor;
    char piece[255];
    bool lineStart = true;
    while (fgets(piece, sizeof(piece), f)) {
        size_t n = strlen(piece);
        bool start = lineStart;
        // fgets cuts lines longer than 254 characters into pieces. Only a piece that follows a
        // newline starts a line; without this, the middle of a long line could be read as an id.
        lineStart = n > 0 && piece[n - 1] == '\n';
        if (!start) continue;
        char c = piece[0];
        // Vendor lines start with a lower-case hex digit in the first column; indented device
        // lines, comments and blank lines drop out here.
        if (!(isdigit((unsigned char)c) || (c >= 'a' && c <= 'f'))) continue;
        unsigned id = 0;
        for (int i = 0; i < 4; ++i) {
            char h = piece[i];
            // Builds the id digit by digit: "12ab" gives 1, 0x12, 0x12a, 0x12ab. A character that
            // is not a lower-case hex digit counts as 0.
            unsigned d = (h >= '0' && h <= '9') ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10 : 0;
            id = id * 16 + d;
            if (!h) break;
        }
        // The name starts at index 6, after four digits and two spaces, so a piece shorter than 7
        // characters has none.
        if (id != vid || n < 7) continue;
        std::string name(piece + 6);
        size_t end = name.find_first_of("\r\n");
        if (end != std::string::npos) name.resize(end);
        if (name.size() > 127) name.resize(127);
        vendor = name;
    }
    fclose(f);
    return vendor;
}

// True means only that the file could be opened. Keys that are not found leave their fields
// untouched, so the caller passes a zeroed record.
bool ReadServiceFile(Nuvik_Device_Info* info) {
    std::string path = HomeFile("Documents/Nuvik/Nuvik.json");
    if (path.empty()) return false;
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return false;
    char line[512];
    bool tooLong = false;
    while (ReadLine(f, line, sizeof(line), &tooLong)) {
        if (tooLong) continue;
        const char* q = strchr(line, '"');
        if (!q) continue;
        char key[128], value[128];
        // Reads one quoted pair per line, such as "VID" : "12AB", with or without spaces around
        // the colon. Unquoted or empty values yield fewer than two fields and the line is skipped.
        // VID and PID are then read as hexadecimal.
        if (sscanf(q, "\"%127[^\"]\" : \"%127[^\"]\"", key, value) != 2) continue;
        if (strcmp(key, "ProductName") == 0) snprintf(info->nuvikDevModelName, 128, "%s", value);
        else if (strcmp(key, "VendorName") == 0) snprintf(info->nuvikDevVendorName, 128, "%s", value);
        else if (strcmp(key, "SerialNo") == 0) snprintf(info->nuvikDevSerialNumber, 128, "%s", value);
        else if (strcmp(key, "VID") == 0) info->nuvikDevVID = (unsigned)strtoul(value, nullptr, 16);
        else if (strcmp(key, "PID") == 0) info->nuvikDevPID = (unsigned)strtoul(value, nullptr, 16);
    }
    fclose(f);
    return true;
}

/* Loads the driver for a moment and compares the scanner's serial number.
 * A scanner that answers it is busy (another program scans from it) cannot
 * tell its serial number, but is there: it is listed, and its open answers
 * busy until the other program lets it go. */
bool NetworkScannerConfirmed(const char* model, const char* serial, unsigned vid, unsigned pid) {
    void* h = OpenDriverLibrary(model);
    if (!h) return false;
    bool match = false;
    auto sym = [&](const char* n) { return dlsym(h, n); };
    // The presence of this symbol decides which of the two driver interfaces the library has. They
    // report success differently: the Ovr calls return 0, the legacy calls return nonzero.
    if (sym("OvrInitializeDriver")) {
        auto init = (OvrInitializeDriver_fn)sym("OvrInitializeDriver");
        auto term = (OvrTerminateDriver_fn)sym("OvrTerminateDriver");
        auto initDev = (OvrInitializeDevice_fn)sym("OvrInitializeDevice");
        auto termDev = (OvrTerminateDevice_fn)sym("OvrTerminateDevice");
        auto readNvm = (OvrReadNVMData_fn)sym("OvrReadNVMData");
        auto memFree = (OvrMemFree_fn)sym("OvrMemFree");
        // All entry points are checked before the driver is started, so a library lacking one of
        // them is never initialised halfway.
        if (init && term && initDev && termDev && readNvm && memFree && init(kAppId) == 0) {
            int handle = 0;
            const std::string identity = NetworkDeviceIdentity(
                (OvrGetDeviceList_fn)sym("OvrGetDeviceList"), memFree, vid, pid);
            // Null is passed when the driver lists no matching network device; otherwise its own
            // device name selects the scanner.
            const long opened = initDev(kAppId, identity.empty() ? nullptr : identity.c_str(), &handle);
            if (OvrCodeIsBusy(opened)) {
                DBG(3, "The network scanner is busy (%ld): listed unconfirmed.\n", opened);
                match = true;
            } else if (opened == 0) {
                void* rec = nullptr;
                if (readNvm(kAppId, &handle, &rec, 0, nullptr) == 0 && rec) {
                    const uint8_t* r = static_cast<const uint8_t*>(rec);
                    // Byte 2 of the record is its version, and the serial number's place depends
                    // on it: offset 51 in version 200. An unknown version gives 0, which skips the
                    // comparison and leaves the scanner unconfirmed.
                    size_t at = r[2] == 100   ? offsetof(NVMDATA_VER100, Data.SN)
                                : r[2] == 200 ? offsetof(NVMDATA_VER200, Data.SN)
                                              : 0;
                    if (at) {
                        char sn[25] = {0};
                        // The 24-byte field may be filled to the end without a terminator; the
                        // 25th byte of the zeroed buffer supplies it for strcmp.
                        memcpy(sn, r + at, 24);
                        match = strcmp(sn, serial) == 0;
                    }
                    memFree(kAppId, rec);
                }
                termDev(kAppId, &handle);
            }
            term(kAppId);
        }
    } else {
        auto init = (InitializeDriver_fn)sym("InitializeDriver");
        auto initScanner = (InitializeScanner_fn)sym("InitializeScanner");
        auto readNvm = (ReadNVMData_fn)sym("ReadNVMData");
        auto term = (TerminateDriver_fn)sym("TerminateDriver");
        /* A driver that did not start is not terminated; one that started
         * is, also when the scanner then does not. */
        if (init && initScanner && readNvm && term && init()) {
            if (initScanner()) {
                NVMDATA nvm{};
                if (readNvm(&nvm)) {
                    char sn[25] = {0};
                    memcpy(sn, nvm.SN, 24);
                    match = strcmp(sn, serial) == 0;
                }
            }
            term();
        }
    }
    // Comes last, since the function pointers above point into the library.
    dlclose(h);
    return match;
}

}  // namespace

// Returns the driver's own name for the first network device with these ids, or an empty string
// when there is no list function, the call fails or nothing matches. The walk goes on after a
// match, because each node's strings still have to be released.
std::string NetworkDeviceIdentity(OvrGetDeviceList_fn getList, OvrMemFree_fn memFree, unsigned vid, unsigned pid) {
    std::string identity;
    DEVLIST* list = nullptr;
    long count = 0;
    if (!getList || getList(kAppId, &list, &count) != 0 || !list) return identity;
    DEVLISTNODE* nodes = list->pFirstNode;
    for (DEVLISTNODE* n = nodes; n; n = n->Next) {
        const char* name = n->DeviceName ? n->DeviceName : "";
        // USB devices with the same ids are passed over; only names beginning with "tcpip:" or
        // "virtual:", in any letter case, count as network devices.
        const bool network = strncasecmp(name, "tcpip:", 6) == 0 || strncasecmp(name, "virtual:", 8) == 0;
        // Assigning to the std::string copies the name, which must happen before DeviceName is
        // released just below.
        if (identity.empty() && network && n->VID == vid && n->PID == pid) identity = name;
        if (memFree)
            for (char* text : {n->DeviceName, n->VendorName, n->ModelName, n->SerialNumber, n->Interface})
                if (text) memFree(kAppId, text);
    }
    // The nodes go after the walk, since n->Next is read from them until its end.
    if (memFree) {
        if (nodes) memFree(kAppId, nodes);
        memFree(kAppId, list);
    }
    DBG(3, "network device identity: %s\n", identity.empty() ? "(none)" : identity.c_str());
    return identity;
}

// Looks the ids up in the device-list file and fills model, type and display name from the first
// matching line; devName and devVendor stay as they were. On false nothing in the record has
// changed.
bool GetConnectedScannerName(Device_NameInfo* p, unsigned int nVid, unsigned int nPid) {
    if (!p) return false;
    FILE* f = OpenConfig("DeviceList_vexo_adv.conf");
    if (!f) {
        DBG(3, "!pFile\n");
        return false;
    }
    char line[1024];
    bool tooLong = false, found = false;
    while (!found && ReadLine(f, line, sizeof(line), &tooLong)) {
        if (tooLong || line[0] != '"') continue;
        char model[128] = "", type[128] = "", display[128] = "";
        unsigned vid = 0, pid = 0;
        // A line looks like "M1" 12AB 0034 "Type" "Shown name", with the ids in hexadecimal. The
        // first three fields are required; with n == 3 the type becomes "Scanner" and the display
        // name becomes "M1".
        int n = sscanf(line, "\"%127[^\"]\" %X %X \"%127[^\"]\" \"%127[^\"]\"", model, &vid, &pid, type, display);
        if (n < 3 || vid != nVid || pid != nPid) continue;
        snprintf(p->devModelName, 128, "%s", model);
        snprintf(p->devType, 128, "%s", type[0] ? type : "Scanner");
        snprintf(p->devDisplayName, 128, "%s", display[0] ? display : model);
        found = true;
    }
    fclose(f);
    if (!found) DBG(3, "[ %04X:%04X ] is NOT in the DeviceList.\n", nVid, nPid);
    return found;
}

void ReadDriverInfo() {
    snprintf(g_szDriverVer, sizeof(g_szDriverVer), "NULL");
    FILE* f = OpenConfig("DriverInfo_orvane.conf");
    if (!f) return;
    char line[256];
    // Only the first line counts. It is cut at the line end and then to 29 characters; an empty
    // file leaves "NULL" in place.
    if (fgets(line, sizeof(line), f)) {
        line[strcspn(line, "\r\n")] = '\0';
        snprintf(g_szDriverVer, sizeof(g_szDriverVer), "%s", line);
    }
    fclose(f);
}

// Ends the life of all pointers given out by DeviceEntry, DeviceModel and HandOutDeviceList, as
// they point into these entries.
void FreeDeviceLists() {
    for (size_t i = 0; i < g_devicesEx.size(); ++i) FreeEntry(g_devices[i], g_devicesEx[i]);
    g_devices.clear();
    g_devicesEx.clear();
    g_listsBuilt = false;
}

bool DeviceListsPresent() { return g_listsBuilt; }
int DeviceCount() { return static_cast<int>(g_devicesEx.size()); }
// The bound comes from g_devicesEx but holds for g_devices too, because AppendEntry keeps both the
// same length. An index out of range gives null.
const SANE_Device* DeviceEntry(int i) { return (i >= 0 && i < DeviceCount()) ? g_devices[i] : nullptr; }
const char* DeviceModel(int i) { return (i >= 0 && i < DeviceCount()) ? g_devicesEx[i]->model : nullptr; }

// Rebuilds both lists from nothing: USB scanners first, then at most one network scanner. If
// libusb does not start, the USB part is skipped and the status stays good.
SANE_Status UpdateScannerList() {
    /* While a device is open its driver is loaded and initialised: the network
     * entry found before is kept rather than probed again under it. */
    std::vector<std::string> keptNet;
    if (g_pCurrentScanner) {
        for (auto* e : g_devicesEx)
            if (strncmp(e->name, "netscan:", 8) == 0)
                keptNet = {e->name, e->vendor, e->model, e->type, e->display_model};
    }
    FreeDeviceLists();
    SANE_Status status = SANE_STATUS_GOOD;
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) == 0) {
        libusb_device** list = nullptr;
        ssize_t n = libusb_get_device_list(ctx, &list);
        // A negative count, which libusb returns on failure, keeps the loop from running.
        for (ssize_t i = 0; i < n && status == SANE_STATUS_GOOD; ++i) {
            libusb_device_descriptor desc{};
            if (libusb_get_device_descriptor(list[i], &desc) != 0) continue;
            Device_NameInfo info{};
            // Devices whose ids are not in the device-list file are not listed.
            if (!GetConnectedScannerName(&info, desc.idVendor, desc.idProduct)) continue;
            /* Every scanner gets a name of its own: ids, bus and address. */
            snprintf(info.devName, sizeof(info.devName), "Vexo G series:%04X:%04X:%03u:%03u", desc.idVendor,
                     desc.idProduct, libusb_get_bus_number(list[i]), libusb_get_device_address(list[i]));
            std::string vendor = desc.idVendor == kOvrVendorId ? "" : VendorFromUsbIds(desc.idVendor);
            snprintf(info.devVendor, sizeof(info.devVendor), "%s", vendor.empty() ? "Vexo" : vendor.c_str());
            if (!AppendEntry(info.devName, info.devVendor, info.devModelName, info.devType, info.devDisplayName)) {
                // Out of memory drops the scanners gathered so far; the changed status then ends
                // the loop, and the libusb list and context are still released below.
                FreeDeviceLists();
                status = SANE_STATUS_NO_MEM;
            }
        }
        if (list) libusb_free_device_list(list, 1);
        libusb_exit(ctx);
    }
    if (!keptNet.empty()) {
        AppendEntry(keptNet[0].c_str(), keptNet[1].c_str(), keptNet[2].c_str(), keptNet[3].c_str(),
                    keptNet[4].c_str());
    } else if (!g_pCurrentScanner) {
        Nuvik_Device_Info net{};
        Device_NameInfo info{};
        // The order matters: the file must give ids that the device list knows before a driver is
        // loaded, and info.devModelName from that lookup selects the driver. The listed entry
        // shows the service file's model name instead.
        if (ReadServiceFile(&net) && GetConnectedScannerName(&info, net.nuvikDevVID, net.nuvikDevPID) &&
            NetworkScannerConfirmed(info.devModelName, net.nuvikDevSerialNumber, net.nuvikDevVID, net.nuvikDevPID)) {
            char name[64];
            // Masking keeps each id to four digits, as in "netscan:12AB:0034". The prefix is what
            // the search for a kept entry above looks for.
            snprintf(name, sizeof(name), "netscan:%04X:%04X", net.nuvikDevVID & 0xFFFF, net.nuvikDevPID & 0xFFFF);
            AppendEntry(name, net.nuvikDevVendorName, net.nuvikDevModelName, "Document Scanner",
                        net.nuvikDevModelName);
        }
    }
    g_listsBuilt = true;
    return status;
}

/* The standard list handed to the front end, NULL-terminated. */
const SANE_Device** HandOutDeviceList() {
    // Only the pointer array belongs to this vector; the entries stay with g_devices. The next
    // call may move the array, so a returned pointer holds until then, and the caller must not
    // free it.
    static std::vector<const SANE_Device*> out;
    out.assign(g_devices.begin(), g_devices.end());
    out.push_back(nullptr);
    return out.data();
}

}  // namespace ovrsane
