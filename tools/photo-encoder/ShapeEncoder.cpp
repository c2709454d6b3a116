/* Shape block encoder. */
#include "ShapeEncoder.h"

#include "QmEncoder.h"
#include "ShapeMask.h"

namespace welkor_enc {

namespace {

/* The symbol whose delta turns the previous direction into the next one. */
int DeltaSymbol(int previous, int next) {
    // Folds the turn into -4 to 3, the range looked up in kChainDelta: from 7 to 0 is +1, from 0
    // to 7 is -1, and a reversal is -4.
    const int turn = ((next - previous) % 8 + 8) % 8;
    const int wanted = turn > 4 ? turn - 8 : (turn == 4 ? -4 : turn);
    for (int s = 0; s < 8; ++s)
        if (welkor::kChainDelta[s] == wanted) return s;
    return 0;
}

}  // namespace

// The order and widths of the fields are the format. encode_bits writes just the low bits, so a
// shape must fit them: corner coordinates up to 511, 255 contours, 65535 codes per contour, start
// points up to 4095. One direction model serves all contours and keeps adapting from one to the
// next.
std::vector<uint8_t> EncodeShape(const Shape& shape) {
    QmEncoder coder;
    welkor::Adaptive_Model directions(8);
    coder.encode_bits(shape.corners ? 1 : 0, 1);
    if (!shape.corners) {
        for (uint8_t b : shape.background) coder.encode_bits(b, 8);
    } else {
        for (const auto& p : shape.points) {
            coder.encode_bits(static_cast<uint32_t>(p.x), 9);
            coder.encode_bits(static_cast<uint32_t>(p.y), 9);
            for (uint8_t b : p.rgb) coder.encode_bits(b, 8);
        }
    }
    coder.encode_bits(static_cast<uint32_t>(shape.contours.size()), 8);
    for (const Contour& c : shape.contours) {
        coder.encode_bits(static_cast<uint32_t>(c.codes.size()), 16);
        coder.encode_bits(static_cast<uint32_t>(c.x), 12);
        coder.encode_bits(static_cast<uint32_t>(c.y), 12);
        // The first direction is coded as it is, the later ones as turns. An empty contour still
        // writes this symbol, as 0.
        coder.encode_symbol(directions, c.codes.empty() ? 0 : c.codes[0]);
        for (size_t i = 1; i < c.codes.size(); ++i) coder.encode_symbol(directions, DeltaSymbol(c.codes[i - 1], c.codes[i]));
    }
    if (!shape.contours.empty()) coder.encode_bits(static_cast<uint32_t>(shape.flag), 1);
    // Written only behind a flag of 1, so the class flag's presence follows from bits already
    // coded.
    if (TwoClasses(shape)) coder.encode_bits(static_cast<uint32_t>(shape.class_flag), 1);
    return coder.Finish();
}

/* Each contour filled by the decoder's own routine, the union kept: a shape
 * may hold more contours than a decoder keeps. */
std::vector<uint8_t> ShapeMask(const Shape& shape, int width, int height) {
    std::vector<uint8_t> mask(static_cast<size_t>(width) * height, shape.contours.empty() ? 1 : 0);
    welkor::Buf2D<uint8_t> one(width, height);
    for (const Contour& c : shape.contours) {
        trace_buffer traces;
        welkor::init_trace_buf(&traces);
        traces.current->start_x = c.x;
        traces.current->start_y = c.y;
        traces.current->length = static_cast<int32_t>(c.codes.size());
        std::copy(c.codes.begin(), c.codes.end(), traces.current->codes);
        welkor::add_trace(&traces);
        welkor::FillContours(&traces, width, height, one.rows());
        welkor::term_trace_buf(&traces);
        // OR keeps a pixel set where contours overlap or nest.
        for (size_t i = 0; i < mask.size(); ++i) mask[i] |= one.data()[i];
    }
    return mask;
}

std::vector<uint8_t> ShapeLabels(const Shape& shape, int width, int height) {
    std::vector<uint8_t> labels = ShapeMask(shape, width, height);
    // A class flag of 0 also makes two classes, but the object then keeps label 1.
    if (TwoClasses(shape) && shape.class_flag == 1)
        for (uint8_t& l : labels) l = l ? 2 : 0;
    return labels;
}

}  // namespace welkor_enc
