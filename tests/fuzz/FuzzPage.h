/* Small pages for the whole-page fuzz targets. One input in kWholeShare,
 * those whose bytes add up to a multiple of it, keeps the page sides its
 * header states; every other input folds each side to at most kSmallSide
 * pixels. Nearly every mutation moves the sum, so nearly all mutants of
 * even a whole-page seed run as tiny pages, many times more of them an
 * hour, while the paths that depend on a page's size keep a share of the
 * runs (whole pages still take most of the time). A seed that must run
 * whole gets its sum made a multiple of kWholeShare. */
#ifndef VEXO_FUZZ_FUZZPAGE_H
#define VEXO_FUZZ_FUZZPAGE_H

#include <cstddef>
#include <cstdint>

namespace fuzz_page {

constexpr uint32_t kSmallSide = 32;
constexpr uint32_t kWholeShare = 32;

class Fold {
public:
    Fold(const uint8_t* data, size_t size) {
        uint32_t sum = 0;
        for (size_t i = 0; i < size; ++i) sum += data[i];
        whole_ = sum % kWholeShare == 0;
    }
    /* A side of 1 or more as the header states it, folded unless whole. */
    uint32_t operator()(uint32_t side) const { return whole_ ? side : 1 + (side - 1) % kSmallSide; }

private:
    bool whole_;
};

}  // namespace fuzz_page

#endif
