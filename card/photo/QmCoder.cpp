/* QM arithmetic decoder and adaptive symbol models. */
#include "QmCoder.h"

#include "Buffers.h"

WELKOR_NS_BEGIN

namespace {
constexpr uint8_t kBlockMarker = 0x6F;  /* "o" */
}

Adaptive_Model::Adaptive_Model(int symbols)
    : MPS(symbols), index(symbols), Qe(symbols), symbol_count(symbols), tree(symbols) {
    InitStatArea();
    FormTree(0, symbols);
}

void Adaptive_Model::InitStatArea() {
    for (int i = 0; i < symbol_count; ++i) {
        MPS[i] = 0;
        index[i] = 0;
        Qe[i] = state[0].qe;
    }
}

/* Builds the subtree of node for m symbols; the left branch takes the larger
 * half, and leaves are numbered from left to right. */
void Adaptive_Model::FormTree(int node, int m) {
    if (node == 0) leaf_counter_ = 0;
    const int half = m >> 1;
    const int rest = m - half;
    auto& n = tree[node];
    if (rest == 1) {
        n[0] = 1;
        n[1] = static_cast<int16_t>(leaf_counter_++);
    } else {
        n[0] = 0;
        n[1] = static_cast<int16_t>(node + 1);
        FormTree(node + 1, rest);
    }
    if (m >= 4) {
        tree[node][2] = 0;
        tree[node][3] = static_cast<int16_t>(node + rest);
        FormTree(node + rest, half);
    } else {
        tree[node][2] = 1;
        tree[node][3] = static_cast<int16_t>(leaf_counter_++);
    }
}

AritDecoder::AritDecoder(const uint8_t* block, const int32_t* length) : length_(length), block_(block) {
    if (*length < 1 || block[0] != kBlockMarker) Fail();
    position_ = 1;
    InitDec();
}

/* The byte at index length - 1 is never delivered; past it zeros are read. */
uint8_t AritDecoder::read_file() {
    const uint8_t b = position_ < *length_ - 1 ? block_[position_] : 0;
    ++position_;
    return b;
}

void AritDecoder::Byte_In(uint32_t& c) {
    const uint8_t b = read_file();
    last_byte_ = b;
    if (b != 0xFF) {
        c += static_cast<uint32_t>(b) << 8;
        return;
    }
    /* The follower: a stuffed zero sets the byte's bits, a marker adds
     * nothing. Past the section's delivered bytes there is none: the build
     * reads it as a zero, or leaves the 0xFF a marker. */
    const bool beyond = position_ >= *length_ - 1;
    const uint8_t b2 = read_file();
    last_byte_ = Build::stuffedZeroAtEnd || !beyond ? b2 : 0xFF;
    if (last_byte_ == 0) c |= 0xFF00;
}

void AritDecoder::InitDec() {
    A_ = 0x10000;
    C_ = 0;
    Byte_In(C_);
    C_ <<= 8;
    Byte_In(C_);
    C_ <<= 8;
    CT_ = 0;
}

uint32_t AritDecoder::decode_bits(int k) {
    if (k < 1) return 0xFFFFFFFFu;
    uint32_t v = 0;
    for (int i = 0; i < k; ++i) v = (v << 1) | static_cast<uint32_t>(decode_bit());
    return v;
}

WELKOR_NS_END
