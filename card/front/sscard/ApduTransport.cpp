/* The bottom of the social-security driver: the reader handle, the slot of
 * the next command, power on and off, the PIN pad and the APDU exchange,
 * which completes a 61xx reply with GET RESPONSE and repeats a command
 * answered 6Cxx with the length the card named. */
#include <cstring>
#include <vector>

#include "FrontLibrary.h"
#include "SSSEFunction.h"
#include "SsLog.h"

extern "C" {
long ICC_Reader_Open();
long ICC_Reader_Close(long ReaderHandle);
long ICC_Reader_PowerOn(long ReaderHandle, int Slot, unsigned char* ATR);
long ICC_Reader_PowerOff(long ReaderHandle, int Slot);
long ICC_Reader_Application(long ReaderHandle, int Slot, long Length, const unsigned char* Command,
                            unsigned char* Response);
long ICC_Reader_GetInputPin(long ReaderHandle, int VoiceCode, char* Pin, int TimeOutSec);
long TerminalGetSSCardDriverSn(char* SSCardDriverSn);
}

long ReaderHandle = 0;
unsigned char CurrentSlotNo = 0x01;
unsigned char IC_SLOT = 0x01;
unsigned char PSAM_SLOT = 0x11;
unsigned char ALGORITHM_ENVIRONMENT = 0;
unsigned char IcPsamIsSameProvince = 0;
unsigned char IcPsamIsSameCity = 0;

namespace ss {

namespace {

constexpr long kCommandMax = 1024;
/* The protocol library writes a whole card answer into the area it is
 * given, however long; the exchange hands it one of the largest size. */
constexpr size_t kExchangeArea = size_t(kProtocolReplyMax);
constexpr long kReaderFailed = -4;

/* One exchange into area: the answer's length (at least 2 bytes with its
 * status word), 0 for an answer without a status word, or the reader's
 * negative code. */
long Exchange(const unsigned char* command, long length, std::vector<unsigned char>& area) {
    const long n = ICC_Reader_Application(ReaderHandle, CurrentSlotNo, length, command, area.data());
    if (n < 0) return n;
    if (n < 2) return 0;
    return n > long(area.size()) ? kReaderFailed : n;
}

long Failed(Reply& r, long result) {
    r.SetStatus(0xFF, 0xFF);
    return result;
}

}  // namespace

void Reply::SetStatus(unsigned char a, unsigned char b) {
    if (capacity < 2) return;
    data[0] = a;
    data[1] = b;
    length = 2;
}

void Reply::TakeHead(const Reply& other) { SetStatus(other.length > 0 ? other.data[0] : 0xFF, other.length > 1 ? other.data[1] : 0xFF); }

void Wipe(void* data, size_t size) { explicit_bzero(data, size); }

SecretText::SecretText(const char* text) {
    if (text) std::strncpy(text_, text, kSize - 1);
}

SecretText::~SecretText() { Wipe(text_, sizeof text_); }

size_t SecretText::size() const { return strnlen(text_, kSize - 1); }

long SSCardOpenDevice() {
    ReaderHandle = ICC_Reader_Open();
    SSSE_LOG("SSCardOpenDevice()=%ld", ReaderHandle);
    return ReaderHandle >= 0 ? 0 : ReaderHandle;
}

long SSCardCloseDevice() {
    if (ReaderHandle >= 1) ICC_Reader_Close(ReaderHandle);
    SSSE_LOG("SSCardCloseDevice()=0");
    return 0;
}

long SwitchToSlot(unsigned char slot) {
    CurrentSlotNo = slot;
    SSSE_LOG("SwitchToSlot(0x%02X)=0", slot);
    return 0;
}

long SSCardCardPowerOn(long* atrlen, unsigned char* atr) {
    /* The protocol library writes the whole answer to reset; the caller's
     * 256 bytes receive what fits. */
    std::vector<unsigned char> area(kExchangeArea);
    const long n = ICC_Reader_PowerOn(ReaderHandle, CurrentSlotNo, area.data());
    if (n <= 0) {
        SSSE_LOG("SSCardCardPowerOn()=%ld", n);
        return n < 0 ? n : -2;
    }
    *atrlen = n < 256 ? n : 256;
    std::memcpy(atr, area.data(), size_t(*atrlen));
    SSSE_LOG("CardPowerOn()=", atr, *atrlen);
    return 0;
}

long SSCardCardPowerOff() {
    SSSE_LOG("SSCardCardPowerOff(0x%02X)=0", CurrentSlotNo);
    return ICC_Reader_PowerOff(ReaderHandle, CurrentSlotNo);
}

long SSCardGetInputPin(long voice, SecretText& pin, long timeout) {
    return ICC_Reader_GetInputPin(ReaderHandle, int(voice), pin.data(), int(timeout));
}

long SSCardGetDeviceInfo(char* out) {
    char text[kIdMessagePartMax + 1] = {0};
    const long r = TerminalGetSSCardDriverSn(text);
    text[255] = '\0';
    std::strcpy(out, text);
    return r;
}

long APDU(long len, const unsigned char* cmd, Reply& r) {
    r.length = 0;
    if (len < 4 || len > kCommandMax || r.capacity < 2) return Failed(r, -1);
    if (IsLogEnabled()) {
        const std::string place = "SSSEFunction|" + std::to_string(__LINE__);
        WriteLogHead(place.c_str(), "SendAPDU()=", cmd, len, 5);
    }
    unsigned char work[kCommandMax] = {0};
    std::memcpy(work, cmd, size_t(len));
    std::vector<unsigned char> area(kExchangeArea);
    long n = Exchange(work, len, area);
    Wipe(work + 5, size_t(len > 5 ? len - 5 : 0));
    if (n <= 0) return Failed(r, n);
    if (size_t(n) > r.capacity) return Failed(r, kReaderFailed);
    std::memcpy(r.data, area.data(), size_t(n));
    r.length = n;
    if (r.Sw1() == 0x61) {
        while (r.Sw1() == 0x61) {
            const unsigned char getResponse[5] = {0x00, 0xC0, 0x00, 0x00, r.Sw2()};
            const long part = Exchange(getResponse, 5, area);
            if (part <= 0) break;  // the reply gathered so far stands
            const long gathered = r.length - 2 + part;
            if (size_t(gathered) > r.capacity) return Failed(r, kReaderFailed);
            std::memcpy(r.data + r.length - 2, area.data(), size_t(part));
            r.length = gathered;
            if (part == 2 && r.Sw1() == 0x61) break;  // a part without data would never end
        }
    } else if (r.Sw1() == 0x6C) {
        work[4] = r.Sw2();
        std::memcpy(work, cmd, 4);
        n = Exchange(work, 5, area);
        if (n <= 0) return Failed(r, n);
        if (size_t(n) > r.capacity) return Failed(r, kReaderFailed);
        std::memcpy(r.data, area.data(), size_t(n));
        r.length = n;
    }
    SSSE_LOG("RecvAPDU()=%ld bytes, SW %02X%02X", r.length, r.Sw1(), r.Sw2());
    return 0;
}

}  // namespace ss
