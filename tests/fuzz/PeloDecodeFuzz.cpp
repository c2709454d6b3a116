/* Unwraps arbitrary bytes as a serial package (DeCode) and as a USB or
 * mass-storage transfer (DeCodeUSB). The input lies in a buffer of exactly
 * its size, so that a read past it shows. */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "WmkPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::unique_ptr<unsigned char[]> wire(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(wire.get(), data, size);
    std::vector<unsigned char> out(MAX_PACKAGE_SIZE);
    int n = -1;
    if (DeCode(wire.get(), int(size), out.data(), &n)) {
        if (n < 3 || n > MAX_PACKAGE_SIZE - 8 || GetPackageLength(out.data()) != n + 2) __builtin_trap();
    } else if (n != 0) {
        __builtin_trap();
    }
    if (DeCodeUSB(wire.get(), int(size), out.data(), &n)) {
        if (n < 3 || GetPackageLength(out.data()) != n + 2 || size_t(n) + 8 > size) __builtin_trap();
    }
    return 0;
}
