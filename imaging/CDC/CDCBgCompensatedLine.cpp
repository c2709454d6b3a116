/* The correction line of a background strip: what each column of the side
 * zones and of the middle zone lacks of a target level. */
#include <algorithm>

#include "CDCCommon.h"
#include "CDCGetBackground.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCGetBackground.c";
/* Columns of a side zone that ramp down towards the gap before the middle. */
constexpr int kRamp = 63;

struct Zones {
    int leftEnd, rightBegin, middleBegin, middleEnd;
};

/* The middle zone is empty when its end lies before its begin; its bounds
 * still decide the ramps, so side zones that meet and split the line between
 * them both ramp down towards the centre. */
Zones ZonesOf(int width, int resX) {
    const int side = CdcRound(0.7 * resX);
    const int middle = CdcRound(0.5 * resX);
    const int begin = std::max(width / 2 - middle / 2, side);
    const int end = std::min(width - side, width / 2 - middle / 2 + middle);
    if (side >= width - side) return {width / 2, width / 2, begin, end};
    return {side, width - side, begin, end};
}

}  // namespace

int cdcGetBgCompensatedLine(int* line, int width, const uint8_t* first, int depth, int channels, int sequence,
                            int count, int stride, int resX, int resY, int target) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    int pos[4] = {0, 1, 2, 3};
    int result = cdcLinePairMode(depth, channels, sequence, pos);
    if (result == kCdcOk &&
        (!line || width < 1 || !first || count < 1 || long(channels) * width > stride || resX < 50 || resY < 50)) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        result = kCdcWrongParams;
    }
    if (result != kCdcOk) {
        IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", result);
        return result;
    }
    const Zones z = ZonesOf(width, resX);
    auto inZone = [&](int x) {
        return x < z.leftEnd || x >= z.rightBegin || (x >= z.middleBegin && x < z.middleEnd);
    };
    int64_t* sum = static_cast<int64_t*>(cdcBackgroundWorkBlock(__func__, uint64_t(width) * sizeof(int64_t)));
    if (!sum) {
        IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", kCdcNoMemory);
        return kCdcNoMemory;
    }
    std::fill(sum, sum + width, 0);
    for (int y = 0; y < count; ++y) {
        const uint8_t* row = first + size_t(y) * stride;
        for (int x = 0; x < width; ++x)
            if (inZone(x)) sum[size_t(x)] += cdcPixelY(row + size_t(x) * channels, channels, pos);
    }
    for (int x = 0; x < width; ++x)
        line[x] = inZone(x) ? target - int(std::min<int64_t>(std::max<int64_t>((sum[x] + count / 2) / count, 0), 255))
                            : 0;
    IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pnLineMem=%p\n", static_cast<void*>(sum));
    FreeMemoryInternal(sum);
    /* k/64 of the value, k = 1 at the column next to the gap */
    if (z.leftEnd < z.middleBegin)
        for (int k = 1; k <= kRamp && z.leftEnd - k >= 0; ++k) line[z.leftEnd - k] = (k * line[z.leftEnd - k]) >> 6;
    if (z.middleEnd < z.rightBegin)
        for (int k = 1; k <= kRamp && z.rightBegin + k - 1 < width; ++k)
            line[z.rightBegin + k - 1] = (k * line[z.rightBegin + k - 1]) >> 6;
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", result);
    return result;
}

}  // namespace imva
