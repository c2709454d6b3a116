#include "ImvaLifecycle.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ImvaDebug.h"
#include "ImvaKeptBlocks.h"
#include "ImvaMemory.h"
#include "ImvaSettings.h"

namespace imva {
namespace {

constexpr const char* kSrc = "Interface.c";
constexpr int kOpenMP = 1;

int32_t nImvaInitializeCount = 0;
int32_t g_debugSettingsGiven = 0;
int32_t g_talvioModel = 0;
char g_homeFolder[260];
bool g_homeFolderRead = false;
OrientationEngine g_orientation{nullptr, nullptr};
OrientationEngine g_orientationInstalled{nullptr, nullptr};

/* Home folder of the process's user; empty for root or an unknown user, so
 * that the debug folder is never a shared system place by default. */
const char* HomeFolder() {
    if (!g_homeFolderRead) {
        g_homeFolderRead = true;
        const uid_t uid = getuid();
        struct passwd pw;
        struct passwd* found = nullptr;
        char buf[4096];
        if (uid != 0 && getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
            snprintf(g_homeFolder, sizeof g_homeFolder, "%s", found->pw_dir);
    }
    return g_homeFolder;
}

std::string VersionText() {
    char text[16];
    ImvaVersionText(sizeof text - 1, text);
    text[sizeof text - 1] = '\0';
    return text;
}

/* Levels 1 and 2 are raised to 3, the least that shows an operation's steps. */
uint32_t NormaliseDebugWord(uint32_t word) {
    const uint32_t low = word & 0xFu;
    return (low == 1 || low == 2) ? (word & ~0xFu) | 3u : word;
}

void ReadDebugSettings() {
    if (!g_debugSettingsGiven) {
        SetDebugWord(0);
        SetFixedFolder(ImvaSystemPath(kTmpFolder).c_str());
        g_debugSettingsGiven = 1;
        IMVA_LOG(0x80000001, kSrc, "In...Set debug info.\n");
        SetFixedFolder(HomeFolder());
    }
    bool fromIni = false;
    int64_t level = 0;
    uint32_t size = sizeof level;
    if (ReadIniFile(kIniFileName, kCommonSection, "DEBUGLEVEL", &level, &size, 'x') == 0) {
        fromIni = true;
        uint32_t word = NormaliseDebugWord(static_cast<uint32_t>(level));
        if (word != 0) {
            int32_t image = 0;
            size = sizeof image;
            if (ReadIniFile(kIniFileName, kCommonSection, "DEBUGIMAGE", &image, &size, 'd') == 0 && image == 1)
                word |= kDebugImages;
        }
        SetDebugWord(word);
    }
    char path[262];
    size = 260;
    if (ReadIniFile(kIniFileName, kCommonSection, "DEBUGPATH", path, &size, 's') == 0) {
        fromIni = true;
        const size_t n = strlen(path);
        if (n > 0 && path[n - 1] != '/' && path[n - 1] != '\\') strcat(path, "/");
        snprintf(ImvaDebugFolderStorage(), kDebugFolderSize, "%s", path);
    }
    if (ImvaDebugWord() != 0) {
        DebugVarInitilize(ImvaDebugWord(), ImvaDebugFolder());
        char location[320];
        GetCurrentPath(sizeof location, location);
        MDBG(1, "", "", "***** Location of Imvara : %s\n", location);
    }
    MDBG(1, "", "", "***** Imvara version: %s, OpenMP=%d\n", VersionText().c_str(), kOpenMP);
    if (fromIni)
        IMVA_LOG(0x80000001, kSrc,
                 "Read Debug settings from INI file. HasReadFromINI=%d, nDebugLevel=0x%08X, DebugPath=%s\n", 1,
                 ImvaDebugWord(), ImvaDebugFolder());
}

bool IsTalvioDevice(const char* device) {
    unsigned vid = 0, pid = 0;
    return device && sscanf(device, "vid_%04X&pid_%04X", &vid, &pid) >= 1 && vid == kTalvioVendorId;
}

}  // namespace

int32_t GetInitializeCount() { return nImvaInitializeCount; }
int32_t IsTalvioModel() { return g_talvioModel; }
OrientationEngine ImvaOrientationEngine() { return g_orientation; }
void InstallOrientationEngine(OrientationEngine engine) { g_orientationInstalled = engine; }

long ImvaVersionText(long length, char* buffer) {
    memset(buffer, 0, static_cast<size_t>(length));
    long written = 0;
    for (const char* p = kVersionStored; *p && written < length; ++p) {
        if (*p == ' ') continue;
        buffer[written++] = *p == ',' ? '.' : *p;
    }
    return written;
}

long GetImvaraVersion(long length, uint8_t* buffer) {
    if (!buffer || length < 1) return -4003;
    return ImvaVersionText(length, reinterpret_cast<char*>(buffer));
}

long InitializeLibEx2(const char* /*caller*/, const char* device, long /*number*/, void* /*reserved*/,
                      uint32_t* status) {
    if (status) *status = 0;
    IMVA_LOG(0x80000001, kSrc, "In\n");
    const bool first = nImvaInitializeCount <= 0;
    nImvaInitializeCount = nImvaInitializeCount < 0 ? 1 : nImvaInitializeCount + 1;
    if (first) {
        ReadDebugSettings();
        g_talvioModel = IsTalvioDevice(device) ? 1 : 0;
    }
    if (nImvaInitializeCount <= 1) {
        g_orientation = g_orientationInstalled;
        RunLifecycleStep(LifecycleStep::AngleDetector);
        IMVA_LOG(0x80000001, kSrc, "Set to use Orvane AO.\n");
        IdentifyProductSetting(nullptr, nullptr, nullptr);
    }
    if (first) {
        IMVA_LOG(0x80000001, kSrc,
                 "Reset the algorithms (BGP, CDC, M2S, JPG, PCR, CFP) state. nImvaInitializeCount = %d\n", 1);
        RunLifecycleStep(LifecycleStep::JpegStartUp);
        RunModuleReset();
    }
    IMVA_LOG(0x80000001, kSrc, "Out: Success, ImvaInitializeCount = %d, DebugLevel = 0x%X\n",
             nImvaInitializeCount, ImvaDebugWord());
    return 0;
}

long TerminateLib() {
    IMVA_LOG(0x80000001, kSrc, "In: TerminateLib\n");
    if (nImvaInitializeCount > 0) --nImvaInitializeCount;
    RunLifecycleStep(LifecycleStep::OrientationTemplates);
    RunLifecycleStep(LifecycleStep::ToolkitMemory);
    RunLifecycleStep(LifecycleStep::MultiStreamList);
    if (nImvaInitializeCount >= 1) {
        IMVA_LOG(0x80000001, kSrc, "Out: TerminateLib, nImvaInitializeCount = %d\n", nImvaInitializeCount);
        return 0;
    }
    IMVA_LOG(0x80000001, kSrc,
             "Reset the algorithms (BGP, CDC, M2S, JPG, PCR, CFP) state. nImvaInitializeCount = %d\n",
             nImvaInitializeCount);
    IMVA_LOG(0x80000001, kSrc, "Imvara version: %s, OpenMP=%d\n", VersionText().c_str(), kOpenMP);
    g_talvioModel = 0;
    RunModuleReset();
    RunLifecycleStep(LifecycleStep::JpegUnload);
    if (ImvaDebugWord() & kDebugMemory) {
        IMVA_LOG(0x80000001, kSrc, "Out: Current memory usage: %u\n", MemoryUsage_Current());
        IMVA_LOG(0x80000001, kSrc, "Out: Maximum memory usage: %u\n", MemoryUsage_Max());
    }
    MemoryUsage_Reset();
    ReleaseKeptBlocks();
    IMVA_LOG(0x80000001, kSrc, "Out: TerminateLib, nImvaInitializeCount = %d\n", nImvaInitializeCount);
    MDBG(1, "", "", "\n\n\n");
    return 0;
}

long SetDebugMode(uint32_t word, const char* folder) {
    IMVA_LOG(0x80000001, kSrc, "In\n");
    const uint32_t before = ImvaDebugWord();
    SetDebugWord(NormaliseDebugWord(word));
    char* storage = ImvaDebugFolderStorage();
    if (folder && folder != storage) snprintf(storage, kDebugFolderSize, "%s", folder);
    char location[320];
    if (!storage[0]) {
        GetCurrentPath(sizeof location, location);
        snprintf(storage, kDebugFolderSize, "%s", location);
    } else {
        const size_t n = strlen(storage);
        if (storage[n - 1] != '/' && n + 1 < kDebugFolderSize) strcat(storage, "/");
        if (ImvaDebugWord() != 0) CreateDebugFolder(storage);
    }
    g_debugSettingsGiven = 1;
    if (before == 0) {
        GetCurrentPath(sizeof location, location);
        MDBG(1, "", "", "***** Current Path : %s\n", location);
        MDBG(1, "", "", "***** Imvara version: %s, OpenMP=%d\n", VersionText().c_str(), kOpenMP);
    }
    IMVA_LOG(0x80000001, kSrc, "Out\n");
    return 0;
}

}  // namespace imva
