#include "QuorvelManager.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"

namespace imva {
namespace {

constexpr uint32_t kLevel = 0x80000001;
constexpr const char* kSource = "QuorvelManager";

/* Log line "[file:line] ..." without the function name. */
#define QLOG(fmt, ...) ::imva::MDBG(kLevel, "", "", "[%s:%d] " fmt, kSource, __LINE__, ##__VA_ARGS__)

constexpr uint16_t kDefaultPort = 18080;
constexpr int32_t kDefaultTimeoutMs = 5000;
constexpr size_t kMaxHostLen = 31;
constexpr size_t kMaxTokenLen = 64;
constexpr uint32_t kRecvSize = 1024;
constexpr int kRecvAttempts = 5;
/* The whole exchange (connect, send, receive) ends after this many time-outs. */
constexpr int kExchangeTimeouts = 3;
/* Room for the fixed header lines (at most 340 bytes) and the request line's NUL. */
constexpr uint64_t kHeaderRoom = 513;

using Clock = std::chrono::steady_clock;

struct UploadSettings {
    char host[kMaxHostLen + 1] = {};
    char addressText[17] = {};
    uint8_t address[4] = {};
    bool hasAddress = false;
    uint16_t port = kDefaultPort;
    char token[kMaxTokenLen + 1] = {};
    int32_t timeoutMs = kDefaultTimeoutMs;
};

/* Low 32 bits of an address, as the log lines print them with %x. */
unsigned LowBits(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

bool ReadTextSetting(const char* key, char* out, uint32_t size) {
    uint32_t n = size;
    out[0] = '\0';
    return ReadScannerSettings(kIniFileName, "", key, out, &n, 's') == 0 && out[0] != '\0';
}

bool ReadIntSetting(const char* key, int32_t* out) {
    uint32_t n = sizeof *out;
    return ReadScannerSettings(kIniFileName, "", key, out, &n, 'i') == 0;
}

/* Reads the bearer token from a regular file that only its owner (this
 * process's user) can read or write; the token itself is never logged. */
void ReadToken(const char* path, char* token) {
    token[0] = '\0';
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        QLOG("Warning!! token file cannot be opened: %d, no token sent\n", errno);
        return;
    }
    struct stat st;
    const mode_t shared = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & shared) != 0) {
        QLOG("Warning!! token file is not an owner-only regular file: %s, no token sent\n", path);
        close(fd);
        return;
    }
    /* Room for the token, a line end and one more byte to notice a longer text. */
    char text[kMaxTokenLen + 4];
    size_t len = 0;
    while (len < sizeof text) {
        ssize_t k = read(fd, text + len, sizeof text - len);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        len += static_cast<size_t>(k);
    }
    close(fd);
    while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r' || text[len - 1] == ' ' ||
                       text[len - 1] == '\t'))
        --len;
    bool valid = len > 0 && len <= kMaxTokenLen;
    for (size_t i = 0; valid && i < len; ++i) valid = text[i] > 0x20 && text[i] < 0x7F;
    if (!valid) {
        QLOG("Warning!! token file holds no valid token, no token sent\n");
        return;
    }
    memcpy(token, text, len);
    token[len] = '\0';
}

void LoadSettings(UploadSettings* s) {
    char text[260];
    if (ReadTextSetting("UploadHost", text, sizeof text)) {
        if (strlen(text) <= kMaxHostLen)
            memcpy(s->host, text, strlen(text) + 1);
        else
            QLOG("Warning!! UploadHost is longer than %d characters, ignored\n", static_cast<int>(kMaxHostLen));
    }
    if (ReadTextSetting("UploadAddress", text, sizeof text)) {
        if (QuorvelParseIPv4(text, s->address)) {
            s->hasAddress = true;
            memcpy(s->addressText, text, strlen(text) + 1);
        } else {
            QLOG("Warning!! UploadAddress is not an IPv4 address, ignored\n");
        }
    }
    int32_t value = 0;
    if (ReadIntSetting("UploadPort", &value)) {
        if (value >= 1 && value <= 65535)
            s->port = static_cast<uint16_t>(value);
        else
            QLOG("Warning!! UploadPort %d is out of range, using %d\n", value, kDefaultPort);
    }
    if (ReadIntSetting("UploadTimeoutMs", &value)) {
        if (value > 0)
            s->timeoutMs = value;
        else
            QLOG("Warning!! UploadTimeoutMs %d is not positive, using %d\n", value, kDefaultTimeoutMs);
    }
    if (ReadTextSetting("UploadTokenFile", text, sizeof text)) ReadToken(text, s->token);
}

bool ResolveHost(const char* host, in_addr* out) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result) return false;
    *out = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
    freeaddrinfo(result);
    return true;
}

/* Waits for the events for at most the time-out and never past the deadline.
 * Returns 1 when ready, 0 on time-out (errno ETIMEDOUT), -1 on error. */
int WaitFor(int fd, short events, int32_t timeoutMs, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int wait = static_cast<int>(left <= 0 ? 0 : (left < timeoutMs ? left : timeoutMs));
        pollfd p{fd, events, 0};
        const int rc = poll(&p, 1, wait);
        if (rc > 0) return 1;
        if (rc == 0) {
            errno = ETIMEDOUT;
            return 0;
        }
        if (errno != EINTR) return -1;
    }
}

bool ConnectWithin(int fd, const sockaddr_in& sa, int32_t timeoutMs, Clock::time_point deadline) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return true;
    if (errno != EINPROGRESS) return false;
    if (WaitFor(fd, POLLOUT, timeoutMs, deadline) <= 0) return false;
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return false;
    errno = err;
    return err == 0;
}

/* Sends all bytes; false on an error or time-out, with errno set. */
bool SendAll(int fd, const char* data, size_t count, int32_t timeoutMs, Clock::time_point deadline) {
    size_t sent = 0;
    while (sent < count) {
        if (WaitFor(fd, POLLOUT, timeoutMs, deadline) <= 0) return false;
        const ssize_t k = send(fd, data + sent, count - sent, MSG_NOSIGNAL);
        if (k < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return false;
        }
        sent += static_cast<size_t>(k);
    }
    return true;
}

/* Replaces control characters so the reply cannot forge log lines. */
void MaskControls(char* text, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) text[i] = '.';
    }
}

/* One connection: send the request, log the first reply, close. A null
 * address means the configured server. */
void Exchange(const char* request, size_t requestLen, char* reply, uint32_t replySize, const uint8_t* address,
              uint16_t port, const UploadSettings& settings) {
    const int32_t timeoutMs = settings.timeoutMs;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(timeoutMs) * kExchangeTimeouts);

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        QLOG("socket failed: %d\n", errno);
        return;
    }

    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    if (address) {
        memcpy(&sa.sin_addr, address, 4);
        sa.sin_port = htons(port);
    } else {
        /* Without a host name the configured address is the server. */
        const bool named = settings.host[0] != '\0';
        if (!named || !ResolveHost(settings.host, &sa.sin_addr)) {
            if (named && !settings.hasAddress) {
                QLOG("gethostbyname failed, no fallback address\n");
                close(fd);
                return;
            }
            if (named) QLOG("gethostbyname failed, use default ip\n");
            memcpy(&sa.sin_addr, settings.address, 4);
        }
        sa.sin_port = htons(settings.port);
    }

    if (!ConnectWithin(fd, sa, timeoutMs, deadline)) {
        QLOG("connect failed: %d\n", errno);
        close(fd);
        return;
    }

    if (!SendAll(fd, request, requestLen, timeoutMs, deadline)) {
        QLOG("send failed: %d\n", errno);
        close(fd);
        return;
    }
    QLOG("bytes sent: %d\n", static_cast<int>(requestLen));

    for (int attempt = 0; attempt < kRecvAttempts; ++attempt) {
        ssize_t k = -1;
        errno = 0;
        if (WaitFor(fd, POLLIN, timeoutMs, deadline) > 0) k = recv(fd, reply, replySize, 0);
        if (k > 0) {
            MaskControls(reply, static_cast<size_t>(k));
            QLOG("bytes received: %d\n", static_cast<int>(k));
            QLOG("response: %.*s\n\n", static_cast<int>(k), reply);
            break;
        }
        QLOG("recv failed: %d (%d)\n", errno, attempt);
        if (k == 0) break;
    }
    close(fd);
}

bool IsCleanChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
           c == '_';
}

}  // namespace

size_t QuorvelCleanText(const char* src, char* dst) {
    size_t n = 0;
    for (; *src; ++src)
        if (IsCleanChar(*src)) dst[n++] = *src;
    dst[n] = '\0';
    return n;
}

bool QuorvelParseIPv4(const char* text, uint8_t address[4]) {
    if (!text) return false;
    const size_t len = strlen(text);
    if (len < 1 || len > 16) return false;
    unsigned parts[4] = {0, 0, 0, 0};
    int dots = 0;
    for (size_t i = 0; i < len; ++i) {
        const char c = text[i];
        if (c == '.') {
            if (++dots > 3) return false;
        } else if (c >= '0' && c <= '9') {
            parts[dots] = parts[dots] * 10 + static_cast<unsigned>(c - '0');
            if (parts[dots] > 255) return false;
        } else {
            return false;
        }
    }
    if (dots != 3) return false;
    for (int i = 0; i < 4; ++i) address[i] = static_cast<uint8_t>(parts[i]);
    return true;
}

void Quorvel_UploadData(const uint8_t* pBody, int32_t BodyLen, const char* szLog, const char* szFile,
                        const char* szIP, uint16_t port) {
    IMVA_LOG(kLevel, kSource, "In\n");
    if (!pBody || BodyLen < 0 || !szLog || !szFile) {
        QLOG("input check failed\n");
        return;
    }
    uint8_t callerAddress[4];
    const bool hasCallerAddress = QuorvelParseIPv4(szIP, callerAddress);
    QLOG("pBody = 0x%x, BodyLen = %d, szLog = 0x%x, szFile = 0x%x, szIP = %s\n", LowBits(pBody), BodyLen,
         LowBits(szLog), LowBits(szFile), hasCallerAddress ? szIP : "DEFAULT");

    UploadSettings settings;
    LoadSettings(&settings);
    if (!hasCallerAddress && !settings.host[0] && !settings.hasAddress) {
        QLOG("no log server configured, upload skipped\n");
        return;
    }

    const size_t logLen = strlen(szLog);
    const size_t fileLen = strlen(szFile);
    const uint64_t requestSize = logLen + fileLen + 1 + static_cast<uint64_t>(BodyLen) + kHeaderRoom;
    const uint64_t bufSize = requestSize + kRecvSize + logLen + 1 + fileLen + 1;
    char* buffer = nullptr;
    if (bufSize <= UINT32_MAX)
        buffer = static_cast<char*>(AllocateMemory(nullptr, static_cast<uint32_t>(bufSize), kAllocZero));
    if (!buffer) {
        QLOG("allocation failed\n");
        return;
    }
    QLOG("pBuffer = 0x%x, BufSize = %d\n", LowBits(buffer), static_cast<int>(bufSize));

    char* request = buffer;
    char* reply = request + requestSize;
    char* cleanLog = reply + kRecvSize;
    char* cleanFile = cleanLog + logLen + 1;
    const size_t nLog = QuorvelCleanText(szLog, cleanLog) + 1;
    const size_t nFile = QuorvelCleanText(szFile, cleanFile) + 1;

    const char* host = hasCallerAddress ? szIP : (settings.host[0] ? settings.host : settings.addressText);
    const unsigned hostPort = hasCallerAddress ? port : settings.port;
    /* The header always fits: the fixed lines take at most 340 of the 513 spare bytes. */
    char number[16];
    char* at = request;
    const auto put = [&at](const char* text) {
        const size_t n = strlen(text);
        memcpy(at, text, n);
        at += n;
    };
    put("POST /debug/uploadlog?logtype=");
    put(cleanLog);
    put("&filename=");
    put(cleanFile);
    put(" HTTP/1.1\r\nHost: ");
    put(host);
    snprintf(number, sizeof number, ":%u\r\n", hostPort);
    put(number);
    if (settings.token[0]) {
        put("Authorization: Bearer ");
        put(settings.token);
        put("\r\n");
    }
    put("User-Agent: Mozilla/5.0 (Macintosh; Intel Mac OS X 10.12; rv:53.0) Gecko/20100101 Firefox/53.0\r\n");
    put("Content-Type: text/plain\r\n");
    snprintf(number, sizeof number, "%d", BodyLen);
    put("Content-length: ");
    put(number);
    put("\r\n\r\n");
    const size_t headerLen = static_cast<size_t>(at - request);
    memcpy(request + headerLen, pBody, static_cast<size_t>(BodyLen));
    const size_t nSend = headerLen + static_cast<size_t>(BodyLen);

    QLOG("pSend = 0x%x, nSend = %d, nMax = %d, pRecv = 0x%x, nRecv = %d\n", LowBits(request),
         static_cast<int>(nSend), static_cast<int>(requestSize), LowBits(reply), static_cast<int>(kRecvSize));
    QLOG("before: szLog = %s, szFile = %s\n", szLog, szFile);
    QLOG("pLog = 0x%x, strLog = %s, nLog = %d, pFile = 0x%x, strFile = %s, nFile = %d\n", LowBits(cleanLog),
         cleanLog, static_cast<int>(nLog), LowBits(cleanFile), cleanFile, static_cast<int>(nFile));

    Exchange(request, nSend, reply, kRecvSize, hasCallerAddress ? callerAddress : nullptr, port, settings);
    FreeMemoryBlock(buffer);
    IMVA_LOG(kLevel, kSource, "Out\n");
}

}  // namespace imva
