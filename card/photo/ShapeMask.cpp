/* Shape block decoding and contour filling. */
#include "ShapeMask.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Stream.h"

// Turns an entropy-coded shape block into the mask of the padded picture area. DMask drives it:
// the bits become chain-coded contours kept as records in a trace buffer, the contours are filled
// into a byte mask, and the bytes are widened into the context's mask. Decoding tests each contour
// point against the picture size, and the filling relies on this, as it writes without bounds
// tests. On entry to DMask a nonzero mask_state means that a block is to be read; afterwards it
// tells which labels the mask holds.
WELKOR_NS_BEGIN

const int dx[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};
const int dy[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};

// Symbol 0 keeps the direction; the later ones turn alternately either way by growing amounts,
// ending with the reversal, -4.
const int kChainDelta[8] = {0, -1, 1, -2, 2, -3, 3, -4};

void init_trace_buf(trace_buffer* buffer) {
    buffer->capacity = kTraceBufferCapacity;
    buffer->count = 0;
    buffer->current = new trace_header();
}

void term_trace_buf(trace_buffer* buffer) {
    for (int i = 0; i < buffer->count; ++i) {
        delete buffer->records[i];
        buffer->records[i] = nullptr;
    }
    buffer->count = 0;
    delete buffer->current;
    buffer->current = nullptr;
}

// Storing a copy lets the decoder reuse current for the next contour; the buffer owns the copy
// until term_trace_buf deletes it.
void add_trace(trace_buffer* buffer) {
    if (buffer->count >= buffer->capacity) Fail();
    buffer->records[buffer->count++] = new trace_header(*buffer->current);
}

ContourBox BoundingBox(const trace_header& record) {
    int x = record.start_x, y = record.start_y;
    ContourBox b{x, x, y, y};
    for (int i = 0; i < record.length; ++i) {
        x += dx[record.codes[i] + 1];
        y += dy[record.codes[i] + 1];
        b.min_x = std::min(b.min_x, x);
        b.max_x = std::max(b.max_x, x);
        b.min_y = std::min(b.min_y, y);
        b.max_y = std::max(b.max_y, y);
    }
    return b;
}

namespace {

/* Where a contour crosses its rows: each crossing inverts its row from the
 * contour's leftmost column up to and including the crossing point. */
struct Crossing {
    int row, column;
};

/* Marks the contour's points in the mask and lists its crossings, by the
 * parity rule of the chain: a vertical step crosses at its end point, and
 * where the vertical direction reverses at its start point too. Returns the
 * contour's leftmost column. */
int TraceContour(const trace_header& record, uint8_t** mask, std::vector<Crossing>& crossings, uint8_t inside) {
    crossings.clear();
    // v holds the last vertical direction and starts as upward, so a first step down counts as a
    // reversal. The codes 0, 0, 2, 2, 4, 4, 6, 6 from (0, 0) walk a 3 x 3 square and give row 1
    // the crossings 2 and 0.
    int x = record.start_x, y = record.start_y, min_x = x, v = -1;
    mask[y][x] = inside;
    for (int i = 0; i < record.length; ++i) {
        const int sx = dx[record.codes[i] + 1], sy = dy[record.codes[i] + 1];
        const int nx = x + sx, ny = y + sy;
        if (sy != 0) {
            if (sy == -v) crossings.push_back({y, x});
            crossings.push_back({ny, nx});
            v = sy;
        }
        x = nx;
        y = ny;
        mask[y][x] = inside;
        min_x = std::min(min_x, x);
    }
    return min_x;
}

}  // namespace

void FillContours(trace_buffer* buffer, int width, int height, uint8_t** mask, uint8_t inside) {
    const uint8_t outside = buffer->count == 0 ? 1 : 0;
    for (int r = 0; r < height; ++r) std::fill(mask[r], mask[r] + width, outside);
    std::vector<Crossing> crossings, sorted;
    std::vector<int> row_start(height + 1);
    for (int i = 0; i < buffer->count; ++i) {
        const trace_header& record = *buffer->records[i];
        const int min_x = TraceContour(record, mask, crossings, inside);
        /* Crossings by row (a counting sort), then per row from right to
         * left: the columns an odd number of crossings cover are inside. */
        std::fill(row_start.begin(), row_start.end(), 0);
        for (const Crossing& k : crossings) ++row_start[k.row + 1];
        for (int r = 0; r < height; ++r) row_start[r + 1] += row_start[r];
        sorted.resize(crossings.size());
        // Placing a crossing advances its row's start, so afterwards row_start[r] is the end of
        // row r. With 2, 0 and 1 crossings in three rows, the starts 0, 2, 2 become the ends 2, 2,
        // 3.
        for (const Crossing& k : crossings) sorted[row_start[k.row]++] = k;
        int begin = 0;
        for (int r = 0; r < height; ++r) {
            const int end = row_start[r];
            auto first = sorted.begin() + begin, last = sorted.begin() + end;
            std::sort(first, last, [](const Crossing& a, const Crossing& b) { return a.column > b.column; });
            for (auto k = first; k < last; k += 2) {
                // Crossings 7 and 3 fill columns 4 to 7; column 3 itself was already marked by
                // TraceContour. A crossing left without a partner fills from min_x. Two equal
                // crossings give an empty range.
                const int right = k->column, left = k + 1 < last ? (k + 1)->column + 1 : min_x;
                std::fill(mask[r] + left, mask[r] + right + 1, inside);
            }
            begin = end;
        }
    }
}

CWorkField::CWorkField(int width, int height) : width_(width), height_(height) {
    init_trace_buf(&traces);
}

CWorkField::~CWorkField() { term_trace_buf(&traces); }

void CWorkField::Decoder(AritDecoder* decoder, int32_t& corner_flag) {
    // One model serves all contours of the block, so its adaptation carries over from each contour
    // to the next.
    Adaptive_Model directions(8);
    corner_flag = static_cast<int32_t>(decoder->decode_bits(1));
    if (corner_flag == 0) {
        for (auto& b : background) b = static_cast<uint8_t>(decoder->decode_bits(8));
    } else {
        for (auto& p : corners) {
            p.x = static_cast<int32_t>(decoder->decode_bits(9));
            p.y = static_cast<int32_t>(decoder->decode_bits(9));
            for (auto& b : p.rgb) b = static_cast<uint8_t>(decoder->decode_bits(8));
            if (p.x >= width_ || p.y >= height_) Fail();
        }
    }
    const int count = static_cast<int>(decoder->decode_bits(8));
    if (count > Build::contourLimit) Fail();
    trace_header& record = *traces.current;
    for (int k = 0; k < count; ++k) {
        record.length = static_cast<int32_t>(decoder->decode_bits(16));
        record.start_x = static_cast<int32_t>(decoder->decode_bits(12));
        record.start_y = static_cast<int32_t>(decoder->decode_bits(12));
        // The length has 16 bits and must be checked before the loop below stores that many codes.
        if (record.length > record.capacity) Fail();
        int x = record.start_x, y = record.start_y;
        if (x >= width_ || y >= height_) Fail();
        // The first symbol is an absolute direction, not a delta, and is consumed even when the
        // length is 0.
        int direction = decoder->decode_symbol(&directions);
        for (int i = 0; i < record.length; ++i) {
            // Adding 8 keeps the sum from going negative before the wrap to 0..7: direction 0 with
            // symbol 1 gives 0 - 1 + 8 = 7, and direction 7 with symbol 2 gives 16, which wraps to
            // 0.
            if (i > 0) direction = (direction + kChainDelta[decoder->decode_symbol(&directions)] + 8) & 7;
            record.codes[i] = static_cast<uint8_t>(direction);
            x += dx[direction + 1];
            y += dy[direction + 1];
            // The start needs only upper limits, but a step can also lead below zero, so all four
            // sides are tested here.
            if (x < 0 || y < 0 || x >= width_ || y >= height_) Fail();
        }
        add_trace(&traces);
    }
    mask_state = count >= 1 ? 1 : 0;
    // Without contours the stream holds no class bit, and there is no first record to keep it in.
    if (count == 0) return;
    /* The class bit: with a second class, 1 says that a class flag follows,
     * which tells whether the object is of the second class. */
    traces.records[0]->flag = static_cast<int32_t>(decoder->decode_bits(1));
    if (Build::secondClass && traces.records[0]->flag == 1) {
        mask_state = 2;
        traces.records[0]->flag = static_cast<int32_t>(decoder->decode_bits(1));
    }
}

void CWorkField::Output(uint8_t** mask) {
    // The flag alone is not enough: unless mask_state is 2, it still holds the class bit rather
    // than the class flag.
    const bool second = mask_state == 2 && traces.count > 0 && traces.records[0]->flag != 0;
    FillContours(&traces, width_, height_, mask, second ? kSecondClass : 1);
}

void DFaceMask(AritDecoder* decoder, uint8_t** mask, int32_t& corner_flag, color_point* corners,
               uint8_t* background, int width, int height, int /*depth*/, int32_t& mask_state) {
    CWorkField work(width, height);
    work.Decoder(decoder, corner_flag);
    work.Output(mask);
    // Only the background description that was decoded is copied out; the caller's other one keeps
    // its values.
    if (corner_flag == 1)
        std::copy(work.corners, work.corners + 4, corners);
    else
        std::memcpy(background, work.background, 3);
    mask_state = work.mask_state;
}

namespace {

void Widen(const uint8_t* from, Element* to, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; sizeof(Element) == 4 && i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        // Interleaving with zero bytes, then zero words, extends each byte to 32 bits without
        // sign.
        const __m128i halves[2] = {_mm_unpacklo_epi8(bytes, zero), _mm_unpackhi_epi8(bytes, zero)};
        auto* out = reinterpret_cast<__m128i*>(to + i);
        for (int k = 0; k < 2; ++k) {
            _mm_storeu_si128(out + 2 * k, _mm_unpacklo_epi16(halves[k], zero));
            _mm_storeu_si128(out + 2 * k + 1, _mm_unpackhi_epi16(halves[k], zero));
        }
    }
#endif
    // Finishes the last count % 16 values, or does all of them when the vector loop does not
    // apply.
    for (; i < count; ++i) to[i] = from[i];
}

}  // namespace

void DMask(common_struct* ctx) {
    const int width = ctx->width, height = ctx->height;
    Buf2D<uint8_t>& mask = ctx->picture_mask;
    mask.MallocBuf(width, height);
    if (ctx->mask_state != 0) {
        int32_t length = 0;
        Write_buf_stream(ctx, ctx->block_area.data(), length, ctx->BlockAreaSize());
        AritDecoder decoder(ctx->block_area.data(), &length);
        DFaceMask(&decoder, mask.rows(), ctx->corner_flag, ctx->corners, ctx->background, width, height, 24,
                  ctx->mask_state);
    }
    // Reached without a block, or with a block that held no contour: the whole picture then counts
    // as inside.
    if (ctx->mask_state == 0) {
        mask.Fill(1);
        ctx->corner_flag = 0;
    }
    // Runs before the picture mask is reduced to 0 and 1 below, so that the context's mask keeps
    // label 2. Padding to the right of and below the picture becomes 0.
    for (int r = 0; r < ctx->padded_height; ++r) {
        Element* row = ctx->mask[r];
        const int inside = r < height ? width : 0;
        if (inside > 0) Widen(mask[r], row, inside);
        std::fill(row + inside, row + ctx->padded_width, 0);
    }
    /* The picture mask tells inside from outside only. */
    if (ctx->mask_state == 2)
        for (uint8_t* p = mask.data(); p < mask.data() + static_cast<size_t>(width) * height; ++p) *p = *p != 0;
}

WELKOR_NS_END
