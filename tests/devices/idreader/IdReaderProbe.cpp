/* idreader-probe [--out FILE] CALL...: calls the ID-card reader library as
 * its arguments say and prints one line per call (to FILE when given),
 * "NAME RESULT [DATA...] @MS" (MS: how long the call took), for tests that
 * run it against the emulated USB readers under umockdev-wrapper. Calls
 * ("name:arg:arg"):
 *   initcomm:PORT  inittty:PORT:BAUD  close  auth  read[:DIR]  readext[:DIR]
 *   finger  samid  ver  cardid  acardid  trans:HEX:MS  other:HEX:MS  path
 *   info:SECONDS[:BMP]  open:KIND:INDEX  hid  closeusb  devs  count:VVVV:PPPP  outep  kind
 *   (devs: a line "dev BUS DEVICE VVVV:PPPP NAME FD" per table entry)
 *   params:BAUD:DATA:STOP:PARITY  send:HEX  sendn:N  recv:LENGTH  cmd:NAME
 * read writes DIR/text, DIR/photo and DIR/bmp; data is printed in hex, text
 * records as hex of their GBK bytes. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <string>
#include <vector>

#include "FqxRarod.h"

#include "../ProbeArgs.h"

namespace {

using probe::FromHex;
using probe::Hex;
using probe::Split;

// An empty dir means the call named none, and nothing is written. A file that cannot be opened is
// skipped silently, so the printed line is the same either way; dir has to exist already.
void Save(const std::string& dir, const char* name, const void* bytes, size_t size) {
    if (dir.empty()) return;
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes, 1, size, f);
    std::fclose(f);
}

// Looks the name up in a table of functions without arguments. An unknown name ends the whole run
// with status 2, so later calls are not made.
int Command(const std::string& name) {
    const struct {
        const char* name;
        int (*call)();
    } commands[] = {{"ReadSamIdCmd", ReadSamIdCmd},     {"FindCardCmd", FindCardCmd},   {"SelCardCmd", SelCardCmd},
                    {"CloseRFCmd", CloseRFCmd},         {"OpenRFCmd", OpenRFCmd},       {"ReadCardIdCmd", ReadCardIdCmd},
                    {"ReadACardIdCmd", ReadACardIdCmd}, {"GetVerCmd", GetVerCmd},       {"ReadCardCmd", ReadCardCmd},
                    {"ReadCardCmdExt", ReadCardCmdExt}, {"ReadAppCmd", ReadAppCmd}};
    for (const auto& c : commands)
        if (name == c.name) return c.call();
    std::fprintf(stderr, "idreader-probe: no command %s\n", name.c_str());
    std::exit(2);
}

/* One call; its line without the time. */
std::string Call(const std::vector<std::string>& a) {
    const std::string& n = a[0];
    // A missing argument reads as an empty string, and through number() as 0, which is what makes
    // DIR optional.
    auto arg = [&](size_t i) { return i < a.size() ? a[i] : std::string(); };
    auto number = [&](size_t i) { return std::atoi(arg(i).c_str()); };
    // Fresh zeros for each call, so bytes of an earlier call cannot show up in this one's line.
    // The largest use is a read: 2048 + 38862 = 40910 bytes.
    std::vector<unsigned char> out(48000, 0);
    char text[1024] = {};
    if (n == "initcomm") return std::to_string(InitComm(arg(1).c_str()));
    if (n == "inittty") return std::to_string(InitTtyDev(arg(1).c_str(), number(2)));
    if (n == "close") {
        CloseComm();
        return "0";
    }
    if (n == "auth") return std::to_string(Authenticate());
    if (n == "read" || n == "readext") {
        const int r = n == "read" ? ReadCard(text, out.data(), out.data() + 2048)
                                  : ReadCardExt(text, out.data(), out.data() + 2048);
        // Saved whatever r is, so after a failed read the files hold what the library left in the
        // zeroed buffers.
        Save(arg(1), "text", text, std::strlen(text));
        Save(arg(1), "photo", out.data(), 2048);
        // 54 header bytes and 126 rows of 308: 102 pixels take 306 bytes, padded to a multiple of
        // 4.
        Save(arg(1), "bmp", out.data() + 2048, 38862);
        return std::to_string(r) + " " + Hex(reinterpret_cast<unsigned char*>(text), int(std::strlen(text)));
    }
    if (n == "finger") {
        const int r = GetFingerData(out.data());
        return std::to_string(r) + " " + Hex(out.data(), r);
    }
    if (n == "samid") {
        const int r = GetSamdId(text);
        return std::to_string(r) + " " + (text[0] ? text : "-");
    }
    if (n == "ver" || n == "cardid" || n == "acardid") {
        const int r = n == "ver" ? GetVer(out.data()) : n == "cardid" ? ReadCardId(out.data()) : ReadACardId(out.data());
        // The version's length comes from the library's own buffer, high byte first, so it is
        // valid only after GetVer has run: bytes 0x00 0x14 give 20 - 4 = 16.
        const int length = n == "ver" ? (m_szData[5] << 8 | m_szData[6]) - 4 : n == "cardid" ? 8 : 9;
        // Data follows only on 0x90, which the line shows in decimal as 144.
        return std::to_string(r) + " " + Hex(out.data(), r == 0x90 ? length : 0);
    }
    if (n == "trans" || n == "other") {
        const std::vector<unsigned char> frame = FromHex(arg(1));
        const int r = n == "trans" ? TransDataCmd(frame.data(), int(frame.size()), number(2), out.data())
                                   : OtherCmd(frame.data(), int(frame.size()), number(2), out.data());
        // trans returns its byte count; other returns a status, and its length comes from the
        // reply: out[2] = 3 prints 8 bytes.
        const int length = n == "trans" ? r : r > 0 ? out[2] + 5 : 0;
        return std::to_string(r) + " " + Hex(out.data(), length);
    }
    if (n == "path") {
        const char* path = GetUsbPath();
        return path ? path : "-";
    }
    if (n == "info") {
        const int r = ID_GetInfo(0, 0, 0, number(1), a.size() > 2 ? arg(2).c_str() : nullptr, 0, 0, 0, text);
        return std::to_string(r) + " " + Hex(reinterpret_cast<unsigned char*>(text), int(std::strlen(text)));
    }
    if (n == "open") {
        // KIND counts from 1 and must be 1 to 5: open:3:0 calls OpenUsbType3(0).
        int (*const opens[5])(int) = {OpenUsbType1, OpenUsbType2, OpenUsbType3, OpenUsbType4, OpenUsbType5};
        return std::to_string(opens[number(1) - 1](number(2)));
    }
    if (n == "hid") return OpenHidUsb() ? "1" : "0";
    if (n == "closeusb") {
        CloseHidUsb();
        return "0";
    }
    if (n == "count")
        return std::to_string(GetDevCount(uint16_t(std::strtoul(arg(1).c_str(), nullptr, 16)),
                                          uint16_t(std::strtoul(arg(2).c_str(), nullptr, 16))));
    if (n == "devs") {
        std::string lines;
        // Each entry starts with its own newline, so "0" stays on the call's line and the time
        // ends up behind the last entry.
        for (const UsbDevEntry& e : usb_devs) {
            if (!e.used) continue;
            char line[4200];
            // The ids are little-endian at offsets 8 and 10 of a USB device descriptor: bytes 34
            // 12 print as 1234.
            std::snprintf(line, sizeof line, "\ndev %d %d %04X:%04X %s %d", e.busnum, e.devnum,
                          e.descriptor[8] | e.descriptor[9] << 8, e.descriptor[10] | e.descriptor[11] << 8,
                          e.sysfs_name, e.fd);
            lines += line;
        }
        return "0" + lines;
    }
    if (n == "outep") return std::to_string(out_ep);
    if (n == "kind") return std::to_string(m_iUsbType);
    if (n == "params") return std::to_string(setParameters(number(1), number(2), number(3), number(4)));
    if (n == "send") {
        const std::vector<unsigned char> bytes = FromHex(arg(1));
        return std::to_string(SendData1(bytes.data(), int(bytes.size())));
    }
    if (n == "sendn") {
        std::vector<unsigned char> bytes(size_t(number(1)), 0x55);
        return std::to_string(SendData1(bytes.data(), int(bytes.size())));
    }
    if (n == "recv") {
        const int r = RecvData1(out.data(), number(1));
        return std::to_string(r) + " " + Hex(out.data(), r > 0 ? r : 0);
    }
    if (n == "cmd") {
        // The command runs in a statement of its own because it changes m_szData and m_iPos, which
        // the next line reads.
        const int r = Command(arg(1));
        return std::to_string(r) + " " + Hex(m_szData, m_iPos);
    }
    std::fprintf(stderr, "idreader-probe: unknown call %s\n", n.c_str());
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    FILE* out = stdout;
    if (argc > 2 && std::strcmp(argv[1], "--out") == 0) {
        out = std::fopen(argv[2], "w");
        if (!out) return 2;
        first = 3;
    }
    // Line buffering hands over each line as its call ends, so finished results survive a later
    // call that hangs or crashes. It must be set before the first output.
    std::setvbuf(out, nullptr, _IOLBF, 0);
    // All calls share one process, so a port or device opened by one serves those after it.
    for (int i = first; i < argc; ++i) {
        const std::vector<std::string> a = Split(argv[i]);
        const auto start = std::chrono::steady_clock::now();
        const std::string line = Call(a);
        // Whole milliseconds, rounded down; the time includes formatting the data and saving
        // files.
        const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        std::fprintf(out, "%s %s @%ld\n", a[0].c_str(), line.c_str(), ms);
    }
    // A failed close means lost output and gives 2. The calls' own results never change the exit
    // status.
    return std::fclose(out) == 0 ? 0 : 2;
}
