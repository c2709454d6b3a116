/* The protocol library's binding of the port library: libQuenvo.so is loaded
 * from the protocol library's own folder and its functions are looked up by
 * name. Both protocol variants build their exchange on this class: opening
 * and closing the current port, and reading with a deadline. */
#ifndef TELVANE_PORTBINDING_H
#define TELVANE_PORTBINDING_H

#include <pthread.h>

#include <string>

typedef long (*OpenPortFn)(const char* portType, const char* portPara, char* extendPara);
typedef long (*SendBuffFn)(long handle, unsigned char* buffer, unsigned long length);
typedef long (*RecvBuffFn)(long handle, unsigned char* buffer);
typedef long (*ClosePortFn)(long handle);
typedef long (*SetJNIEnvFn)(void* env);

/* Bound by the first PortBinding; null while the port library is missing. */
extern OpenPortFn pOpenPort;
extern SendBuffFn pSendBuff;
extern RecvBuffFn pRecvBuff;
extern ClosePortFn pClosePort;
extern SetJNIEnvFn pSetJNIEnv;

/* Size of every buffer handed to RecvBuff: one serial read or HID report. */
constexpr long kPortReadSize = 4096;

/* Holds a mutex for one scope. */
class MutexLock {
public:
    explicit MutexLock(pthread_mutex_t* m) : m_(m) { pthread_mutex_lock(m_); }
    ~MutexLock() { pthread_mutex_unlock(m_); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    pthread_mutex_t* m_;
};

class PortBinding {
public:
    /* dir: the library's own folder, ending in "/". */
    explicit PortBinding(const std::string& dir);
    virtual ~PortBinding();
    PortBinding(const PortBinding&) = delete;
    PortBinding& operator=(const PortBinding&) = delete;

    /* Opens a port; the handle (> 0), the port library's -1/-2, or -5. The
     * result becomes the current port handle, even a failure code. */
    long DevOpen(const char* portType, const char* portPara, char* extendPara);
    /* Closes the current port: 0, -3, or -5 when unbound. */
    long DevClose();

    long portHandle() const { return portHandle_; }
    void setPortHandle(long handle) { portHandle_ = handle; }

protected:
    /* One RecvBuff on the current port into buffer (kPortReadSize bytes),
     * logged. When the port answered at once with nothing, naps briefly so
     * that a port without a waiting read does not spin a core. */
    long ReadOnce(unsigned char* buffer);
    /* One SendBuff of the whole buffer, logged: the count, or the negative
     * code; -8 when fewer bytes were taken. */
    long SendAll(unsigned char* buffer, long length);

    pthread_mutex_t mutex_;

private:
    void* library_ = nullptr;
    long portHandle_ = 0;
};

#endif
