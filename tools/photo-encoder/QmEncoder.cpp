/* QM arithmetic encoder. */
#include "QmEncoder.h"

#include <stdexcept>

namespace welkor_enc {

QmEncoder::QmEncoder() = default;

// A_ is the interval's width and C_ its base; the more probable symbol normally takes the lower
// part. With A_ 0x10000 and a Qe of 0x5A1D, A_ drops to 0xA5E3: the likely bit needs no
// renormalisation, the other adds 0xA5E3 to C_ and leaves A_ at 0x5A1D.
void QmEncoder::Code(welkor::Adaptive_Model& m, int s, int bit) {
    const int32_t qe = m.Qe[s];
    A_ -= qe;
    if (bit != m.MPS[s]) {
        if (A_ >= qe) {
            C_ += static_cast<uint32_t>(A_);
            A_ = qe;
        }
        m.Estimate_Qe_After_LPS(s);
        Renorm_e();
    } else if (A_ < 0x8000) {
        // Here the likely symbol would get the smaller part, so the two parts are exchanged.
        if (A_ < qe) {
            C_ += static_cast<uint32_t>(A_);
            A_ = qe;
        }
        m.Estimate_Qe_After_MPS(s);
        Renorm_e();
    }
}

/* Walks from the root towards the leaf of symbol. Leaves are numbered from
 * left to right and a node of m symbols sends m - m / 2 of them left. */
void QmEncoder::encode_symbol(welkor::Adaptive_Model& m, int symbol) {
    // With three symbols, symbol 2 takes one decision (1), and symbol 1 takes two (0, then 1).
    int node = 0, low = 0, count = m.symbol_count;
    for (;;) {
        const int left = count - (count >> 1);
        const int bit = symbol >= low + left ? 1 : 0;
        Code(m, node, bit);
        if (bit) {
            low += left;
            count >>= 1;
        } else {
            count = left;
        }
        if (count == 1) return;
        node = bit ? m.tree[node][3] : m.tree[node][1];
    }
}

void QmEncoder::encode_bits(uint32_t value, int k) {
    for (int i = k - 1; i >= 0; --i) encode_bit((value >> i) & 1);
}

void QmEncoder::Renorm_e() {
    do {
        A_ <<= 1;
        C_ <<= 1;
        if (--CT_ == 0) {
            Byte_out();
            CT_ = 8;
        }
    } while (A_ < 0x8000);
}

void QmEncoder::Byte_out() {
    const uint32_t t = C_ >> 19;
    // A carry ripples back through 0xFF bytes: 12 FF becomes 13 00. Zeros are therefore stuffed
    // only in Finish, when no byte can change any more.
    if (t > 0xFF) {
        size_t i = bytes_.size() - 1;
        while (++bytes_[i] == 0) --i;
    }
    bytes_.push_back(static_cast<uint8_t>(t & 0xFF));
    C_ &= 0x7FFFF;
}

std::vector<uint8_t> QmEncoder::Finish() {
    // Picks a value inside the final interval with many trailing zero bits: C_ 0x12345 and A_
    // 0x9000 give 0x10000, which is below C_, hence 0x18000.
    uint32_t t = (C_ + static_cast<uint32_t>(A_) - 1) & 0xFFFF0000u;
    if (t < C_) t += 0x8000;
    C_ = t << CT_;
    Byte_out();
    C_ <<= 8;
    Byte_out();
    if (bytes_[0] != 0) throw std::logic_error("carry out of the first code byte");
    std::vector<uint8_t> block{0x6F};
    for (size_t i = 1; i < bytes_.size(); ++i) {
        block.push_back(bytes_[i]);
        if (bytes_[i] == 0xFF) block.push_back(0);
    }
    block.push_back(0);  /* the decoder never delivers a block's last byte */
    return block;
}

}  // namespace welkor_enc
