/* Device functions of both variants: open, switch, close, and the command
 * layer's device calls beneath them. */
#include <cstring>
#include <exception>

#include "Library.h"

TELVANE_API long mOpenDevice(const char* PortType, const char* PortPara, char* ExtendPara) {
    return Port()->DevOpen(PortType, PortPara, ExtendPara);
}

TELVANE_API long mSetCurrentDevice(long DevHandle) {
    Port()->setPortHandle(DevHandle);
    return 0;
}

TELVANE_API long mGetCurrentDevice() { return Port()->portHandle(); }

TELVANE_API long mCloseDevice() { return Port()->DevClose(); }

TELVANE_API long mGetLastRecvData(unsigned char* LastRecvData) {
    if (gRecvDataLength > 0) std::memcpy(LastRecvData, gRecvData, (size_t)gRecvDataLength);
    return gRecvDataLength;
}

TELVANE_API long OpenDevice(const char* PortType, const char* PortPara, const char* ExtendPara) try {
    BANNER("OpenDevice(PortType = %s, PortPara = %s, ExtendPara = %s)", PortType ? PortType : "",
           PortPara ? PortPara : "", ExtendPara ? ExtendPara : "");
    IsDeviceOpened = 0;
    // The port library writes into ExtendPara: it gets a copy, never the caller's text.
    char extend[256] = {0};
    if (ExtendPara) std::strncpy(extend, ExtendPara, sizeof extend - 1);
    long handle = mOpenDevice(PortType, PortPara, extend);
    if (handle > 0) {
        ResetSlotEntry(handle);
        CurrentHandle = handle;
        IsDeviceOpened = 1;
    }
    return handle;
} catch (const std::exception&) {
    return kTelvaneFailed;
}

TELVANE_API long SetCurrentDevice(long DevHandle) {
    BANNER("SetCurrentDevice(DevHandle = %ld)", DevHandle);
    CurrentHandle = DevHandle;
    return mSetCurrentDevice(DevHandle);
}

TELVANE_API long GetCurrentDevice() {
    BANNER("GetCurrentDevice()");
    return mGetCurrentDevice();
}

TELVANE_API long CloseDevice() {
    BANNER("CloseDevice()");
    EraseSlotEntry(CurrentHandle);
    return mCloseDevice();
}

TELVANE_API long SetJNIEnv(void* env) { return pSetJNIEnv ? pSetJNIEnv(env) : -5; }
