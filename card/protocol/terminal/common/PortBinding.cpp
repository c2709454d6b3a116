#include "PortBinding.h"

#include <dlfcn.h>
#include <time.h>

#include "TickCount.h"
#include "WriteLog.h"

OpenPortFn pOpenPort = nullptr;
SendBuffFn pSendBuff = nullptr;
RecvBuffFn pRecvBuff = nullptr;
ClosePortFn pClosePort = nullptr;
SetJNIEnvFn pSetJNIEnv = nullptr;

PortBinding::PortBinding(const std::string& dir) {
    pthread_mutex_init(&mutex_, nullptr);
    std::string file = dir + "libQuenvo.so";
    library_ = dlopen(file.c_str(), RTLD_LAZY);
    if (!library_) return;
    pOpenPort = reinterpret_cast<OpenPortFn>(dlsym(library_, "OpenPort"));
    pSendBuff = reinterpret_cast<SendBuffFn>(dlsym(library_, "SendBuff"));
    pRecvBuff = reinterpret_cast<RecvBuffFn>(dlsym(library_, "RecvBuff"));
    pClosePort = reinterpret_cast<ClosePortFn>(dlsym(library_, "ClosePort"));
    pSetJNIEnv = reinterpret_cast<SetJNIEnvFn>(dlsym(library_, "SetJNIEnv"));
}

PortBinding::~PortBinding() {
    if (library_) {
        pOpenPort = nullptr;
        pSendBuff = nullptr;
        pRecvBuff = nullptr;
        pClosePort = nullptr;
        pSetJNIEnv = nullptr;
        dlclose(library_);
    }
    pthread_mutex_destroy(&mutex_);
}

long PortBinding::DevOpen(const char* portType, const char* portPara, char* extendPara) {
    if (!pOpenPort) return -5;
    CARD_LOG("pOpenPort(PortType = %s, PortPara = %s, ExtendPara = %s)", portType ? portType : "",
             portPara ? portPara : "", extendPara ? extendPara : "");
    long handle = pOpenPort(portType, portPara, extendPara);
    CARD_LOG("pOpenPort() = %ld, ExtendPara = %s", handle, extendPara ? extendPara : "");
    portHandle_ = handle;
    return handle;
}

long PortBinding::DevClose() {
    if (!pClosePort) return -5;
    long result = pClosePort(portHandle_);
    CARD_LOG("pClosePort(PortHandle = %ld) = %ld", portHandle_, result);
    return result;
}

long PortBinding::SendAll(unsigned char* buffer, long length) {
    CARD_LOG_MASKED("SendBuffer = ", length);
    long sent = pSendBuff(portHandle_, buffer, (unsigned long)length);
    CARD_LOG("pSendBuff(PortHandle = %ld, SendLength = %ld) = %ld", portHandle_, length, sent);
    if (sent < 0) return sent;
    return sent < length ? -8 : sent;
}

long PortBinding::ReadOnce(unsigned char* buffer) {
    unsigned long start = GetTickCount();
    long n = pRecvBuff(portHandle_, buffer);
    CARD_LOG("pRecvBuff(PortHandle = %ld) = %ld", portHandle_, n);
    if (n > 0) {
        CARD_LOG_MASKED("RecvBuffer = ", n);
        return n;
    }
    // Every read gets its data line; one that brought nothing shows the label alone.
    CARD_LOG("RecvBuffer = ", buffer, 0L);
    if (GetTickCount() == start) {
        struct timespec nap = {0, 1000000};
        nanosleep(&nap, nullptr);
    }
    return n;
}
