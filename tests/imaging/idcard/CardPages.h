/* Rendered ID-card pages for the detection tests: the front (text lines
 * with their labels, the number line, a portrait) and the rear (emblem,
 * title, a row of large characters, two dated lines) of a China ID card,
 * laid out on the card's 85.6 x 54 mm face, at any size, gray or colour,
 * upright or turned. */
#ifndef VEXO_IDCARD_PAGES_H
#define VEXO_IDCARD_PAGES_H

#include <cstdint>
#include <vector>

namespace idtest {

enum class Face { Front, Rear, Blank, TextPage };

struct CardSpec {
    Face face = Face::Front;
    int width = 674, height = 425;  /* pixels of the whole card */
    bool colour = false;
    bool turned = false;
    int noise = 6;
    uint32_t seed = 1;
};

/* Rows packed: width (gray) or 3 x width (colour) bytes. */
std::vector<uint8_t> RenderCard(const CardSpec& spec);

}  // namespace idtest

#endif
