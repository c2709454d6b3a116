/* Stream routines of the decoder context and the set-up of one decode. */
#include "Context.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "ColourWriter.h"
#include "Stream.h"

// Lends one colour plane at a time to the context, reads integers and byte runs from the stream,
// and sets up a decode from the stream head. Every read here goes through Read, which calls the
// context's callback and keeps the byte count, so the callback must be set before ProcInit runs. A
// plane must be activated before a stage uses the context's working pointers, and deactivated
// before the next one.
WELKOR_NS_BEGIN

void Active_Color(common_struct* ctx, int plane) {
    color_struct& p = *ctx->planes[plane];
    ctx->coefficients = p.coefficients.rows();
    ctx->code_map = p.code_map.rows();
    ctx->significance = p.significance.rows();
    ctx->exponent = p.exponent;
    for (int i = 0; i < kModelCount; ++i) ctx->models[i] = p.models[i].get();
    ctx->list = p.list.get();
}

void DeActive_Color(common_struct* ctx, int plane) {
    // The exponent was copied by value, unlike the pointers, so a change made while the plane was
    // active is lost without this.
    ctx->planes[plane]->exponent = ctx->exponent;
    ctx->coefficients = nullptr;
    ctx->code_map = nullptr;
    ctx->significance = nullptr;
    for (auto& m : ctx->models) m = nullptr;
    ctx->list = nullptr;
}

int Read(common_struct* ctx, void* destination, int size, int count) {
    ctx->read(destination, size, count);
    ctx->byte_counter += size * count;
    return size * count;
}

uint8_t ReadByte(common_struct* ctx) {
    uint8_t b = 0;
    Read(ctx, &b, 1, 1);
    return b;
}

int32_t ReadInt32(common_struct* ctx) {
    uint8_t b[4];
    Read(ctx, b, 4, 1);
    // Least significant byte first: 2C 01 00 00 gives 300. The shifts are unsigned so that a high
    // last byte does not overflow an int.
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

void Write_buf_stream(common_struct* ctx, uint8_t* destination, int32_t count) {
    // The bytes pass through buf, so this limit holds whatever the destination's capacity. A count
    // of 0 is accepted.
    if (count < 0 || count > kStagingSize) Fail();
    Read(ctx, buf, count, 1);
    std::memcpy(destination, buf, static_cast<size_t>(count));
}

void Write_buf_stream(common_struct* ctx, uint8_t* destination, int32_t& length, int32_t capacity) {
    length = ReadInt32(ctx);
    if (length < 1 || length > capacity) Fail();
    Write_buf_stream(ctx, destination, length);
}

namespace {

// Rounds side up to a multiple of 2^levels: 102 at 3 levels gives (102 + 7) >> 3 = 13, then 104.
int Padded(int side, int levels) { return ((side + (1 << levels) - 1) >> levels) << levels; }

/* Allocates each plane's record and its buffers over the padded picture. */
void Init_Color(common_struct* ctx) {
    const int w = ctx->padded_width, h = ctx->padded_height;
    for (int p = 0; p < ctx->PlaneCount(); ++p) {
        ctx->planes[p] = std::make_unique<color_struct>();
        color_struct& plane = *ctx->planes[p];
        plane.coefficients.MallocBuf(w, h);
        /* Cleared when the plane's decoding starts. */
        plane.significance.Reshape(w, h);
        /* Written whole from the synthesised plane. */
        plane.samples.Reshape(w, h);
        plane.exponent = 0;
    }
}

}  // namespace

void ProcInit(common_struct* ctx) {
    ctx->byte_counter = 0;  // Init_IO
    uint8_t head[4];
    Read(ctx, head, 2, 1);  /* "W", "L" */
    Read(ctx, head, 4, 1);
    ctx->width = head[0] | head[1] << 8;
    ctx->height = head[2] | head[3] << 8;
    // Colour type in the top two bits, mask state in the next two, levels in the low four: 0xE4
    // gives 3, 2 and 4.
    const uint8_t format = ReadByte(ctx);
    ctx->colour_type = format >> 6;
    ctx->mask_state = (format >> 4) & 3;
    ctx->levels = format & 15;
    ctx->bit_depth = 8;
    ctx->exponent = 0;
    if (ctx->colour_type != 1 && ctx->colour_type != 3) Fail();
    if (ctx->width < 1 || ctx->height < 1 || ctx->levels > kMaxLevels) Fail();
    ctx->padded_width = Padded(ctx->width, ctx->levels);
    ctx->padded_height = Padded(ctx->height, ctx->levels);
    // Checked before any buffer is sized; larger sides would also break the 16-bit row x 256 +
    // column positions.
    if (ctx->padded_width > kMaxPaddedSide || ctx->padded_height > kMaxPaddedSide) Fail();

    /* Holds one block at a time, which the decoder reads only as far as
     * it was filled. */
    ctx->block_area.Reshape(ctx->BlockAreaSize(), 1);  // Init_buf_stream
    Init_Color(ctx);
    ctx->mask.Reshape(ctx->padded_width, ctx->padded_height);  // Init_Wavelet, filled whole by the shape stage
    ctx->decomposed_mask.MallocBuf(ctx->padded_width, ctx->padded_height);
    ctx->writer = ctx->colour_type == 3 ? Write_Color_Raw : Write_Gray_Raw;  // Init_Write_Raw
}

WELKOR_NS_END
