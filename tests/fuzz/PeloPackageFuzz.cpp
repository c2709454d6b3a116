/* Feeds arbitrary bytes to the fingerprint library's serial package reader,
 * as GetPackageCom runs it, then checks and reads the package it delivers.
 * Byte 0: the time-out in ticks; byte 1 is skipped (the seed corpus keeps
 * that layout); then the bytes of the line. A byte 0xFE followed by n stands
 * for n ticks of silence; after the last byte the line stays silent (one
 * tick a read attempt) until the reader gives up. */
#include <cstddef>
#include <cstdint>
#include <vector>

#include "WmkPackage.h"

namespace {

struct Line {
    const uint8_t* data;
    size_t size, at = 0;
    uint32_t clock = 0;

    static int Get(void* self, unsigned char* b) {
        Line& l = *static_cast<Line*>(self);
        if (l.at + 1 < l.size && l.data[l.at] == 0xFE) {
            l.clock += l.data[l.at + 1];
            l.at += 2;
            return 0;
        }
        if (l.at >= l.size) {
            ++l.clock;
            return 0;
        }
        *b = l.data[l.at++];
        return 1;
    }
    static uint32_t Ticks(void* self) { return static_cast<Line*>(self)->clock; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int timeout = data[0];
    Line line{data + 2, size - 2};
    const ByteSource source = {Line::Get, Line::Ticks, &line};
    std::vector<unsigned char> out(MAX_PACKAGE_SIZE);
    if (GetPackageFrom(source, out.data(), timeout)) {
        /* What a caller reads of a delivered package stays inside it. */
        const int length = GetPackageLength(out.data());
        if (length < 5 || length > MAX_PACKAGE_SIZE) __builtin_trap();
        volatile int sum = VerifyResponsePackage(RESPONSE, out.data());
        for (int i = 0; i < length - 2; ++i) sum += out[size_t(i)];
        (void)sum;
    }
    return 0;
}
