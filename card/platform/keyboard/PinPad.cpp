/* Our PIN-pad library libTelvaneKeyboard.so: KeybordGetInputPassword plays
 * a prompt on the PIN pad and reads the keyed text. The PIN pad is a
 * terminal of its own that speaks the terminal frame; it is reached through
 * the port library libQuenvo.so beside this library, on the port that the
 * card libraries' settings file "CardLibrary.ini" names:
 *   PinPadPortType (default "USB"), PinPadPortPara (default "4C4A0102"),
 *   PinPadExtendPara (default empty).
 * The keyed text is never logged. */
#include <dlfcn.h>
#include <poll.h>

#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "CardSettings.h"
#include "Frames.h"
#include "TickCount.h"

namespace {

constexpr unsigned long kPlayVoice = 0x2106;
constexpr unsigned long kKeypadInput = 0x2005;
constexpr unsigned char kKeypadFirst = 32;
constexpr unsigned long kCommandTimeOutMs = 3000;
constexpr long kPortReadSize = 4096;
constexpr long kPinMax = 255;
/* The prompt played for voice codes 1 to 4. */
const unsigned char kPrompt[5] = {0, 1, 4, 3, 5};

typedef long (*OpenPortFn)(const char*, const char*, char*);
typedef long (*SendBuffFn)(long, unsigned char*, unsigned long);
typedef long (*RecvBuffFn)(long, unsigned char*);
typedef long (*ClosePortFn)(long);

void Anchor() {}

/* One port of the port library, closed (and the library released) at the end. */
class PinPadPort {
public:
    explicit PinPadPort(const std::string& folder) {
        library_ = dlopen((folder + "libQuenvo.so").c_str(), RTLD_LAZY);
        if (!library_) return;
        open_ = reinterpret_cast<OpenPortFn>(dlsym(library_, "OpenPort"));
        send_ = reinterpret_cast<SendBuffFn>(dlsym(library_, "SendBuff"));
        recv_ = reinterpret_cast<RecvBuffFn>(dlsym(library_, "RecvBuff"));
        close_ = reinterpret_cast<ClosePortFn>(dlsym(library_, "ClosePort"));
    }
    ~PinPadPort() {
        if (handle_ > 0 && close_) close_(handle_);
        if (library_) dlclose(library_);
    }
    PinPadPort(const PinPadPort&) = delete;
    PinPadPort& operator=(const PinPadPort&) = delete;

    /* The port's handle (> 0), or -5 without the port library. */
    long Open(const std::string& type, const std::string& para, const std::string& extend) {
        if (!open_ || !send_ || !recv_ || !close_) return -5;
        char ext[256] = {0};
        std::strncpy(ext, extend.c_str(), sizeof ext - 1);
        handle_ = open_(type.c_str(), para.c_str(), ext);
        return handle_;
    }

    /* One command: 0 with the status and the reply data, or a negative code
     * (-6 damaged reply, -8 short send, -10 no reply in time). */
    long Exchange(unsigned long command, const unsigned char* data, long length, unsigned long timeOutMs,
                  unsigned char* status, std::vector<unsigned char>* reply) {
        unsigned char request[kRequestBufferSize];
        const long requestLength = BuildTerminalFrame(command, data, length, request);
        if (requestLength < 0) return requestLength;
        /* A HID port takes whole reports, so it may count more bytes than the frame has. */
        const long sent = send_(handle_, request, (unsigned long)requestLength);
        if (sent < 0) return sent;
        if (sent < requestLength) return -8;
        FrameCollector collector(FrameKind::Terminal, kPinMax + 1);
        std::vector<unsigned char> buffer(kPortReadSize);
        const unsigned long deadline = GetTickCount() + timeOutMs;
        for (;;) {
            const long n = recv_(handle_, buffer.data());
            if (n > 0) {
                const int added = collector.Add(buffer.data(), n);
                if (added < 0) return added;
                if (added == 1) break;
            } else if (n < -1) {
                return n;
            }
            if (GetTickCount() > deadline) return -10;
            if (n <= 0) poll(nullptr, 0, 2);
        }
        long offset = 0, dataLength = 0;
        const int check = CheckTerminalReply(request, collector.frame(), status, &offset, &dataLength);
        if (check != 0) return check;
        reply->assign(collector.frame() + offset, collector.frame() + offset + dataLength);
        return 0;
    }

private:
    void* library_ = nullptr;
    OpenPortFn open_ = nullptr;
    SendBuffFn send_ = nullptr;
    RecvBuffFn recv_ = nullptr;
    ClosePortFn close_ = nullptr;
    long handle_ = -1;
};

}  // namespace

/* Voice codes 1 to 4 (prompt 1, 4, 3, 5); 0 and the keyed text in Password
 * (at most 255 bytes and a terminator); -2 for another voice code; the PIN
 * pad's status (0x86 when nothing was keyed in time) or a negative code of
 * the port or the exchange otherwise. */
extern "C" __attribute__((visibility("default"))) long KeybordGetInputPassword(unsigned char VoiceCode, char* Password,
                                                                               unsigned char TimeOutSec) try {
    if (VoiceCode < 1 || VoiceCode > 4) return -2;
    const std::string folder = LibraryFolder(reinterpret_cast<const void*>(&Anchor));
    const std::string settings = folder + kCardSettingsFileName;
    PinPadPort port(folder);
    const long handle = port.Open(ReadCardSetting(settings, "PinPadPortType", "USB"),
                                  ReadCardSetting(settings, "PinPadPortPara", "4C4A0102"),
                                  ReadCardSetting(settings, "PinPadExtendPara", ""));
    if (handle <= 0) return handle == 0 ? -1 : handle;
    unsigned char status = 0;
    std::vector<unsigned char> reply;
    long r = port.Exchange(kPlayVoice, &kPrompt[VoiceCode], 1, kCommandTimeOutMs, &status, &reply);
    if (r != 0) return r;
    if (status != 0x90) return status;
    const unsigned char request[2] = {kKeypadFirst, TimeOutSec};
    r = port.Exchange(kKeypadInput, request, 2, TimeOutSec * 1000ul + kCommandTimeOutMs, &status, &reply);
    if (r != 0) return r;
    if (status != 0x90) return status;
    std::memcpy(Password, reply.data(), reply.size());
    Password[reply.size()] = '\0';
    std::fill(reply.begin(), reply.end(), 0);
    return 0;
} catch (const std::exception&) {
    return -1;
}
