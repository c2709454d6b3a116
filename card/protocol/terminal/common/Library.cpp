#include "Library.h"

#include <cstring>
#include <memory>

#include "CardSettings.h"

std::string DllPath;
long CurrentHandle = -1;
unsigned char IsDeviceOpened = 0;
thread_local unsigned char gRecvData[kRecvAreaSize];
thread_local long gRecvDataLength = 0;

namespace {

std::unique_ptr<PortBinding> transport;

void Anchor() {}

/* Load and unload hook: finds the library's folder, switches the log on when
 * "log.txt" exists there, and builds the transport, which loads the port
 * library from the same folder. */
struct DllMain {
    DllMain() {
        DllPath = LibraryFolder(reinterpret_cast<const void*>(&Anchor));
        SetLogFile((DllPath + "log.txt").c_str());
        transport.reset(CreateTransport(DllPath));
    }
    ~DllMain() { transport.reset(); }
};

DllMain dllMain;

}  // namespace

PortBinding* Port() { return transport.get(); }

unsigned long CopyReplyCut(unsigned char* out, long capacity) {
    long n = gRecvDataLength < capacity ? gRecvDataLength : capacity;
    if (n > 0) std::memcpy(out, gRecvData, (size_t)n);
    return n > 0 ? (unsigned long)n : 0;
}

void CopyReplyText(char* out, long capacity) {
    out[CopyReplyCut(reinterpret_cast<unsigned char*>(out), capacity - 1)] = '\0';
}
