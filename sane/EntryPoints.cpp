/* The SANE entry points under the backend's names and the plain sane_ names. */
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "Binding.h"
#include "EntryPoints.h"
#include "Internal.h"
#include "OpenMpWaits.h"
#include "Paths.h"
#include "sanei/SaneiDebug.h"

#define VEXO_EXPORT extern "C" __attribute__((visibility("default")))

using namespace ovrsane;

namespace {

/* No C++ exception leaves the backend, whose caller is the C front-end
 * library: a memory shortage (std::bad_alloc) answers `memory`, any other
 * exception `other`, each logged with the entry point's name. */
void Failed(const char* name, const char* what) noexcept {
    try {
        DBG(1, "%s: %s\n", name, what);
    } catch (...) {
        /* The line is lost; the answer still goes back. */
    }
}

template <class T, class Body>
T Guarded(const char* name, T memory, T other, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        Failed(name, "out of memory");
        return memory;
    } catch (...) {
        Failed(name, "unexpected failure");
        return other;
    }
}

template <class Body>
SANE_Status GuardedStatus(const char* name, Body&& body) noexcept {
    return Guarded(name, SANE_STATUS_NO_MEM, SANE_STATUS_IO_ERROR, body);
}

template <class Body>
void GuardedVoid(const char* name, Body&& body) noexcept {
    Guarded(name, 0, 0, [&] {
        body();
        return 0;
    });
}

/* The open handle as the front end holds it: a number of its own for each
 * open (the scanner record's address may come back for a later open), so
 * that a closed handle is told from the open one. Every call on a handle
 * checks it and claims the handle for its run, since another thread's call
 * may free what it works on (the option copy of a job, the page buffers): a
 * second thread's call meanwhile waits for the running one to return (a
 * front end's progress timer asks for the parameters while its reading
 * thread reads). Close and exit first cancel what runs, then wait the same
 * way. Open holds the lock for its whole run. sane_cancel, which may run in
 * a signal handler, only compares the handle with the atomic copy. */
std::mutex g_handleLock;
std::condition_variable g_handleFree;
std::atomic<SANE_Handle> g_openHandle{nullptr};
uintptr_t g_handleNumber = 0;
bool g_handleInCall = false;

/* Longer than any wait of a running call (the reader gives up after 60 s
 * without image data): a call still running then is stuck, and what waits
 * for it is refused. */
constexpr auto kClaimWait = std::chrono::seconds(120);

bool IsOpen(SANE_Handle h) { return h && h == g_openHandle.load() && g_pCurrentScanner; }

/* Waits under the lock until no call runs on the handle; false when one
 * still runs after the wait's bound. */
bool WaitForTheRunningCall(std::unique_lock<std::mutex>& lock, const char* name) {
    if (!g_handleInCall) return true;
    DBG(3, "%s: waits for the call running on the handle\n", name);
    return g_handleFree.wait_for(lock, kClaimWait, [] { return !g_handleInCall; });
}

class HandleCall {
public:
    HandleCall(const char* name, SANE_Handle h) {
        std::unique_lock<std::mutex> lock(g_handleLock);
        if (IsOpen(h) && !WaitForTheRunningCall(lock, name)) {
            status_ = SANE_STATUS_DEVICE_BUSY;
            DBG(1, "%s: the call running on the handle has not returned\n", name);
        } else if (!IsOpen(h)) {
            status_ = SANE_STATUS_INVAL;
            DBG(1, "%s: the handle is not open\n", name);
        } else {
            g_handleInCall = true;
            scanner_ = g_pCurrentScanner;
        }
    }
    ~HandleCall() {
        if (!scanner_) return;
        {
            std::lock_guard<std::mutex> lock(g_handleLock);
            g_handleInCall = false;
        }
        g_handleFree.notify_all();
    }
    HandleCall(const HandleCall&) = delete;
    HandleCall& operator=(const HandleCall&) = delete;
    /* The scanner, or null with the status that refuses the call. */
    Orvane_Scanner* scanner() const { return scanner_; }
    SANE_Status status() const { return status_; }

private:
    Orvane_Scanner* scanner_ = nullptr;
    SANE_Status status_ = SANE_STATUS_GOOD;
};

/* Close and exit: a call running on the open handle is cancelled and waited
 * for, then the handle is closed. True when it was closed; a call that does
 * not return leaves the handle open, since it still works on it. */
bool CloseOpenHandle(std::unique_lock<std::mutex>& lock, SANE_Handle h, const char* name) {
    if (g_handleInCall) CancelScan(g_pCurrentScanner);
    if (!WaitForTheRunningCall(lock, name)) {
        DBG(1, "%s: the call running on the handle has not returned; it is not closed\n", name);
        return false;
    }
    /* Another close may have come first while this one waited. */
    if (IsOpen(h)) {
        g_openHandle = nullptr;
        CloseDevice(g_pCurrentScanner);
    }
    return true;
}

/* The action arrives as the front end's int, which need not be one of the
 * enumeration's values: it is read as an int and checked before any use. */
SANE_Status ControlOptionEntry(SANE_Handle handle, SANE_Int option, int action, void* value, SANE_Int* info) {
    return GuardedStatus("sane_vexo_adv_control_option", [&] {
        if (info) *info = 0;
        HandleCall call("sane_control_option", handle);
        Orvane_Scanner* s = call.scanner();
        if (!s) return call.status();
        if (action != SANE_ACTION_GET_VALUE && action != SANE_ACTION_SET_VALUE && action != SANE_ACTION_SET_AUTO) {
            DBG(1, "sane_control_option: action %d is none of SANE's\n", action);
            return SANE_STATUS_INVAL;
        }
        FinishPendingCancel(s);
        return ControlOption(s, option, static_cast<SANE_Action>(action), value, info);
    });
}

int ActionValue(const SANE_Action& action) {
    int raw;
    static_assert(sizeof raw == sizeof action, "SANE_Action is passed as an int");
    memcpy(&raw, &action, sizeof raw);
    return raw;
}

}  // namespace

VEXO_EXPORT SANE_Status sane_vexo_adv_init(SANE_Int* version_code, SANE_Auth_Callback) {
    return GuardedStatus("sane_vexo_adv_init", [&] {
        DebugInit("vexo_adv");
        DBG(1, "vexo_adv backend, version 1.0.300\n");
        if (version_code) *version_code = SANE_VERSION_CODE(1, 0, 300);
        DBG(3, "OpenMP idle wait: %s\n", IdleWaitSetting());
        g_szBackendCurrentPath[0] = '\0';
        GetBackendCurrentPath(sizeof(g_szBackendCurrentPath), g_szBackendCurrentPath);
        DBG(3, "backend folder = %s\n", g_szBackendCurrentPath);
        if (!g_pInitStatus) g_pInitStatus = static_cast<InitStatusStuff*>(calloc(1, sizeof(InitStatusStuff)));
        const char* lang = getenv("LANG");
        const char* messages = setlocale(LC_MESSAGES, nullptr);
        DBG(3, "LANG = %s, LC_MESSAGES = %s\n", lang ? lang : "", messages ? messages : "");
        DBG(3, "Ignore locale file.\n");
        InitStringLists();
        return SANE_STATUS_GOOD;
    });
}

VEXO_EXPORT void sane_vexo_adv_exit(void) {
    GuardedVoid("sane_vexo_adv_exit", [] {
        std::unique_lock<std::mutex> lock(g_handleLock);
        if (g_pCurrentScanner && !CloseOpenHandle(lock, g_openHandle.load(), "sane_exit")) {
            /* The driver and the lists stay: the running call still uses them. */
            return;
        }
        g_openHandle = nullptr;
        CloseDriver();
        FreeDeviceLists();
        free(g_pInitStatus);
        g_pInitStatus = nullptr;
    });
}

VEXO_EXPORT SANE_Status sane_vexo_adv_get_devices(const SANE_Device*** device_list, SANE_Bool) {
    return GuardedStatus("sane_vexo_adv_get_devices", [&] {
        SANE_Status st = UpdateScannerList();
        if (st == SANE_STATUS_GOOD && device_list) *device_list = HandOutDeviceList();
        return st;
    });
}

VEXO_EXPORT SANE_Status sane_vexo_adv_open(SANE_String_Const devicename, SANE_Handle* handle) {
    return GuardedStatus("sane_vexo_adv_open", [&] {
        if (!handle) return SANE_STATUS_INVAL;
        std::lock_guard<std::mutex> lock(g_handleLock);
        SANE_Handle opened = nullptr;
        const SANE_Status st = OpenDevice(devicename, &opened);
        if (st != SANE_STATUS_GOOD) return st;
        g_openHandle = reinterpret_cast<SANE_Handle>(++g_handleNumber);
        *handle = g_openHandle;
        return st;
    });
}

VEXO_EXPORT void sane_vexo_adv_close(SANE_Handle handle) {
    GuardedVoid("sane_vexo_adv_close", [&] {
        std::unique_lock<std::mutex> lock(g_handleLock);
        if (!IsOpen(handle)) {
            DBG(1, "sane_close: the handle is not open\n");
        } else {
            CloseOpenHandle(lock, handle, "sane_close");
        }
    });
}

VEXO_EXPORT const SANE_Option_Descriptor* sane_vexo_adv_get_option_descriptor(SANE_Handle handle, SANE_Int option) {
    return Guarded<const SANE_Option_Descriptor*>("sane_vexo_adv_get_option_descriptor", nullptr, nullptr, [&] {
        /* The descriptors live as long as the handle; no claim is needed to hand one out. */
        std::lock_guard<std::mutex> lock(g_handleLock);
        if (!handle || handle != g_openHandle.load()) return static_cast<const SANE_Option_Descriptor*>(nullptr);
        return GetOptionDescriptor(g_pCurrentScanner, option);
    });
}

VEXO_EXPORT SANE_Status sane_vexo_adv_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                                     void* value, SANE_Int* info) {
    return ControlOptionEntry(handle, option, ActionValue(action), value, info);
}

VEXO_EXPORT SANE_Status sane_vexo_adv_get_parameters(SANE_Handle handle, SANE_Parameters* params) {
    return GuardedStatus("sane_vexo_adv_get_parameters", [&] {
        HandleCall call("sane_get_parameters", handle);
        Orvane_Scanner* s = call.scanner();
        if (!s) return call.status();
        FinishPendingCancel(s);
        return GetParameters(s, params);
    });
}

VEXO_EXPORT SANE_Status sane_vexo_adv_start(SANE_Handle handle) {
    return GuardedStatus("sane_vexo_adv_start", [&] {
        HandleCall call("sane_start", handle);
        return call.scanner() ? StartScan(call.scanner()) : call.status();
    });
}

VEXO_EXPORT SANE_Status sane_vexo_adv_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length,
                                           SANE_Int* length) {
    return GuardedStatus("sane_vexo_adv_read", [&] {
        if (length) *length = 0;
        HandleCall call("sane_read", handle);
        return call.scanner() ? ReadScanData(call.scanner(), data, max_length, length) : call.status();
    });
}

VEXO_EXPORT void sane_vexo_adv_cancel(SANE_Handle handle) {
    GuardedVoid("sane_vexo_adv_cancel", [&] {
        if (handle && handle == g_openHandle.load()) CancelScan(handle);
    });
}

VEXO_EXPORT SANE_Status sane_vexo_adv_set_io_mode(SANE_Handle handle, SANE_Bool) {
    return GuardedStatus("sane_vexo_adv_set_io_mode", [&] {
        HandleCall call("sane_set_io_mode", handle);
        if (!call.scanner()) return call.status();
        return call.scanner()->scanning ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_INVAL;
    });
}

VEXO_EXPORT SANE_Status sane_vexo_adv_get_select_fd(SANE_Handle handle, SANE_Int*) {
    return GuardedStatus("sane_vexo_adv_get_select_fd", [&] {
        HandleCall call("sane_get_select_fd", handle);
        if (!call.scanner()) return call.status();
        return call.scanner()->scanning ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_INVAL;
    });
}

VEXO_EXPORT SANE_Status sane_init(SANE_Int* v, SANE_Auth_Callback a) { return sane_vexo_adv_init(v, a); }
VEXO_EXPORT void sane_exit(void) { sane_vexo_adv_exit(); }
VEXO_EXPORT SANE_Status sane_get_devices(const SANE_Device*** l, SANE_Bool o) { return sane_vexo_adv_get_devices(l, o); }
VEXO_EXPORT SANE_Status sane_open(SANE_String_Const n, SANE_Handle* h) { return sane_vexo_adv_open(n, h); }
VEXO_EXPORT void sane_close(SANE_Handle h) { sane_vexo_adv_close(h); }
VEXO_EXPORT const SANE_Option_Descriptor* sane_get_option_descriptor(SANE_Handle h, SANE_Int o) {
    return sane_vexo_adv_get_option_descriptor(h, o);
}
VEXO_EXPORT SANE_Status sane_control_option(SANE_Handle h, SANE_Int o, SANE_Action a, void* v, SANE_Int* i) {
    return ControlOptionEntry(h, o, ActionValue(a), v, i);
}
VEXO_EXPORT SANE_Status sane_get_parameters(SANE_Handle h, SANE_Parameters* p) { return sane_vexo_adv_get_parameters(h, p); }
VEXO_EXPORT SANE_Status sane_start(SANE_Handle h) { return sane_vexo_adv_start(h); }
VEXO_EXPORT SANE_Status sane_read(SANE_Handle h, SANE_Byte* d, SANE_Int m, SANE_Int* l) {
    return sane_vexo_adv_read(h, d, m, l);
}
VEXO_EXPORT void sane_cancel(SANE_Handle h) { sane_vexo_adv_cancel(h); }
VEXO_EXPORT SANE_Status sane_set_io_mode(SANE_Handle h, SANE_Bool m) { return sane_vexo_adv_set_io_mode(h, m); }
VEXO_EXPORT SANE_Status sane_get_select_fd(SANE_Handle h, SANE_Int* f) { return sane_vexo_adv_get_select_fd(h, f); }
