/* Opening readers: directly, by the candidates of SetAutoPara, or by the
 * sections of "Cardeon.ini"; the GA 467 mode per handle; the handshake
 * before the first device of the process is handed out. */
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "DeviceState.h"
#include "FrontLibrary.h"
#include "Handshake.h"
#include "ProfileReader.h"
#include "SSSEFunction.h"
#include "TelvaneBinding.h"

int GA467 = 0;

namespace {

/* One automatic-open candidate. */
struct AutoPara {
    std::string PortType, PortPara, ExtendPara, DllName;
    int UsingGA467 = 0;
};

const char kDefaultDllName[] = "Telvane.dll";
const char kGa467Reader[] = "0400C35A";
constexpr int kSettingsSections = 256;

std::map<long, int> DevHandleGA467;
unsigned char IsSetAutoPara = 0;
std::vector<AutoPara> gAutoParaList;
unsigned char IsDllVerifyed = 0;
char LastAutoParaDllName[512] = "Telvane.dll";

const char* Text(const char* s) { return s ? s : ""; }

bool IsGa467Reader(const char* portPara) { return strcasecmp(Text(portPara), kGa467Reader) == 0; }

/* A library name taken from the settings file names a file in the front
 * library's own folder: a bare file name, never a path. */
bool IsBareFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

/* The handle of a successful open: runs the handshake once per process
 * (closing the device and answering -99 when it fails). */
long Verified(long handle) {
    if (!IsDllVerifyed) {
        if (!VerifyDll()) {
            if (telvane::pCloseDevice) telvane::pCloseDevice();
            return -99;
        }
        IsDllVerifyed = 1;
    }
    return handle;
}

long Accept(long handle) {
    const long result = Verified(handle);
    if (result > 0) DevHandleGA467[result] = GA467;
    return result;
}

/* Binds the candidate's protocol library unless it is the one bound now;
 * false when it cannot be loaded. */
bool BindCandidate(const std::string& dllName) {
    if (strcasecmp(dllName.c_str(), LastAutoParaDllName) == 0) return true;
    FreeTelvane();
    if (!IsBareFileName(dllName) || !LoadTelvane(BesideLibrary(dllName.c_str()))) {
        CARD_LOG("protocol library %s not loaded", dllName.c_str());
        LastAutoParaDllName[0] = '\0';
        return false;
    }
    std::snprintf(LastAutoParaDllName, sizeof LastAutoParaDllName, "%s", dllName.c_str());
    return true;
}

/* Tries one candidate: the handle (or -99), or 0 to go on with the next. */
long TryCandidate(const AutoPara& c) {
    GA467 = c.UsingGA467;
    if (IsGa467Reader(c.PortPara.c_str())) GA467 = 1;
    if (!BindCandidate(c.DllName) || !telvane::pOpenDevice) return 0;
    const long handle = telvane::pOpenDevice(c.PortType.c_str(), c.PortPara.c_str(), c.ExtendPara.c_str());
    return handle > 0 ? Accept(handle) : 0;
}

/* The settings-file walk: the handle, -99, -1 at an empty section, or 0 when
 * every section was tried. */
long OpenFromSettings() {
    const std::string file = BesideLibrary("Cardeon.ini");
    for (int n = 1; n <= kSettingsSections; ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "Device%d", n);
        char dll[512] = {0}, type[512] = {0}, para[512] = {0}, extend[512] = {0};
        GetPrivateProfileString(section, "DllName", kDefaultDllName, dll, sizeof dll, file.c_str());
        GetPrivateProfileString(section, "PortType", "", type, sizeof type, file.c_str());
        GetPrivateProfileString(section, "PortPara", "", para, sizeof para, file.c_str());
        GetPrivateProfileString(section, "ExtendPara", "", extend, sizeof extend, file.c_str());
        AutoPara c{type, para, extend, dll, GetPrivateProfileInt(section, "GA467", 0, file.c_str())};
        if (c.PortType.empty() && c.PortPara.empty() && c.ExtendPara.empty()) {
            GA467 = IsGa467Reader(para) ? 1 : c.UsingGA467;
            return -1;
        }
        if (const long handle = TryCandidate(c)) return handle;
    }
    return 0;
}

long OpenFromList() {
    for (const AutoPara& c : gAutoParaList)
        if (const long handle = TryCandidate(c)) return handle;
    return 0;
}

long OpenDirect(const char* PortType, const char* PortPara, const char* ExtendPara) {
    GA467 = IsGa467Reader(PortPara) ? 1 : 0;
    if (!telvane::pOpenDevice) return -5;
    const long handle = telvane::pOpenDevice(PortType, PortPara, ExtendPara);
    return handle < 1 ? handle : Accept(handle);
}

}  // namespace

CARDEON_API long SetAutoPara(const char* PortType, const char* PortPara, const char* ExtendPara, const char* DllName,
                             int UsingGA467) try {
    FRONT_BANNER("SetAutoPara(PortType = %s, PortPara = %s, ExtendPara = %s, DllName = %s, UsingGA467 = %d)",
                 Text(PortType), Text(PortPara), Text(ExtendPara), Text(DllName), UsingGA467);
    IsSetAutoPara = 1;
    gAutoParaList.push_back({Text(PortType), Text(PortPara), Text(ExtendPara),
                             DllName && *DllName ? DllName : kDefaultDllName, UsingGA467});
    return 0;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API long OpenDevice(const char* PortType, const char* PortPara, const char* ExtendPara) try {
    PortType = Text(PortType);
    PortPara = Text(PortPara);
    ExtendPara = Text(ExtendPara);
    FRONT_BANNER("OpenDevice(PortType = %s, PortPara = %s, ExtendPara = %s)", PortType, PortPara, ExtendPara);
    if (strcasecmp(PortType, "AUTO") == 0) {
        const long result = IsSetAutoPara ? OpenFromList() : OpenFromSettings();
        if (result != 0) return result;
    }
    return OpenDirect(PortType, PortPara, ExtendPara);
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API long OpenDeviceCom(const char* PortType, const char* PortParaList, const char* ExtendParaList) try {
    FRONT_BANNER("OpenDeviceCom(PortType = %s, PortParaList = %s, ExtendParaList = %s)", Text(PortType),
                 Text(PortParaList), Text(ExtendParaList));
    if (!telvane::pOpenDevice) return -5;
    std::vector<std::string> paras, extends;
    ParaSplit(Text(PortParaList), paras);
    ParaSplit(Text(ExtendParaList), extends);
    if (paras.size() != extends.size() || paras.empty()) return -2;
    for (size_t i = 0; i < paras.size(); ++i) {
        const long handle = telvane::pOpenDevice(Text(PortType), paras[i].c_str(), extends[i].c_str());
        if (handle < 1) return handle;
        if (i + 1 == paras.size()) return Verified(handle);
        if (telvane::pCloseDevice) telvane::pCloseDevice();
    }
    return -2;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API long SetCurrentDevice(long DevHandle) {
    if (!telvane::pSetCurrentDevice) return -5;
    auto it = DevHandleGA467.find(DevHandle);
    if (it != DevHandleGA467.end()) GA467 = it->second;
    return telvane::pSetCurrentDevice(DevHandle);
}

CARDEON_API long GetCurrentDevice() { return telvane::pGetCurrentDevice ? telvane::pGetCurrentDevice() : -5; }

CARDEON_API long CloseDevice(long) { return telvane::pCloseDevice ? telvane::pCloseDevice() : -5; }
