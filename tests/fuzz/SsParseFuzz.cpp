/* What the social-security driver parses from outside: request texts
 * (ParaAnalysis_Items, CheckPara, the record values), the TLV records of a
 * card file walked into the item map, and card replies completed by APDU
 * (61xx, 6Cxx) from a reader whose answers come from the input, into a
 * buffer of a capacity the input chooses. */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SSCardDriver.h"

namespace {

const uint8_t* feed = nullptr;
size_t feedLeft = 0;

}  // namespace

/* The reader: each answer is a length byte and that many bytes of the
 * input; the input's end fails the exchange. */
extern "C" {
long ICC_Reader_Open() { return 1; }
long ICC_Reader_Close(long) { return 0; }
long ICC_Reader_PowerOn(long, int, unsigned char*) { return -2; }
long ICC_Reader_PowerOff(long, int) { return 0; }
long ICC_Reader_GetInputPin(long, int, char*, int) { return -5; }
long TerminalGetSSCardDriverSn(char*) { return -5; }
long ICC_Reader_Application(long, int, long, const unsigned char*, unsigned char* response) {
    if (feedLeft == 0) return -4;
    const size_t n = feed[0] < feedLeft ? feed[0] : feedLeft - 1;
    std::memcpy(response, feed + 1, n);
    feed += n + 1;
    feedLeft -= n + 1;
    return long(n);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 8192) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<FileDataItems> groups;
    s.ParaAnalysis_Items(text, groups);
    std::vector<std::vector<std::string>> records;
    s.ParaAnalysis_BTLV(text, records);
    const std::string request(text.c_str());  // up to a zero byte, as callers pass it
    bool psam = false;
    for (int kind : {1, 2}) {
        char message[64] = {0};
        s.CheckPara(kind, request.c_str(), message, psam);
        if (std::strlen(message) >= 37) std::abort();  // the texts the checks write are shorter
    }
    std::map<std::string, std::string> items;
    SsseConvertTlvToMap(long(size), data, items);
    for (const auto& item : items)
        if (item.first.size() != 2 || item.second.size() > 2 * 255) std::abort();

    const size_t capacity = 2 + size_t(data[0]) * 4;
    std::vector<unsigned char> buffer(capacity + 1, 0xEE);
    ss::Reply r(buffer.data(), capacity);
    feed = data + 1;
    feedLeft = size - 1;
    const unsigned char command[5] = {0x00, 0xB0, 0x00, 0x00, 0x00};
    ss::APDU(5, command, r);
    if (r.length < 2 || size_t(r.length) > capacity || buffer[capacity] != 0xEE) std::abort();
    return 0;
}
