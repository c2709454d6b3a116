/* The QM binary arithmetic decoder (adaptive, with conditional exchange) and
 * its adaptive symbol models: alphabets of n symbols as binary trees of
 * contexts, one context per tree node. */
#ifndef WELKOR_QM_CODER_H
#define WELKOR_QM_CODER_H

#include <array>
#include <cstdint>
#include <vector>

#include "Build.h"

WELKOR_NS_BEGIN

/* One entry of the probability estimation table. */
struct QmState {
    int32_t qe;
    int32_t next_lps;
    int32_t next_mps;
    int32_t switch_mps;
};
constexpr int kQmStates = 113;
extern const QmState state[kQmStates];

/* The estimate of context s after an MPS or an LPS, over a model's arrays. */
inline void EstimateAfterMps(int32_t* qe, int32_t* index, int s) {
    index[s] = state[index[s]].next_mps;
    qe[s] = state[index[s]].qe;
}
inline void EstimateAfterLps(int32_t* qe, int32_t* mps, int32_t* index, int s) {
    if (state[index[s]].switch_mps == 1) mps[s] = 1 - mps[s];
    index[s] = state[index[s]].next_lps;
    qe[s] = state[index[s]].qe;
}

class Adaptive_Model {
public:
    explicit Adaptive_Model(int symbols);
    void InitStatArea();
    void Estimate_Qe_After_MPS(int s) { EstimateAfterMps(Qe.data(), index.data(), s); }
    void Estimate_Qe_After_LPS(int s) { EstimateAfterLps(Qe.data(), MPS.data(), index.data(), s); }

    std::vector<int32_t> MPS;
    std::vector<int32_t> index;
    std::vector<int32_t> Qe;
    int32_t symbol_count;
    /* Per node: left-is-leaf, left value, right-is-leaf, right value. */
    std::vector<std::array<int16_t, 4>> tree;

private:
    void FormTree(int node, int m);
    int32_t leaf_counter_ = 0;
};

/* Decodes one arithmetic-coded block; byte 0 of the block is the marker "o". */
class AritDecoder {
public:
    /* Fails the decode when the block is empty or does not start with "o". */
    AritDecoder(const uint8_t* block, const int32_t* length);
    inline int decode_symbol(Adaptive_Model* model);
    /* decode_symbol for a model of N = 2, 3 or 4 symbols, its tree unrolled. */
    template <int N>
    inline int decode(Adaptive_Model* model);
    int decode_bit() { return decode_symbol(&bit_model_); }
    /* k bits, most significant first; 0xFFFFFFFF for k < 1. */
    uint32_t decode_bits(int k);
    int32_t ReadPosition() const { return position_; }

private:
    /* One decision in context s of the model's arrays; the coder's
     * registers are passed in, so that a symbol's decisions keep them in
     * machine registers. */
    inline int Decode(int32_t* qe, int32_t* mps, int32_t* index, int s, int32_t& a, uint32_t& c, int32_t& ct);
    /* Adds the next byte of the block to c. */
    void Byte_In(uint32_t& c);
    void InitDec();
    uint8_t read_file();

    int32_t A_ = 0;
    uint32_t C_ = 0;
    int32_t CT_ = 0;
    uint8_t last_byte_ = 0;
    int32_t position_ = 1;
    const int32_t* length_;
    const uint8_t* block_;
    Adaptive_Model bit_model_{2};
};

inline int AritDecoder::Decode(int32_t* qe, int32_t* mps, int32_t* index, int s, int32_t& a, uint32_t& c,
                               int32_t& ct) {
    const int32_t q = qe[s];
    a -= q;
    int d;
    if (static_cast<int32_t>(c >> 16) < a) {
        if (a >= 0x8000) return mps[s];
        /* Conditional MPS exchange. */
        if (a < q) {
            d = 1 - mps[s];
            EstimateAfterLps(qe, mps, index, s);
        } else {
            d = mps[s];
            EstimateAfterMps(qe, index, s);
        }
    } else {
        /* Conditional LPS exchange. */
        if (a < q) {
            d = mps[s];
            EstimateAfterMps(qe, index, s);
        } else {
            d = 1 - mps[s];
            EstimateAfterLps(qe, mps, index, s);
        }
        c -= static_cast<uint32_t>(a) << 16;
        a = q;
    }
    do {
        if (ct == 0) {
            Byte_In(c);
            ct = 8;
        }
        a <<= 1;
        c <<= 1;
        --ct;
    } while (a < 0x8000);
    return d;
}

/* Walks the model's tree from node 0: 0 takes the left branch, 1 the right. */
inline int AritDecoder::decode_symbol(Adaptive_Model* model) {
    int32_t* const qe = model->Qe.data();
    int32_t* const mps = model->MPS.data();
    int32_t* const index = model->index.data();
    const auto* const tree = model->tree.data();
    int32_t a = A_;
    uint32_t c = C_;
    int32_t ct = CT_;
    int node = 0;
    for (;;) {
        const auto& n = tree[node];
        const int bit = Decode(qe, mps, index, node, a, c, ct);
        const int is_leaf = bit ? n[2] : n[0];
        const int value = bit ? n[3] : n[1];
        if (is_leaf) {
            A_ = a;
            C_ = c;
            CT_ = ct;
            return value;
        }
        node = value;
    }
}

template <int N>
inline int AritDecoder::decode(Adaptive_Model* model) {
    static_assert(N >= 2 && N <= 4, "unrolled trees of two to four symbols");
    int32_t* const qe = model->Qe.data();
    int32_t* const mps = model->MPS.data();
    int32_t* const index = model->index.data();
    int32_t a = A_;
    uint32_t c = C_;
    int32_t ct = CT_;
    int value;
    if (N == 2) {
        value = Decode(qe, mps, index, 0, a, c, ct);
    } else if (N == 3) {
        value = Decode(qe, mps, index, 0, a, c, ct) ? 2 : Decode(qe, mps, index, 1, a, c, ct);
    } else {
        value = Decode(qe, mps, index, 0, a, c, ct) ? 2 + Decode(qe, mps, index, 2, a, c, ct)
                                                     : Decode(qe, mps, index, 1, a, c, ct);
    }
    A_ = a;
    C_ = c;
    CT_ = ct;
    return value;
}

WELKOR_NS_END

#endif
