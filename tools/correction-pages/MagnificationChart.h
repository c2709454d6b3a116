/* Grid charts for the magnification measurement: dark lines on white paper
 * (255) at a 24 mm pitch, scanned with a known scale error in each
 * direction, and a line finder that measures where a page's lines lie. */
#ifndef VEXO_MAGNIFICATION_CHART_H
#define VEXO_MAGNIFICATION_CHART_H

#include <cstdint>
#include <vector>

namespace corrpages {

struct ChartSpec {
    int dpi = 150;
    int width = 1200;
    int height = 1500;
    int firstX = 115;      /* column of the first vertical line */
    int firstY = 135;      /* row of the first horizontal line */
    double scaleX = 1.0;   /* the scan's line pitch over the true pitch */
    double scaleY = 1.0;
    int lineWidth = 2;
    uint8_t lineValue = 40;
    int channels = 1;      /* 1 gray, 3 colour (every channel alike) */
};

/* The chart page, width x height x channels bytes in packed rows. */
std::vector<uint8_t> RenderChart(const ChartSpec& spec);

/* The columns (alongRow) or rows where dark runs (below 128) begin, read
 * along row or column `at` of a gray page. */
std::vector<int> ChartLineStarts(const uint8_t* page, int width, int height, bool alongRow, int at);

}  // namespace corrpages

#endif
