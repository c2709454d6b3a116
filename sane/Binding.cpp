/*
 * Loads the scanner driver, the image library and the colour-matching library with dlopen and
 * fills the global function pointers by name with dlsym. A name that a library lacks leaves its
 * pointer null, so the wrappers and the release code test a pointer before they call through it.
 * LoadLLD picks one of two driver interfaces and records the choice in g_bNewOvraApi, which later
 * code branches on. g_pInitStatus must point at a record before LoadImvara or LoadColorMatchLib
 * runs, because they set flags in it; CloseDriver reads those flags to decide what to release.
 */
#include "Binding.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Backend.h"
#include "OvraImageProc/ImvaCalls.h"
#include "Paths.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

InitStatusStuff* g_pInitStatus = nullptr;
int g_bNewOvraApi = 0;

#define OVRSANE_DEFINE_POINTER(name) name##_fn g_##name = nullptr;
OVR_FUNCTIONS(OVRSANE_DEFINE_POINTER)
LLD_FUNCTIONS(OVRSANE_DEFINE_POINTER)
IMVA_FUNCTIONS(OVRSANE_DEFINE_POINTER)
CMS_FUNCTIONS(OVRSANE_DEFINE_POINTER)
#undef OVRSANE_DEFINE_POINTER

namespace {

void* g_hDLL = nullptr;
void* g_hImvaraLib = nullptr;
void* g_hColorMatchLib = nullptr;

/* Tries the files in order; the first that the loader accepts wins. */
void* OpenFirst(const std::string* paths, int count, std::string* tried) {
    for (int i = 0; i < count; ++i) {
        // InBackendFolder returns an empty path when the backend folder is not known. glibc's
        // dlopen takes an empty name for the main program, which would count as a loaded library.
        if (paths[i].empty()) continue;
        *tried = paths[i];
        // Lazy binding resolves functions at their first call, so an unresolved function inside
        // the library does not fail the load here.
        void* h = dlopen(paths[i].c_str(), RTLD_LAZY);
        if (h) return h;
        DBG(3, "dlopen(%s): %s\n", paths[i].c_str(), dlerror());
    }
    return nullptr;
}

/* The OpenMP runtime that a library brings along (the parallel loops of the
 * image library and of the drivers' JPEG decoder) stays loaded for the life
 * of the process: its worker threads outlive the library, and once the
 * runtime were unloaded with it they would run unmapped code. */
void KeepOpenMpRuntime(void* library) {
    // dlsym on a handle also searches the library's dependencies, so this finds the symbol in the
    // runtime that the library was linked against.
    void* sym = dlsym(library, "omp_get_max_threads");
    Dl_info info{};
    if (!sym || !dladdr(sym, &info) || !info.dli_fname) return;
    // RTLD_NOLOAD finds the copy already in memory and RTLD_NODELETE pins it. The handle is not
    // closed, as the pin is meant to last.
    void* runtime = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    DBG(3, "OpenMP runtime %s kept loaded: %s\n", info.dli_fname, runtime ? "yes" : "no");
}

std::string InBackendFolder(const std::string& file) {
    // The empty string means "no such path"; OpenFirst passes over it.
    if (g_szBackendCurrentPath[0] == '\0') return "";
    return std::string(g_szBackendCurrentPath) + kBackendFolderName + "/" + file;
}

std::string InFixedFolder(const std::string& file) {
    return SystemPath(kFixedLibraryDir) + kBackendFolderName + "/" + file;
}

// The list macro expands BIND once per name, so a function added to the list in the header is
// declared, defined, bound and cleared without further edits here.
void BindOvr(void* h) {
#define BIND(name) g_##name = reinterpret_cast<name##_fn>(dlsym(h, #name));
    OVR_FUNCTIONS(BIND)
#undef BIND
}
void BindLld(void* h) {
#define BIND(name) g_##name = reinterpret_cast<name##_fn>(dlsym(h, #name));
    LLD_FUNCTIONS(BIND)
#undef BIND
}
void BindImva(void* h) {
#define BIND(name) g_##name = reinterpret_cast<name##_fn>(dlsym(h, #name));
    IMVA_FUNCTIONS(BIND)
#undef BIND
}
void BindCms(void* h) {
#define BIND(name) g_##name = reinterpret_cast<name##_fn>(dlsym(h, #name));
    CMS_FUNCTIONS(BIND)
#undef BIND
}
/* Pointers into an unloaded library are cleared, so that nothing calls them. */
void ClearDriverPointers() {
#define CLEAR(name) g_##name = nullptr;
    OVR_FUNCTIONS(CLEAR)
    LLD_FUNCTIONS(CLEAR)
#undef CLEAR
}
void ClearImvaPointers() {
#define CLEAR(name) g_##name = nullptr;
    IMVA_FUNCTIONS(CLEAR)
#undef CLEAR
}
void ClearCmsPointers() {
#define CLEAR(name) g_##name = nullptr;
    CMS_FUNCTIONS(CLEAR)
#undef CLEAR
}

// A handle that is already null counts as closed. The handle is set to null only after dlclose
// succeeds.
bool CloseLibrary(void** handle, const char* what) {
    if (!*handle) return true;
    if (dlclose(*handle) == 0) {
        *handle = nullptr;
        DBG(3, "close %s: SANE_STATUS_GOOD\n", what);
        return true;
    }
    DBG(3, "close %s: SANE_STATUS_IO_ERROR\n", what);
    return false;
}

}  // namespace

bool IsSafeModelName(const char* model) {
    if (!model || !*model) return false;
    if (strchr(model, '/')) return false;
    if (strstr(model, "..")) return false;
    return true;
}

void* OpenDriverLibrary(const char* modelName) {
    if (!IsSafeModelName(modelName)) {
        DBG(2, "Refusing the model name [ %s ] as a library name.\n", modelName ? modelName : "");
        return nullptr;
    }
    std::string m = modelName;
    // The versioned name is tried in both folders before the plain one. For model "abc" the order
    // is abc_x64.so.1.0 in the backend folder, the same in the fixed folder, then abc_x64.so in
    // each.
    const std::string paths[4] = {InBackendFolder(m + "_x64.so.1.0"), InFixedFolder(m + "_x64.so.1.0"),
                                  InBackendFolder(m + "_x64.so"), InFixedFolder(m + "_x64.so")};
    std::string tried;
    void* h = OpenFirst(paths, 4, &tried);
    DBG(3, "driver path = %s, handle = %p\n", tried.c_str(), h);
    if (h) KeepOpenMpRuntime(h);
    return h;
}

// Sets the handle and the pointers but not loadLLD_success. CloseDriver releases the driver only
// when that flag is set, so the caller has to set it.
int LoadLLD(const char* modelName) {
    g_hDLL = OpenDriverLibrary(modelName);
    if (!g_hDLL) return 0;
    // The presence of this one export decides the interface; the pointers of the other interface
    // are not touched.
    if (dlsym(g_hDLL, "OvrInitializeDriver")) {
        g_bNewOvraApi = 1;
        BindOvr(g_hDLL);
    } else {
        g_bNewOvraApi = 0;
        BindLld(g_hDLL);
    }
    return 1;
}

bool LoadImvara() {
    const std::string paths[4] = {InBackendFolder("libImvara.so_x64_1.0_vexo_adv"),
                                  InFixedFolder("libImvara.so_x64_1.0_vexo_adv"),
                                  InBackendFolder("libImvara.so_x64_vexo_adv"),
                                  InFixedFolder("libImvara.so_x64_vexo_adv")};
    std::string tried;
    g_hImvaraLib = OpenFirst(paths, 4, &tried);
    DBG(3, "image library path = %s, handle = %p\n", tried.c_str(), g_hImvaraLib);
    if (!g_hImvaraLib) return false;
    KeepOpenMpRuntime(g_hImvaraLib);
    BindImva(g_hImvaraLib);
    g_pInitStatus->loadImva_success = SANE_TRUE;
    return true;
}

bool LoadColorMatchLib() {
    const std::string paths[2] = {InBackendFolder("libOvrCMS.so_x64"), InFixedFolder("libOvrCMS.so_x64")};
    std::string tried;
    g_hColorMatchLib = OpenFirst(paths, 2, &tried);
    if (!g_hColorMatchLib) {
        DBG(3, "colour-matching library not loaded: %s\n", tried.c_str());
        g_pInitStatus->loadCM_success = SANE_FALSE;
        return false;
    }
    BindCms(g_hColorMatchLib);
    g_pInitStatus->loadCM_success = SANE_TRUE;
    return true;
}

/* The text the backend identifies itself with to the image library. */
static const char kImvaCaller[] = "vexo_adv";

// -4005 is returned by all three initialise wrappers when the library has no such function, so a
// caller sees a failed call and not a jump through null.
long Imva_InitializeLib() { return g_InitializeLib ? g_InitializeLib(kImvaCaller) : -4005; }

long Imva_InitializeLibEx(unsigned int* pdwStatus) {
    if (!g_InitializeLibEx) return -4005;
    // The library gets a local to write to, so pdwStatus may be null.
    uint32_t st = 0;
    long r = g_InitializeLibEx(kImvaCaller, &st);
    if (pdwStatus) *pdwStatus = st;
    return r;
}

long Imva_InitializeLibEx2(unsigned int* pdwStatus, unsigned int nVID, unsigned int nPID) {
    if (!g_InitializeLibEx2) return -4005;
    char id[20];
    // The masks hold each number to four hex digits: 0x04A9 and 0x001B give "vid_04A9&pid_001B",
    // 17 characters and the terminator, which fit the 20 bytes.
    snprintf(id, sizeof(id), "vid_%04X&pid_%04X", nVID & 0xFFFF, nPID & 0xFFFF);
    uint32_t st = 0;
    long r = g_InitializeLibEx2(kImvaCaller, id, 0, nullptr, &st);
    if (pdwStatus) *pdwStatus = st;
    return r;
}

/* Page dumps hold the scanned documents: they are written only when the
 * user asked for them with the backend's debug level, into a folder of the
 * user's own that nobody else can read. */
void SetImageLibraryDebugFolder() {
    if (DebugLevel() < 1 || !g_SetDebugMode) return;
    std::string folder = HomeFolder() + "/Imva_LOG/";
    mkdir(folder.c_str(), 0700);
    g_SetDebugMode(0x40000005u, folder.c_str());
}

// Releases in dependency order: the terminate calls run through pointers into the libraries, so
// they come before the libraries are closed. Each step is guarded by its flag and clears it, so a
// partly completed start is undone as far as it got and a second call does nothing.
void CloseDriver() {
    if (!g_pInitStatus) return;
    InitStatusStuff* st = g_pInitStatus;
    if (st->init_Imva_success) {
        DBG(3, "TerminateLib = %ld\n", Imva_TerminateLib());
        st->init_Imva_success = SANE_FALSE;
    }
    if (st->init_device_success) {
        // The legacy interface has no device call at this point; its flag is just cleared.
        if (g_bNewOvraApi && g_OvrTerminateDevice) g_OvrTerminateDevice(kAppId, &g_HDevice);
        st->init_device_success = SANE_FALSE;
    }
    if (st->init_driver_success) {
        if (g_bNewOvraApi) {
            if (g_OvrTerminateDriver) g_OvrTerminateDriver(kAppId);
        } else if (g_TerminateDriver) {
            g_TerminateDriver();
        }
        st->init_driver_success = SANE_FALSE;
    }
    if (st->loadCM_success) {
        CloseLibrary(&g_hColorMatchLib, "colour-matching library");
        ClearCmsPointers();
        st->loadCM_success = SANE_FALSE;
    }
    if (st->loadImva_success) {
        CloseLibrary(&g_hImvaraLib, "image library");
        ClearImvaPointers();
        st->loadImva_success = SANE_FALSE;
    }
    if (st->loadLLD_success) {
        CloseLibrary(&g_hDLL, "driver");
        ClearDriverPointers();
        st->loadLLD_success = SANE_FALSE;
    }
}

}  // namespace ovrsane
