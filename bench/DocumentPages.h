/* The pages the paired benchmarks run on, A4 at 300 dpi (2480 x 3508), made
 * once by the generators under tools/: a rendered scan of a text page, a
 * photograph (a document camera's of a page on a desk), a near-blank page
 * with a few lines of marks, and uniform noise, which is no document and
 * is timed only beside the others. */
#ifndef VEXO_BENCH_DOCUMENTPAGES_H
#define VEXO_BENCH_DOCUMENTPAGES_H

#include <cstdint>
#include <vector>

namespace benchpages {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

enum class Kind { Scan, Photo, Marks, Noise };
constexpr Kind kKinds[] = {Kind::Scan, Kind::Photo, Kind::Marks, Kind::Noise};

/* The name a benchmark carries for the page: "scan", "photo", "marks", "noise". */
const char* Name(Kind kind);

/* The page, 3 bytes a pixel (R, G, B) or 1 (gray), rows packed. */
const std::vector<uint8_t>& Page(Kind kind, int channels);

}  // namespace benchpages

#endif
