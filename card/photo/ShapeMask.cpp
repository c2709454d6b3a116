/* Shape block decoding and contour filling. */
#include "ShapeMask.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Stream.h"
#include "Welkor.h"

const int dx[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};
const int dy[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};

CImageData::CImageData(int width, int height, int bits) : width_(width), height_(height), bits_(bits) {
    pixels_.MallocBuf(width * bits / 8, height);
    pixels_.Fill(255);
}

CImageData::CImageData(const CImageData& size_of) : CImageData(size_of.width_, size_of.height_, size_of.bits_) {}

int CImageData::SetDefaultValue(uint8_t value) {
    pixels_.Fill(value);
    return 1;
}

namespace welkor {

const int kChainDelta[8] = {0, -1, 1, -2, 2, -3, 3, -4};

void init_trace_buf(trace_buffer* buffer) {
    buffer->capacity = kTraceBufferCapacity;
    buffer->count = 0;
    buffer->current = new trace_header();
}

void term_trace_buf(trace_buffer* buffer) {
    empty_trace(buffer);
    delete buffer->current;
    buffer->current = nullptr;
}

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

void trace_info(trace_header* record, uint8_t value) {
    const ContourBox box = BoundingBox(*record);
    record->min_x = box.min_x;
    record->max_x = box.max_x;
    record->min_y = box.min_y;
    record->max_y = box.max_y;
    int x, y;
    auto* local = new CImageData(record->max_x - record->min_x + 1, record->max_y - record->min_y + 1);
    local->SetDefaultValue(0);
    record->local_image = local;
    uint8_t** rows = local->rows();
    auto invert = [&](int row, int last_column) {
        for (int c = 0; c <= last_column; ++c) rows[row][c] ^= value;
    };
    /* Parity fill: each crossing of a row by the contour inverts that row to
     * the left of the crossing point. */
    x = record->start_x - record->min_x;
    y = record->start_y - record->min_y;
    int v = -1;
    for (int i = 0; i < record->length; ++i) {
        const int sx = dx[record->codes[i] + 1], sy = dy[record->codes[i] + 1];
        const int nx = x + sx, ny = y + sy;
        if (sy != 0 && sy == -v) {
            invert(y, x);
            invert(ny, nx);
        } else if (sy != 0 && sy == v) {
            invert(ny, nx);
        }
        if (sy != 0) v = sy;
        x = nx;
        y = ny;
    }
    x = record->start_x - record->min_x;
    y = record->start_y - record->min_y;
    rows[y][x] = value;
    for (int i = 0; i < record->length; ++i) {
        x += dx[record->codes[i] + 1];
        y += dy[record->codes[i] + 1];
        rows[y][x] = value;
    }
    int area = 0;
    for (int r = 0; r < local->height(); ++r)
        area += static_cast<int>(std::count(rows[r], rows[r] + local->width(), value));
    record->area = area;
}

void end_trace_info(trace_header* record) {
    delete record->local_image;
    record->local_image = nullptr;
}

void fill(CImageData* image, trace_header* record) {
    trace_info(record, 255);
    uint8_t** local = record->local_image->rows();
    uint8_t** target = image->rows();
    for (int r = 0; r < record->local_image->height(); ++r)
        for (int c = 0; c < record->local_image->width(); ++c)
            if (local[r][c] == 255) target[record->min_y + r][record->min_x + c] = 255;
    end_trace_info(record);
}

void FillContours(trace_buffer* buffer, int width, int height, uint8_t** mask) {
    CImageData accumulator(width, height);
    accumulator.SetDefaultValue(0);
    for (int i = 0; i < buffer->count; ++i) fill(&accumulator, buffer->records[i]);
    uint8_t** acc = accumulator.rows();
    const bool none = buffer->count == 0;
    for (int r = 0; r < height; ++r) {
        const uint8_t* from = acc[r];
        uint8_t* to = mask[r];
        for (int c = 0; c < width; ++c) to[c] = none || from[c] != 0 ? 1 : 0;
    }
}

CWorkField::CWorkField(int width, int height) : width_(width), height_(height) {
    init_trace_buf(&traces);
}

CWorkField::~CWorkField() { term_trace_buf(&traces); }

void CWorkField::Decoder(AritDecoder* decoder, int32_t& corner_flag) {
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
    if (count > kTraceBufferCapacity) Fail();
    trace_header& record = *traces.current;
    for (int k = 0; k < count; ++k) {
        record.length = static_cast<int32_t>(decoder->decode_bits(16));
        record.start_x = static_cast<int32_t>(decoder->decode_bits(12));
        record.start_y = static_cast<int32_t>(decoder->decode_bits(12));
        if (record.length > record.capacity) Fail();
        int x = record.start_x, y = record.start_y;
        if (x >= width_ || y >= height_) Fail();
        int direction = decoder->decode_symbol(&directions);
        for (int i = 0; i < record.length; ++i) {
            if (i > 0) direction = (direction + kChainDelta[decoder->decode_symbol(&directions)] + 8) & 7;
            record.codes[i] = static_cast<uint8_t>(direction);
            x += dx[direction + 1];
            y += dy[direction + 1];
            if (x < 0 || y < 0 || x >= width_ || y >= height_) Fail();
        }
        add_trace(&traces);
    }
    if (count >= 1) traces.records[0]->flag = static_cast<int32_t>(decoder->decode_bits(1));
    mask_state = count >= 1 ? 1 : 0;
}

void CWorkField::Output(uint8_t** mask) { FillContours(&traces, width_, height_, mask); }

void DFaceMask(AritDecoder* decoder, uint8_t** mask, int32_t& corner_flag, color_point* corners,
               uint8_t* background, int width, int height, int /*depth*/, int32_t& mask_state) {
    CWorkField work(width, height);
    work.Decoder(decoder, corner_flag);
    work.Output(mask);
    if (corner_flag == 1)
        std::copy(work.corners, work.corners + 4, corners);
    else
        std::memcpy(background, work.background, 3);
    mask_state = work.mask_state;
}

void DMask(common_struct* ctx) {
    CImageData mask(ctx->width, ctx->height);
    if (ctx->mask_state != 0) {
        int32_t length = 0;
        Write_buf_stream(ctx, ctx->block_area.data(), length, ctx->BlockAreaSize());
        AritDecoder decoder(ctx->block_area.data(), &length);
        DFaceMask(&decoder, mask.rows(), ctx->corner_flag, ctx->corners, ctx->background, ctx->width,
                  ctx->height, 24, ctx->mask_state);
    }
    uint8_t** m = mask.rows();
    if (ctx->mask_state == 0) {
        mask.SetDefaultValue(1);
        ctx->corner_flag = 0;
    }
    const int width = ctx->width, height = ctx->height;
    for (int r = 0; r < ctx->padded_height; ++r) {
        int32_t* row = ctx->mask[r];
        std::fill(row, row + ctx->padded_width, 0);
        if (r < height) std::copy(m[r], m[r] + width, row);
    }
}

}  // namespace welkor
