/* The command layer: command frames in GA 467 framing, the collection of a
 * reply frame in the reply buffer, the reader commands, and the two raw
 * exchanges (GA 467 and the 0xAA framing). */
#include <cstdio>
#include <cstring>

#include "Exports.h"
#include "FqxRarod.h"
#include "ReaderInternal.h"

namespace {

using fqx::kReplySize;

constexpr int kMaxCommandBytes = 42;
constexpr int kRoundMs = 300;
constexpr int kNothingSleepMs = 10;
constexpr int kNotYet = -1;
constexpr uint8_t kSingleHead = 0xAA;

uint32_t Elapsed(uint32_t since) { return fqx::TickMs() - since; }

void EmptyReply() {
    m_iPos = 0;
    std::memset(m_szData, 0, sizeof m_szData);
}

/* The first n bytes of the buffer that could begin a header whose rest has
 * not come yet. */
int HeaderPrefixAtEnd(const uint8_t* bytes, int count) {
    for (int keep = count < 4 ? count : 4; keep > 0; --keep)
        if (std::memcmp(bytes + count - keep, fqx::kGaHead, static_cast<size_t>(keep)) == 0) return keep;
    return 0;
}

/* Moves the frame that starts at `at` to the buffer's start. */
void MoveToStart(int at) {
    std::memmove(m_szData, m_szData + at, static_cast<size_t>(m_iPos - at));
    m_iPos -= at;
}

/* Reads more into the reply buffer; false when nothing came (after the
 * round's pause). */
bool ReadMore() {
    const int got = RecvData(m_szData + m_iPos, kReplySize - m_iPos);
    if (got <= 0) {
        Sleep(kNothingSleepMs);
        return false;
    }
    m_iPos += got;
    return true;
}

/* Both framings' collection round: header, length at lengthAt (one byte or
 * two big-endian), the check over the bytes from checkFrom. */
template <bool kGa>
int CollectRound() {
    const uint32_t start = fqx::TickMs();
    constexpr int kHeadSize = kGa ? 5 : 1;
    constexpr int kFixed = kGa ? 7 : 5;  /* bytes around the L counted ones */
    constexpr int kCheckFrom = kGa ? 5 : 1;
    constexpr int kStatusAt = kGa ? 9 : 3;
    bool found = false;
    for (;;) {
        if (Elapsed(start) >= kRoundMs) return kNotYet;
        if (!ReadMore()) return kNotYet;
        if (!found) {
            if (m_iPos < 5) continue;
            /* The whole count is searched: a zero byte before the frame
             * does not hide it. */
            const void* at = kGa ? memmem(m_szData, static_cast<size_t>(m_iPos), fqx::kGaHead, kHeadSize)
                                 : std::memchr(m_szData, kSingleHead, static_cast<size_t>(m_iPos));
            if (!at) {
                /* A header cut by the read keeps its first bytes. */
                const int keep = kGa ? HeaderPrefixAtEnd(m_szData, m_iPos) : 0;
                MoveToStart(m_iPos - keep);
                continue;
            }
            MoveToStart(static_cast<int>(static_cast<const uint8_t*>(at) - m_szData));
            found = true;
        }
        if (m_iPos < kFixed) continue;
        const int length = kGa ? m_szData[5] << 8 | m_szData[6] : m_szData[2];
        if (m_iPos - kFixed < length) continue;
        if (ChkSum(m_szData + kCheckFrom, length + 2) != 0) return 2;
        m_iPos = length + kFixed;
        return m_szData[kStatusAt];
    }
}

/* The length of the frame a round completed at the buffer's start: after a
 * wrong check byte m_iPos also counts whatever came behind the frame. */
template <bool kGa>
int CollectedFrameLength() {
    return kGa ? (m_szData[5] << 8 | m_szData[6]) + 7 : m_szData[2] + 5;
}

/* Rounds until one gives an answer, or timeout milliseconds have passed
 * (then 0). */
int Collect(int (*round)(), int timeoutMs) {
    const uint32_t start = fqx::TickMs();
    for (;;) {
        const int result = round();
        if (result != kNotYet) return result;
        if (static_cast<int64_t>(Elapsed(start)) > timeoutMs) return 0;
    }
}

/* Replies to the card reads carry the holder's data: the debug dump shows
 * their head and length only. */
bool CarriesPersonalData(const unsigned char* command) { return command[0] == 0x30; }

int Command(uint8_t a, uint8_t b, int delayMs, int timeoutMs) {
    const unsigned char bytes[2] = {a, b};
    m_iCmd = SendCmd(bytes, 2, delayMs, timeoutMs);
    return m_iCmd;
}

bool UsbKind1Or2() { return m_iUsbType == 1 || m_iUsbType == 2; }

}  // namespace

extern "C" {

FQX_EXPORT unsigned char m_szData[2500];
FQX_EXPORT int m_iPos = 0;
FQX_EXPORT int m_iCmd = 0;
FQX_EXPORT unsigned char m_hexSamid[16];
FQX_EXPORT char m_szSamid[50];
FQX_EXPORT char g_szApp[71];

FQX_EXPORT unsigned char ChkSum(const unsigned char* bytes, int n) {
    unsigned char x = 0;
    for (int i = 0; i < n; ++i) x ^= bytes[i];
    return x;
}

FQX_EXPORT int CheckNZero(const unsigned char* bytes, int n) {
    for (int i = 0; i < n; ++i)
        if (bytes[i]) return 1;
    return 0;
}

FQX_EXPORT int SendCmdData(const unsigned char* bytes, int n) {
    if (n > kMaxCommandBytes || n < 0) return 0;
    unsigned char frame[kMaxCommandBytes + 8];
    std::memcpy(frame, fqx::kGaHead, 5);
    frame[5] = static_cast<unsigned char>((n + 1) >> 8);
    frame[6] = static_cast<unsigned char>(n + 1);
    std::memcpy(frame + 7, bytes, static_cast<size_t>(n));
    frame[7 + n] = ChkSum(frame + 5, n + 2);
    const int written = SendData(frame, n + 8);
    if (g_bPrintDebug) {
        if (written > 0)
            std::printf("send data:");
        else
            std::printf("send data error: %d cmd: ", written);
        print_buf1(frame, n + 8);
    }
    return written;
}

FQX_EXPORT int RecvCmdResult(void) { return CollectRound<true>(); }
FQX_EXPORT int OtherRecvCmdResult(void) { return CollectRound<false>(); }

FQX_EXPORT int SendCmd(const unsigned char* bytes, int n, int delayMs, int timeoutMs) {
    if (SendCmdData(bytes, n) == 0) return 0;
    if (delayMs != 0) Sleep(delayMs);
    EmptyReply();
    const int result = Collect(RecvCmdResult, timeoutMs);
    if (g_bPrintDebug && CheckNZero(m_szData, m_iPos)) {
        std::printf("recv data:");
        print_buf1(m_szData, CarriesPersonalData(bytes) && m_iPos > 10 ? 10 : m_iPos);
        std::printf("recv data len: %d\r\n", m_iPos);
    }
    return result != 0 ? result : -m_iPos;
}

FQX_EXPORT int ReadSamIdCmd(void) {
    const int result = Command(0x12, 0xFF, 20, 300);
    if (result == 0x90) {
        std::memcpy(m_hexSamid, m_szData + 10, sizeof m_hexSamid);
        std::memset(m_szSamid, 0, sizeof m_szSamid);
        SamID_Caculate(m_hexSamid, m_szSamid);
    }
    return result;
}

FQX_EXPORT int FindCardCmd(void) {
    const int result = Command(0x20, 0x01, 10, 150);
    if (result == 0x9F || result == 0x80) return result;
    return Command(0x20, 0x01, 20, 550);
}

FQX_EXPORT int SelCardCmd(void) { return Command(0x20, 0x02, 20, 550); }
FQX_EXPORT int CloseRFCmd(void) { return Command(0x41, 0x00, 20, 550); }
FQX_EXPORT int OpenRFCmd(void) { return Command(0x42, 0x00, 20, 550); }
FQX_EXPORT int ReadCardIdCmd(void) { return Command(0x52, 0x08, 20, 200); }
FQX_EXPORT int ReadACardIdCmd(void) { return Command(0x52, 0x09, 10, 200); }
FQX_EXPORT int GetVerCmd(void) { return Command(0xB1, 0x01, 20, 550); }

FQX_EXPORT int ReadCardCmd(void) {
    const int result = Command(0x30, 0x01, UsbKind1Or2() ? 800 : 0, 2000);
    if (result == 0x90) SetBaseData(m_szData + fqx::kPlainTextAt);
    return result;
}

FQX_EXPORT int ReadCardCmdExt(void) {
    const int result = Command(0x30, 0x10, UsbKind1Or2() ? 800 : 20, 2000);
    if (result == 0x90) {
        /* The fingerprint data that came: the frame less its text, photo and
         * check byte. */
        const int fingerprintAt = fqx::kExtendedTextAt + fqx::kCardTextSize + fqx::kPhotoSize;
        fqx::ParseExtended(m_szData + fqx::kExtendedTextAt, m_iPos - 1 - fingerprintAt);
    }
    return result;
}

FQX_EXPORT int ReadAppCmd(void) {
    const int result = Command(0x30, 0x03, 10, 500);
    std::memset(g_szApp, 0, sizeof g_szApp);
    if (result == 0x90) {
        unsigned char address[2 * sizeof g_szApp] = {};
        std::memcpy(address, m_szData + 10, 70);
        fqx_wtoa1(address, g_szApp, sizeof g_szApp);
        fqx_TrimRight(g_szApp);
    }
    return result;
}

/* out receives the reply frame alone (L + 7 bytes), never what arrived
 * behind it, and the result is its length, also when its check byte is
 * wrong: the caller, who framed the command, checks the reply. With no
 * bytes to send it collects a reply already on its way. */
FQX_EXPORT int TransDataCmd(const unsigned char* frame, int length, int timeoutMs, unsigned char* out) {
    if (length < 0 || SendData(frame, length) != length) return 0;
    EmptyReply();
    const int result = Collect(RecvCmdResult, timeoutMs);
    if (result < 1) return result;
    const int total = CollectedFrameLength<true>();
    std::memcpy(out, m_szData, static_cast<size_t>(total));
    return total;
}

/* out receives the whole reply frame (L + 5 bytes, at most 260), never what
 * arrived behind it; the result is its status byte, or 2 when its check
 * byte is wrong. */
FQX_EXPORT int OtherCmd(const unsigned char* frame, int length, int timeoutMs, unsigned char* out) {
    if (length < 0 || SendData(frame, length) != length) return 0;
    if (g_bPrintDebug) print_buf1(frame, length);
    EmptyReply();
    const int result = Collect(OtherRecvCmdResult, timeoutMs);
    if (result < 1) return result;
    const int total = CollectedFrameLength<false>();
    std::memcpy(out, m_szData, static_cast<size_t>(total));
    return result;
}

}  // extern "C"
