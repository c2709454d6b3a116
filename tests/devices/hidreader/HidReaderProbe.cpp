/* hidreader-probe [--out FILE] CALL...: calls the HID reader library as its
 * arguments say and prints one line per call (to FILE when given), "NAME
 * RESULT [OUT] @MS", OUT being the whole out buffer in hex (filled with EE
 * before the call, so that untouched bytes show), for tests under
 * umockdev-wrapper. Calls ("name:arg:arg"):
 *   open:FOLDER  close  samstatus  samid  samidstr  find  select  cardno  base
 *   basefp  app  beep:B:L  aver  asearch  acid  aauth:P1:P2:P3:KEY:ID
 *   aread:P1:P2  awrite:P1:P2:DATA  areadency:P1:P2:P3:KEY
 *   awriteency:P1:P2:P3:KEY:DATA  dewlt:RECORDFILE:BMPFILE
 *   stdout:FILE (what the library prints goes to FILE from then on) */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Trm55hid.h"

#include "../ProbeArgs.h"

namespace {

using probe::FromHex;
using probe::Hex;
using probe::Split;

// Runs one call and returns its result text without the name, which main puts in front. The
// library keeps the open reader between calls, so "open" has to come before the commands that need
// it.
std::string Call(const std::vector<std::string>& a) {
    const std::string& n = a[0];
    // A missing argument reads as an empty string, which byte turns into 0: "beep:1" is sent as
    // beep 1, LED 0.
    auto arg = [&](size_t i) { return i < a.size() ? a[i] : std::string(); };
    // Arguments are hex without a prefix, and the cast keeps the low eight bits: "60" gives 96,
    // "100" gives 0.
    auto byte = [&](size_t i) { return static_cast<unsigned char>(std::strtoul(arg(i).c_str(), nullptr, 16)); };
    // Made anew for each call, so bytes of an earlier reply can't show up in a later one. No size
    // printed below may exceed 2400; the largest is 2389.
    std::vector<unsigned char> out(2400, 0xEE);
    // The library call is an argument of with, so it has filled the buffer by the time the body
    // turns it into hex.
    auto with = [&](int result, size_t size) { return std::to_string(result) + " " + Hex(out.data(), size); };
    // Without --out, main prints to this same stream, so its result lines move to the file too.
    if (n == "stdout") return std::freopen(arg(1).c_str(), "w", stdout) ? "0" : "-1";
    if (n == "open") return std::to_string(Trm55HID_OpenDevice(arg(1).c_str()));
    if (n == "close") {
        Trm55HID_CloseDevice();
        return "0";
    }
    if (n == "samstatus") return std::to_string(Trm55HID_TypeBGetSAMStatus());
    if (n == "samid") return with(Trm55HID_TypeBGetSAMID(out.data()), 16);
    if (n == "samidstr") {
        char text[64];
        // The zeros behind "untouched" end a text that comes without its own terminator.
        std::memset(text, 0, sizeof text);
        std::strcpy(text, "untouched");
        return std::to_string(Trm55HID_TypeBGetSAMIDStr(text)) + " " + text;
    }
    if (n == "find") return with(Trm55HID_TypeBFindCard(out.data()), 4);
    if (n == "select") return with(Trm55HID_TypeBSelectCard(out.data()), 8);
    if (n == "cardno") return with(Trm55HID_TypeBReadCardNo(out.data()), 8);
    if (n == "base") return with(Trm55HID_TypeBReadBaseMsg(out.data()), 1333);
    if (n == "basefp") return with(Trm55HID_TypeBReadBaseFPMsg(out.data()), 2389);
    if (n == "app") return with(Trm55HID_TypeBReadNewAppMsg(out.data()), 282);
    if (n == "beep") return std::to_string(Trm55HID_TypeBBeepLed(byte(1), byte(2)));
    if (n == "aver") return with(Trm55HID_TypeAReadVersion(out.data()), 3);
    if (n == "asearch") return with(Trm55HID_TypeASearch(out.data()), 1);
    if (n == "acid") return with(Trm55HID_TypeAReadCID(out.data()), 4);
    if (n == "aauth") {
        // The library gets bare pointers without lengths, so the hex given must cover every byte
        // it reads.
        const std::vector<unsigned char> key = FromHex(arg(4)), id = FromHex(arg(5));
        return std::to_string(Trm55HID_TypeAAuth(byte(1), byte(2), byte(3), key.data(), id.data()));
    }
    if (n == "aread") return with(Trm55HID_TypeAReadBlock(byte(1), byte(2), out.data()), 16);
    if (n == "awrite") {
        const std::vector<unsigned char> data = FromHex(arg(3));
        return std::to_string(Trm55HID_TypeAWriteBlock(byte(1), byte(2), data.data()));
    }
    if (n == "areadency") {
        const std::vector<unsigned char> key = FromHex(arg(4));
        return with(Trm55HID_TypeAReadBlockEncy(byte(1), byte(2), byte(3), key.data(), out.data()), 16);
    }
    if (n == "awriteency") {
        const std::vector<unsigned char> key = FromHex(arg(4)), data = FromHex(arg(5));
        return std::to_string(Trm55HID_TypeAWriteBlockEncy(byte(1), byte(2), byte(3), key.data(), data.data()));
    }
    if (n == "dewlt") {
        std::ifstream in(arg(1), std::ios::binary);
        std::vector<unsigned char> record((std::istreambuf_iterator<char>(in)), {});
        // Short records are padded with zeros and long ones cut to 1024 bytes; a file that can't
        // be read becomes all zeros.
        record.resize(1024, 0);
        // A 24-bit BMP of 102 x 126: rows of 306 bytes padded to 308, times 126, plus 54 header
        // bytes, is 38862.
        std::vector<unsigned char> bmp(38862, 0xEE);
        const int r = Trm55HID_Dewlt(record.data(), bmp.data());
        // Written whatever the result, so a failed decode still leaves a file; the temporary
        // stream closes it before the result is returned.
        std::ofstream(arg(2), std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), long(bmp.size()));
        return std::to_string(r);
    }
    std::fprintf(stderr, "hidreader-probe: unknown call %s\n", n.c_str());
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
    for (int i = first; i < argc; ++i) {
        const std::vector<std::string> a = Split(argv[i]);
        const auto start = std::chrono::steady_clock::now();
        const std::string line = Call(a);
        const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        std::fprintf(out, "%s %s @%ld\n", a[0].c_str(), line.c_str(), ms);
        // Flushed per line, so earlier results survive when a later call crashes or hangs.
        std::fflush(out);
    }
    return std::fclose(out) == 0 ? 0 : 2;
}
