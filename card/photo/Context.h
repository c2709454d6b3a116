/* The decoder context of one decode, its plane records and the stream
 * routines every stage reads through. */
#ifndef WELKOR_CONTEXT_H
#define WELKOR_CONTEXT_H

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "Buffers.h"
#include "QmCoder.h"
#include "Significance.h"
#include "SynthesisPlan.h"

WELKOR_NS_BEGIN

constexpr int kModelCount = 6;
/* What a dominant pass does with a coefficient. */
enum : uint8_t { kNotCoded = 0, kCodedInside = 1, kCodedOutside = 2 };
/* Indices of the coefficient models in a plane record. */
enum ModelIndex { kLowBandModel = 0, kCoarseModel, kFineModel, kRefinementModel, kSpareModel, kOutsideModel };
/* The largest padded plane side the decoder accepts; rows and columns fit
 * a byte. */
constexpr int kMaxPaddedSide = 256;
/* The largest top bit-plane exponent: 2^(E + 1) must fit an int32. */
constexpr int kMaxExponent = 29;
constexpr int kMaxPlanes = 3;
constexpr int kMaxLevels = 8;

struct common_struct;

using ReadCallback = int (*)(void* destination, int size, int count);
using WriteCallback = int (*)(const void* source, int size, int count);
using PictureWriter = void (*)(common_struct* ctx);

/* One colour plane: coefficients, maps, samples, models and list. */
struct color_struct {
    Buf2D<Element> coefficients;
    Buf2D<uint8_t> code_map;
    Buf2D<uint8_t> significance;
    Buf2D<uint8_t> samples;
    int32_t exponent = 0;
    std::unique_ptr<Adaptive_Model> models[kModelCount];
    std::unique_ptr<link_struct> list;
};

struct color_point {
    int32_t x = 0;
    int32_t y = 0;
    uint8_t rgb[3] = {};
    uint8_t spare = 0;
};

/* Byte budget of one plane: ends once the decoder has read past it. */
class CControl {
public:
    void SetMaxLength(int32_t budget) {
        budget_ = budget;
        if (budget > 0) armed_ = true;
    }
    /* The read position beyond which the stream has ended. */
    int32_t EndPosition() const { return armed_ ? budget_ : INT32_MAX; }
    bool bEndStream(const AritDecoder* decoder) {
        if (armed_ && budget_ < decoder->ReadPosition()) ended_ = true;
        return ended_;
    }

private:
    int32_t budget_ = 0;
    bool armed_ = false;
    bool ended_ = false;
};

struct common_struct {
    Buf2D<uint8_t> block_area;  /* W x H x 3 bytes */
    ReadCallback read = nullptr;
    WriteCallback write = nullptr;
    Element** coefficients = nullptr;
    /* Over the padded picture: the label of each sample (0 outside, 1 the
     * object, 2 its second class), and the labels carried into the wavelet
     * domain, where the coefficient passes look them up. */
    Buf2D<Element> mask;
    Buf2D<Element> decomposed_labels;
    /* The decomposition of the 0/1 mask (the labels with 2 taken as 1), which
     * the inverse transform follows; the labels' own when they hold no 2. */
    Buf2D<Element> decomposed_mask;
    SynthesisPlan synthesis;  /* of the decomposed mask */
    uint8_t** code_map = nullptr;
    uint8_t** significance = nullptr;
    int32_t width = 0, height = 0;
    int32_t colour_type = 0;  /* number of planes */
    int32_t bit_depth = 8;
    int32_t padded_width = 0, padded_height = 0;
    int32_t exponent = 0;
    int32_t levels = 0;
    Adaptive_Model* models[kModelCount] = {};
    AritDecoder* decoder = nullptr;
    CControl* limit = nullptr;
    link_struct* list = nullptr;
    int32_t byte_counter = 0;
    std::unique_ptr<color_struct> planes[kMaxPlanes];
    PictureWriter writer = nullptr;
    int32_t mask_state = 0;
    int32_t corner_flag = 0;
    uint8_t background[3] = {};
    color_point corners[4];
    int32_t object_index = 1;
    /* Per coefficient: 1 when a descendant at a finer level lies in the object. */
    Buf2D<uint8_t> valid_descend;
    /* Per coefficient: whether it descends from a pruning code in the current
     * bit-plane, recorded when the dominant pass reaches it. */
    Buf2D<uint8_t> below_ztr;
    /* Per coefficient: whether a dominant pass codes it (kCodedInside,
     * kCodedOutside) or steps over it: outside the object and without
     * object descendants, it never carries a decision. */
    Buf2D<uint8_t> coded;
    /* The coded coefficients of the low band, row by row, and of the bands
     * of level L in their pass order, as row x 256 + column. */
    std::vector<uint16_t> low_band_scan;
    std::vector<uint16_t> top_band_scan[4];
    /* Per band, in this bit-plane: the coefficients visited whose code does
     * not prune their descendants, in visiting order, as row x 256 + column. */
    std::vector<uint16_t> passing[kMaxLevels + 1][4];
    /* The shape mask over the picture, width x height: 1 inside the object,
     * 0 outside (the colour writer reads it in place of the padded mask). */
    Buf2D<uint8_t> picture_mask;

    int PlaneCount() const { return colour_type == 3 ? 3 : 1; }
    /* The wavelet-domain labels the coefficient passes compare with the
     * object index. */
    const Buf2D<Element>& Labels() const { return decomposed_labels.width() ? decomposed_labels : decomposed_mask; }
    int BlockAreaSize() const { return width * height * 3; }
};

void Active_Color(common_struct* ctx, int plane);
void DeActive_Color(common_struct* ctx, int plane);

int Read(common_struct* ctx, void* destination, int size, int count);
uint8_t ReadByte(common_struct* ctx);
int32_t ReadInt32(common_struct* ctx);
/* Reads a 32-bit length into length, then that many bytes into destination
 * (which holds capacity bytes); fails when the length is out of 1..capacity. */
void Write_buf_stream(common_struct* ctx, uint8_t* destination, int32_t& length, int32_t capacity);
/* Copies count bytes of the stream into destination. */
void Write_buf_stream(common_struct* ctx, uint8_t* destination, int32_t count);

/* Reads the stream head and allocates the buffers of one decode. */
void ProcInit(common_struct* ctx);

WELKOR_NS_END

#endif
