/* Shape mask decoding: the chain-coded contours of the coded region and the
 * background description, from the shape block of the stream. */
#ifndef WELKOR_SHAPE_MASK_H
#define WELKOR_SHAPE_MASK_H

#include <cstdint>

#include "Buffers.h"
#include "Context.h"
#include "TraceTypes.h"

WELKOR_NS_BEGIN

/* Direction steps: entry d + 1 is the step of direction d (0 = +x, 2 = +y,
 * rows growing downward); entry 0 is the null step. */
extern const int dx[9];
extern const int dy[9];
/* Direction deltas of the relative chain code, for symbols 0 to 7. */
extern const int kChainDelta[8];
/* The label of the object's second class (the first is 1). */
constexpr int kSecondClass = 2;

/* The decoder's state for one shape block. */
class CWorkField {
public:
    CWorkField(int width, int height);
    ~CWorkField();
    CWorkField(const CWorkField&) = delete;
    CWorkField& operator=(const CWorkField&) = delete;
    void Decoder(AritDecoder* decoder, int32_t& corner_flag);
    /* Fills the contours and writes the byte mask: 1 inside (kSecondClass
     * when the object is of the second class), 0 outside. */
    void Output(uint8_t** mask);

    /* 0 no contour; 1 one object class; 2 two classes (builds with a second
     * class only). */
    int32_t mask_state = 0;
    uint8_t background[3] = {};
    color_point corners[4];
    trace_buffer traces;

private:
    int width_, height_;
};

void init_trace_buf(trace_buffer* buffer);
void term_trace_buf(trace_buffer* buffer);
/* Appends a copy of the buffer's current record; fails beyond its capacity. */
void add_trace(trace_buffer* buffer);

struct ContourBox {
    int min_x, max_x, min_y, max_y;
};
/* The box of the start point and every point the contour's walk reaches. */
ContourBox BoundingBox(const trace_header& record);

/* Fills every contour of the buffer into a width x height byte mask:
 * inside (1, or the given label), 0 outside, 1 everywhere when the buffer
 * holds none. */
void FillContours(trace_buffer* buffer, int width, int height, uint8_t** mask, uint8_t inside = 1);

void DFaceMask(AritDecoder* decoder, uint8_t** mask, int32_t& corner_flag, color_point* corners,
               uint8_t* background, int width, int height, int depth, int32_t& mask_state);
void DMask(common_struct* ctx);

WELKOR_NS_END

#endif
