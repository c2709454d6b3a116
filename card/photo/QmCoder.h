/* The QM binary arithmetic decoder (adaptive, with conditional exchange) and
 * its adaptive symbol models: alphabets of n symbols as binary trees of
 * contexts, one context per tree node. */
#ifndef WELKOR_QM_CODER_H
#define WELKOR_QM_CODER_H

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace welkor {

/* One entry of the probability estimation table. */
struct QmState {
    int32_t qe;
    int32_t next_lps;
    int32_t next_mps;
    int32_t switch_mps;
};
constexpr int kQmStates = 113;
extern const QmState state[kQmStates];

class Adaptive_Model {
public:
    explicit Adaptive_Model(int symbols);
    void InitStatArea();
    void Estimate_Qe_After_MPS(int s);
    void Estimate_Qe_After_LPS(int s);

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
    int decode_symbol(Adaptive_Model* model);
    int decode_bit();
    /* k bits, most significant first; 0xFFFFFFFF for k < 1. */
    uint32_t decode_bits(int k);
    int32_t ReadPosition() const { return position_; }

private:
    int Decode(int s);
    int Cond_LPS_Exchange(int s);
    int Cond_MPS_Exchange(int s);
    void Renorm_d();
    void Byte_In();
    void InitDec();
    uint8_t read_file();

    int32_t A_ = 0;
    uint32_t C_ = 0;
    int32_t CT_ = 0;
    uint8_t last_byte_ = 0;
    int32_t position_ = 1;
    const int32_t* length_;
    Adaptive_Model* active_ = nullptr;
    std::unique_ptr<Adaptive_Model> bit_model_;
    const uint8_t* block_;
};

}  // namespace welkor

#endif
