/* The reader's commands: type B for the ID card and the SAM, the beep and
 * LED packet, type A for contactless cards, and opening with the version
 * check. Each is one exchange: the request, the reply, its checks, the data
 * to the caller. */
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "HidInternal.h"
#include "Trm55hid.h"

namespace {

using trm55::CheckSum;

/* Which type-B length fields a command accepts. */
enum class Accept { Exactly, ExactlyOrStatus, MoreThan3 };

struct TypeBReply {
    int result;                 /* the status byte, or the library's code */
    const uint8_t* data = nullptr;
    int length = 0;             /* the length field */
};

/* One type-B exchange; the reply stays in buffer (size bytes). */
TypeBReply TypeB(const char* name, uint8_t c0, uint8_t c1, uint8_t* buffer, int size, Accept accept,
                 int expected) {
    uint8_t request[10] = {0xAA, 0xAA, 0xAA, 0x96, 0x69, 0x00, 0x03, c0, c1, 0};
    request[9] = CheckSum(request + 5, 4);
    const int written = trm55::WriteTypeBPacket(request, sizeof request);
    if (written != static_cast<int>(sizeof request)) {
        std::printf("%s: write failed(%d)\n", name, written);
        return {-2};
    }
    const int got = trm55::ReadTypeBPacket(buffer, size);
    if (got <= 6) {
        std::printf("%s: read failed(%d)\n", name, got);
        return {-3};
    }
    const int length = buffer[5] << 8 | buffer[6];
    if (length + 7 > got) {
        std::printf("%s: data len error\n", name);
        return {-5};
    }
    /* The card number is checked like every other reply, and its length
     * still shown as it always was. */
    if (std::strcmp(name, "TypeBReadCardNo") == 0) std::printf("TypeBReadCardNo: wDataLen=%d\n", length);
    if (CheckSum(buffer + 5, length + 2) != 0) {
        std::printf("%s: checksum error\n", name);
        return {-6};
    }
    const bool accepted = accept == Accept::MoreThan3         ? length > 3
                          : accept == Accept::ExactlyOrStatus ? length == expected || length == 4
                                                              : length == expected;
    if (!accepted) {
        std::printf("%s: data len error(2)\n", name);
        return {-7};
    }
    return {buffer[9], buffer + 10, length};
}

/* A type-B command with a fixed reply size whose data all goes to out. */
int TypeBFixed(const char* name, uint8_t c0, uint8_t c1, int length, unsigned char* out) {
    uint8_t buffer[trm55::kReport];
    const TypeBReply r = TypeB(name, c0, c1, buffer, sizeof buffer, Accept::Exactly, length);
    if (r.data && out) std::memcpy(out, r.data, static_cast<size_t>(length - 4));
    return r.result;
}

/* The base messages' receive buffers: 1,344 bytes, 2,400 with fingerprint data. */
template <int kSize>
int TypeBMessage(const char* name, uint8_t c1, unsigned char* out) {
    uint8_t buffer[kSize];
    const TypeBReply r = TypeB(name, 0x30, c1, buffer, kSize, Accept::MoreThan3, 0);
    if (r.data && out) std::memcpy(out, r.data, static_cast<size_t>(r.length - 4));
    return r.result;
}

struct TypeAReply {
    int result;
    uint8_t bytes[trm55::kReport] = {};
};

/* One type-A exchange: 55 AA, the length byte, the command, FF, the
 * parameters, the checksum over all before it (at most 31 bytes). */
TypeAReply TypeA(const char* name, uint8_t command, std::initializer_list<const uint8_t*> parts,
                 std::initializer_list<int> sizes, int length, int echo) {
    uint8_t request[trm55::kReport] = {0x55, 0xAA, 0, command, 0xFF};
    int n = 5;
    auto size = sizes.begin();
    for (const uint8_t* part : parts) {
        std::memcpy(request + n, part, static_cast<size_t>(*size));
        n += *size++;
    }
    request[2] = static_cast<uint8_t>(n - 2);
    request[n] = CheckSum(request, n);
    ++n;
    TypeAReply r{0};
    const int written = trm55::WriteTypeAPacket(request, n);
    if (written != n) {
        std::printf("%s: write failed(%d)\n", name, written);
        r.result = -2;
        return r;
    }
    const int got = trm55::ReadTypeAPacket(r.bytes, sizeof r.bytes);
    if (got <= 2) {
        std::printf("%s: read failed(%d)\n", name, got);
        r.result = -3;
        return r;
    }
    if (CheckSum(r.bytes, r.bytes[2] + 3) != 0) {
        std::printf("%s: checksum error\n", name);
        r.result = -6;
        return r;
    }
    if (r.bytes[2] != length) {
        std::printf("%s: data len error(2)\n", name);
        r.result = -7;
        return r;
    }
    r.result = echo < 0 || r.bytes[3] == echo ? 1 : -8;
    return r;
}

/* The commands without parameters carry one FF byte. */
const uint8_t kNoParameter[1] = {0xFF};
constexpr uint8_t kSearchEcho = 0x56;  /* "V" */
constexpr uint8_t kAcceptedTypes[5] = {0x02, 0x03, 0x14, 0x18, 0x1A};

}  // namespace

extern "C" {

int Trm55HID_TypeBGetSAMStatus(void) { return TypeBFixed("TypeBGetSAMStatus", 0x11, 0xFF, 4, nullptr); }
int Trm55HID_TypeBGetSAMID(unsigned char* id) { return TypeBFixed("TypeBGetSAMID", 0x12, 0xFF, 20, id); }

/* The SAM id command itself, its messages included, then the id as text. */
int Trm55HID_TypeBGetSAMIDStr(char* text) {
    unsigned char id[16];
    const int result = Trm55HID_TypeBGetSAMID(id);
    if (result != 0x90) return result;
    auto le16 = [&](int at) { return static_cast<unsigned>(id[at] | id[at + 1] << 8); };
    auto le32 = [&](int at) {
        return static_cast<unsigned>(id[at]) | static_cast<unsigned>(id[at + 1]) << 8 |
               static_cast<unsigned>(id[at + 2]) << 16 | static_cast<unsigned>(id[at + 3]) << 24;
    };
    std::sprintf(text, "%.2u.%.2u-%.8u-%.10u-%.10u", le16(0), le16(2), le32(4), le32(8), le32(12));
    return result;
}

int Trm55HID_TypeBFindCard(unsigned char* data) {
    uint8_t buffer[trm55::kReport];
    const TypeBReply r = TypeB("TypeBFindCard", 0x20, 0x01, buffer, sizeof buffer, Accept::ExactlyOrStatus, 8);
    if (r.data && r.length == 8 && data) std::memcpy(data, r.data, 4);
    return r.result;
}

int Trm55HID_TypeBSelectCard(unsigned char* data) { return TypeBFixed("TypeBSelectCard", 0x20, 0x02, 12, data); }
int Trm55HID_TypeBReadCardNo(unsigned char* number) { return TypeBFixed("TypeBReadCardNo", 0x30, 0x05, 12, number); }
int Trm55HID_TypeBReadBaseMsg(unsigned char* data) { return TypeBMessage<1344>("TypeBReadBaseMsg", 0x01, data); }
int Trm55HID_TypeBReadBaseFPMsg(unsigned char* data) { return TypeBMessage<2400>("TypeBReadBaseFPMsg", 0x10, data); }

int Trm55HID_TypeBReadNewAppMsg(unsigned char* data) {
    uint8_t buffer[320];
    const TypeBReply r = TypeB("TypeBReadNewAppMsg", 0x30, 0x03, buffer, sizeof buffer, Accept::MoreThan3, 0);
    if (r.data && data) {
        int n = r.length - 4;
        if (n > 280) n = 280;
        data[0] = static_cast<unsigned char>(n >> 8);
        data[1] = static_cast<unsigned char>(n);
        std::memcpy(data + 2, r.data, static_cast<size_t>(n));
    }
    return r.result;
}

int Trm55HID_TypeBBeepLed(unsigned char beep, unsigned char led) {
    uint8_t request[12] = {0xAA, 0xAA, 0xAA, 0x96, 0x69, 0xC0, 0xFF, 0};
    request[7] = static_cast<uint8_t>((beep ? 0x02 : 0) | (led ? 0x01 : 0));
    request[8] = CheckSum(request, 8);
    const int written = trm55::WriteTypeBPacket(request, sizeof request);
    if (written != static_cast<int>(sizeof request)) {
        std::printf("TypeBBeepLed: write failed(%d)\n", written);
        return -2;
    }
    uint8_t reply[trm55::kReport];
    const int got = trm55::ReadTypeBPacket(reply, sizeof reply);
    if (got <= 6) {
        std::printf("TypeBBeepLed: read failed(%d)\n", got);
        return -3;
    }
    if (got < 9) {
        std::printf("TypeBBeepLed: data len error\n");
        return -5;
    }
    if (CheckSum(reply, 9) != 0) {
        std::printf("TypeBBeepLed: checksum error\n");
        return -6;
    }
    return 0x90;
}

int Trm55HID_TypeAReadVersion(unsigned char* version) {
    const TypeAReply r = TypeA("TypeAReadVersion", 0x30, {kNoParameter}, {1}, 6, -1);
    if (r.result < 0) return r.result;
    if (version) std::memcpy(version, r.bytes + 5, 3);
    return r.bytes[3];
}

int Trm55HID_TypeASearch(unsigned char* result) {
    const TypeAReply r = TypeA("TypeASearch", 0x01, {kNoParameter}, {1}, 4, kSearchEcho);
    if (r.result < 0) return r.result;
    if (result) *result = r.bytes[5];
    return 0x9F;
}

int Trm55HID_TypeAReadCID(unsigned char* id) {
    const TypeAReply r = TypeA("TypeAReadCID", 0x02, {kNoParameter}, {1}, 7, 0x02);
    if (r.result < 0) return r.result;
    if (id) std::memcpy(id, r.bytes + 5, 4);
    return 0x90;
}

int Trm55HID_TypeAAuth(unsigned char p1, unsigned char p2, unsigned char p3, const unsigned char* key,
                       const unsigned char* id) {
    const uint8_t parameters[3] = {p1, p2, p3};
    const TypeAReply r = TypeA("TypeAAuth", 0x16, {parameters, key, id}, {3, 6, 4}, 4, kSearchEcho);
    return r.result < 0 ? r.result : 0x90;
}

int Trm55HID_TypeAReadBlock(unsigned char p1, unsigned char p2, unsigned char* block) {
    const uint8_t parameters[2] = {p1, p2};
    const TypeAReply r = TypeA("TypeAReadBlock", 0x17, {parameters}, {2}, 19, 0x17);
    if (r.result < 0) return r.result;
    if (block) std::memcpy(block, r.bytes + 5, 16);
    return 0x90;
}

int Trm55HID_TypeAWriteBlock(unsigned char p1, unsigned char p2, const unsigned char* block) {
    const uint8_t parameters[2] = {p1, p2};
    const TypeAReply r = TypeA("TypeAWriteBlock", 0x18, {parameters, block}, {2, 16}, 4, kSearchEcho);
    return r.result < 0 ? r.result : 0x90;
}

int Trm55HID_TypeAReadBlockEncy(unsigned char p1, unsigned char p2, unsigned char p3, const unsigned char* key,
                                unsigned char* block) {
    const uint8_t parameters[3] = {p1, p2, p3};
    const TypeAReply r = TypeA("TypeAReadBlockEncy", 0x03, {parameters, key}, {3, 6}, 19, 0x03);
    if (r.result < 0) return r.result;
    if (block) std::memcpy(block, r.bytes + 5, 16);
    return 0x90;
}

int Trm55HID_TypeAWriteBlockEncy(unsigned char p1, unsigned char p2, unsigned char p3, const unsigned char* key,
                                 const unsigned char* block) {
    const uint8_t parameters[3] = {p1, p2, p3};
    const TypeAReply r = TypeA("TypeAWriteBlockEncy", 0x04, {parameters, key, block}, {3, 6, 16}, 4, 0x04);
    return r.result < 0 ? r.result : 0x90;
}

int Trm55HID_OpenDevice(const char* folder) {
    const int found = OpenHidDevice(folder);
    if (found < 0) return found;
    unsigned char version[16] = {};
    if (Trm55HID_TypeAReadVersion(version) < 0) {
        CloseHidDevice();
        return -5;
    }
    for (uint8_t type : kAcceptedTypes)
        if (version[0] == type) return 0;
    CloseHidDevice();
    return -6;
}

void Trm55HID_CloseDevice(void) { CloseHidDevice(); }

}  // extern "C"
