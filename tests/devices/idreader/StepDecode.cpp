#include "StepDecode.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace device_test {

bool RunSteps(WltStreamRecord& out) {
    WltDecoderContext context{};
    WltInitDecoderContext(&context);
    WltInitStreamRecord(&out, nullptr, 0);
    if (CreateStoreStruct(&context)) UnZipPhotoData(&context);
    if (context.output) context.output(&context, &out);
    freeMD4H1(&context);
    freeMD4H2(&context);
    ::operator delete(context.stream);
    return context.failed != 0;
}

bool LoadRecord(const unsigned char* record) {
    unsigned char prepared[1024] = {};
    sss(record, prepared);
    if (std::memcmp(prepared, "WLf", 3) != 0 || prepared[6] != '2') return false;
    WltInitConstTables();
    UndisturbWltFileData(WltData, prepared);
    return true;
}

std::vector<uint8_t> StepPicture(const unsigned char* record) {
    std::vector<uint8_t> rgb;
    if (!LoadRecord(record)) return rgb;
    WltStreamRecord out{};
    if (!RunSteps(out) && out.buffer) rgb.assign(out.buffer, out.buffer + out.size);
    std::free(out.buffer);
    return rgb;
}

}  // namespace device_test
