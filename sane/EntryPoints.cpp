/* The SANE entry points under the backend's names and the plain sane_ names. */
#include <clocale>
#include <cstdlib>
#include <cstring>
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
        if (g_pCurrentScanner) {
            CloseDevice(g_pCurrentScanner);
        }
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
    return GuardedStatus("sane_vexo_adv_open", [&] { return OpenDevice(devicename, handle); });
}

VEXO_EXPORT void sane_vexo_adv_close(SANE_Handle handle) {
    GuardedVoid("sane_vexo_adv_close", [&] { CloseDevice(handle); });
}

VEXO_EXPORT const SANE_Option_Descriptor* sane_vexo_adv_get_option_descriptor(SANE_Handle handle, SANE_Int option) {
    return Guarded<const SANE_Option_Descriptor*>("sane_vexo_adv_get_option_descriptor", nullptr, nullptr,
                                                  [&] { return GetOptionDescriptor(handle, option); });
}

VEXO_EXPORT SANE_Status sane_vexo_adv_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                                     void* value, SANE_Int* info) {
    return GuardedStatus("sane_vexo_adv_control_option", [&] {
        FinishPendingCancel(static_cast<Orvane_Scanner*>(handle));
        return ControlOption(handle, option, action, value, info);
    });
}

VEXO_EXPORT SANE_Status sane_vexo_adv_get_parameters(SANE_Handle handle, SANE_Parameters* params) {
    return GuardedStatus("sane_vexo_adv_get_parameters", [&] {
        FinishPendingCancel(static_cast<Orvane_Scanner*>(handle));
        return GetParameters(handle, params);
    });
}

VEXO_EXPORT SANE_Status sane_vexo_adv_start(SANE_Handle handle) {
    return GuardedStatus("sane_vexo_adv_start", [&] { return StartScan(handle); });
}

VEXO_EXPORT SANE_Status sane_vexo_adv_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length,
                                           SANE_Int* length) {
    return GuardedStatus("sane_vexo_adv_read", [&] { return ReadScanData(handle, data, max_length, length); });
}

VEXO_EXPORT void sane_vexo_adv_cancel(SANE_Handle handle) {
    GuardedVoid("sane_vexo_adv_cancel", [&] { CancelScan(handle); });
}

VEXO_EXPORT SANE_Status sane_vexo_adv_set_io_mode(SANE_Handle handle, SANE_Bool) {
    Orvane_Scanner* s = static_cast<Orvane_Scanner*>(handle);
    return (s && s->scanning) ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_INVAL;
}

VEXO_EXPORT SANE_Status sane_vexo_adv_get_select_fd(SANE_Handle handle, SANE_Int*) {
    Orvane_Scanner* s = static_cast<Orvane_Scanner*>(handle);
    return (s && s->scanning) ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_INVAL;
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
    return sane_vexo_adv_control_option(h, o, a, v, i);
}
VEXO_EXPORT SANE_Status sane_get_parameters(SANE_Handle h, SANE_Parameters* p) { return sane_vexo_adv_get_parameters(h, p); }
VEXO_EXPORT SANE_Status sane_start(SANE_Handle h) { return sane_vexo_adv_start(h); }
VEXO_EXPORT SANE_Status sane_read(SANE_Handle h, SANE_Byte* d, SANE_Int m, SANE_Int* l) {
    return sane_vexo_adv_read(h, d, m, l);
}
VEXO_EXPORT void sane_cancel(SANE_Handle h) { sane_vexo_adv_cancel(h); }
VEXO_EXPORT SANE_Status sane_set_io_mode(SANE_Handle h, SANE_Bool m) { return sane_vexo_adv_set_io_mode(h, m); }
VEXO_EXPORT SANE_Status sane_get_select_fd(SANE_Handle h, SANE_Int* f) { return sane_vexo_adv_get_select_fd(h, f); }
