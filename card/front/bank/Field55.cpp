#include "Field55.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "FrontLibrary.h"
#include "TagStore.h"

namespace {

std::string Item(int tag, const std::string& value) {
    unsigned char head[3];
    int n = 0;
    if (tag > 0xFF) head[n++] = (unsigned char)(tag >> 8);
    head[n++] = (unsigned char)tag;
    head[n++] = (unsigned char)value.size();
    return HexText(head, n) + HexText(reinterpret_cast<const unsigned char*>(value.data()), long(value.size()));
}

std::string Bytes(const unsigned char* data, int n) { return std::string(reinterpret_cast<const char*>(data), size_t(n)); }

/* A stored digit text as bytes, two digits a byte; at most keep digits. */
std::string Digits(int tag, size_t keep = std::string::npos) {
    std::string text = StoredValue(tag);
    if (text.size() > keep) text = text.substr(text.size() - keep);
    std::string bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) bytes += char(std::strtol(text.substr(i, 2).c_str(), nullptr, 16));
    return bytes;
}

/* The terminal part shared by both forms: date to terminal capabilities. */
std::string TerminalPart(const std::string& aip) {
    static const unsigned char kCapabilities[3] = {0x20, 0xA1, 0x00};
    return Item(0x95, StoredValue(0x95)) + Item(0x9A, Digits(0x9A, 6)) + Item(0x9C, Digits(0x9C)) +
           Item(0x9F02, Digits(0x9F02)) + Item(0x5F2A, Digits(0x5F2A)) + Item(0x82, aip) +
           Item(0x9F1A, Digits(0x9F1A)) + Item(0x9F03, Digits(0x9F03)) + Item(0x9F33, Bytes(kCapabilities, 3));
}

void Write(char* out, const std::string& text) { std::memcpy(out, text.c_str(), text.size() + 1); }

}  // namespace

CARDEON_API int Krwl_Get55Data(char* out, const unsigned char* tag80, int len, const unsigned char*,
                               const unsigned char* un) try {
    if (len < 11) return -1;
    const std::string text = Item(0x9F26, Bytes(tag80 + 3, 8)) + Item(0x9F27, Bytes(tag80, 1)) +
                             Item(0x9F10, Bytes(tag80 + 11, len - 11)) + Item(0x9F37, Bytes(un, 4)) +
                             Item(0x9F36, Bytes(tag80 + 1, 2)) + TerminalPart(StoredHexBytes(0x82));
    Write(out, text);
    return 0;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API int QGet55Data(char* out, const unsigned char* un) try {
    const std::string text = Item(0x9F26, StoredValue(0x9F26)) + Item(0x9F27, StoredValue(0x9F27)) +
                             Item(0x9F10, StoredValue(0x9F10)) + Item(0x9F37, Bytes(un, 4)) +
                             Item(0x9F36, StoredValue(0x9F36)) + TerminalPart(StoredValue(0x82));
    Write(out, text);
    return 0;
} catch (const std::exception&) {
    return kFrontFailed;
}

std::string TagStoreDump() {
    std::string text;
    for (int place = 0; place < kTagPlaces; ++place) {
        const int tag = gApduTagList[place];
        if (!tag) continue;
        const unsigned char* entry = gTagListValue[place];
        text += Item(tag, Bytes(entry + 1, entry[0]));
    }
    return text;
}
