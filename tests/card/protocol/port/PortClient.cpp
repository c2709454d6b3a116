/* A libQuenvo client for tests that must run in a process of their own
 * (under umockdev-wrapper, or under the emulator's runner).
 *
 *   quenvo_port_client OUT STEP...
 *   open TYPE PARA EXT   OpenPort ("-" for a null ExtendPara); "open H EXT"
 *   send HEX             SendBuff on the last handle; "send R"
 *   sendnull N           SendBuff of N bytes from no buffer; "send R"
 *   recv N MS            RecvBuff until N bytes or MS ms; "recv COUNT LAST HEX"
 *   close                ClosePort; "close R"
 * Results go to OUT, one line per step. */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Quenvo.h"

namespace {

std::vector<unsigned char> FromHex(const std::string& hex) {
    std::vector<unsigned char> b(hex.size() / 2);
    asc2hex(hex.c_str(), int(b.size()), b.data());
    return b;
}

std::string ToHex(const unsigned char* b, size_t n) {
    std::string s(2 * n + 1, '\0');
    hex2asc(b, int(n), s.data());
    s.resize(2 * n);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 2;
    long handle = -1;
    for (int i = 2; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "open" && i + 3 < argc) {
            // ExtendPara is as large as the library may need and no larger,
            // so that a write beyond its bound shows under the sanitizer.
            const bool null = std::strcmp(argv[i + 3], "-") == 0;
            std::vector<char> ext(std::max(kExtendParaSize, std::strlen(argv[i + 3]) + 1), '\0');
            if (!null) std::memcpy(ext.data(), argv[i + 3], std::strlen(argv[i + 3]));
            handle = OpenPort(argv[i + 1], argv[i + 2], null ? nullptr : ext.data());
            std::fprintf(out, "open %ld %s\n", handle, null ? "-" : ext.data());
            i += 3;
        } else if (step == "send" && i + 1 < argc) {
            std::vector<unsigned char> b = FromHex(argv[++i]);
            std::fprintf(out, "send %ld\n", SendBuff(handle, b.data(), b.size()));
        } else if (step == "sendnull" && i + 1 < argc) {
            std::fprintf(out, "send %ld\n", SendBuff(handle, nullptr, std::strtoul(argv[++i], nullptr, 10)));
        } else if (step == "recv" && i + 2 < argc) {
            const size_t want = std::strtoul(argv[i + 1], nullptr, 10);
            const auto limit = std::chrono::milliseconds(std::atol(argv[i + 2]));
            i += 2;
            std::vector<unsigned char> got;
            std::vector<unsigned char> buffer(kPortBufferSize);
            long last = 0;
            const auto start = std::chrono::steady_clock::now();
            while (got.size() < want && std::chrono::steady_clock::now() - start < limit) {
                last = RecvBuff(handle, buffer.data());
                if (last > 0) got.insert(got.end(), buffer.begin(), buffer.begin() + last);
            }
            std::fprintf(out, "recv %zu %ld %s\n", got.size(), last, ToHex(got.data(), got.size()).c_str());
        } else if (step == "close") {
            std::fprintf(out, "close %ld\n", ClosePort(handle));
        } else {
            std::fprintf(out, "bad-step %s\n", step.c_str());
        }
        std::fflush(out);
    }
    std::fclose(out);
    return 0;
}
