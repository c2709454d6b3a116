/* Reads the ID card on the terminal that libTelvane reaches on the serial
 * port "/dev/ttyUSB0" and writes what it read into a folder: the holder's
 * fields as UTF-8 text ("idcard.txt"), the photo message as it came from the
 * card ("photo.wlt") and the photo decoded by libWelkor ("zp.bmp"). */
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TelvaneApi.h"
#include "Welkor.h"

namespace {

/* UCS-2LE (the card's text) to UTF-8, with the fields' trailing spaces cut. */
std::string Utf8(const unsigned char* text, size_t bytes) {
    std::string out;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const unsigned c = text[i] | unsigned(text[i + 1]) << 8;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\0')) out.pop_back();
    return out;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f && std::fwrite(data, 1, size, f) == size;
    if (f && std::fclose(f) != 0) return false;
    return ok;
}

int Fail(const char* step, long result) {
    std::fprintf(stderr, "card_report: %s failed (%ld)\n", step, result);
    CloseDevice();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: card_report OUT_DIR\n"
        "Reads the ID card on the terminal at the serial port /dev/ttyUSB0 (below VEXO_SYSROOT)\n"
        "and writes idcard.txt, photo.wlt and zp.bmp into OUT_DIR.\n"
        "  --help   print this text and exit\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string dir = argv[1];
    long result = OpenDevice("COM/dev/ttyUSB0", "115200", "");  // a device handle, or <= 0
    if (result <= 0) {
        std::fprintf(stderr, "card_report: no terminal on /dev/ttyUSB0 (%ld)\n", result);
        return 1;
    }
    if ((result = IdFindCard()) != 0) return Fail("finding the ID card", result);
    if ((result = IdSelectCard()) != 0) return Fail("selecting the ID card", result);
    std::vector<unsigned char> text(4096), photo(4096);
    unsigned long textLen = text.size(), photoLen = photo.size();
    if ((result = IdReadBaseMsg(text.data(), &textLen, photo.data(), &photoLen)) != 0)
        return Fail("reading the ID card", result);
    CloseDevice();

    /* The card's text: fields of fixed width, in UCS-2 characters. */
    static const struct { const char* name; size_t chars; } kFields[] = {
        {"Name", 15}, {"Sex", 1}, {"Nation", 2}, {"Birth", 8}, {"Address", 35},
        {"Number", 18}, {"Authority", 15}, {"ValidFrom", 8}, {"ValidTo", 8}};
    std::string fields;
    size_t at = 0;
    for (const auto& f : kFields) {
        if ((at + f.chars) * 2 > textLen) break;
        fields += std::string(f.name) + "=" + Utf8(&text[at * 2], f.chars * 2) + "\n";
        at += f.chars;
    }
    if (!WriteFile(dir + "/idcard.txt", fields.data(), fields.size()) ||
        !WriteFile(dir + "/photo.wlt", photo.data(), photoLen)) {
        std::perror(dir.c_str());
        return 1;
    }
    std::fputs(fields.c_str(), stdout);

    /* libWelkor writes "zp.bmp" into the current directory. */
    std::vector<char> bitmap(102 * 126 * 3);
    if (photoLen != 1024 || chdir(dir.c_str()) != 0 ||
        unpack(reinterpret_cast<char*>(photo.data()), bitmap.data(), 499) != 1) {
        std::fprintf(stderr, "card_report: the photo (%lu bytes) could not be decoded\n", photoLen);
        return 1;
    }
    std::printf("Photo=%s/zp.bmp\n", dir.c_str());
    return 0;
}
