/* The QM binary arithmetic encoder (ITU-T T.81, D.1) over the decoder's
 * adaptive models, for building test photo streams. */
#ifndef WELKOR_QM_ENCODER_H
#define WELKOR_QM_ENCODER_H

#include <cstdint>
#include <vector>

#include "QmCoder.h"

namespace welkor_enc {

class QmEncoder {
public:
    QmEncoder();
    /* One binary decision in context s of model. */
    void Code(welkor::Adaptive_Model& model, int s, int bit);
    void encode_symbol(welkor::Adaptive_Model& model, int symbol);
    void encode_bit(int bit) { encode_symbol(bit_model_, bit); }
    /* k bits of value, most significant first. */
    void encode_bits(uint32_t value, int k);
    /* Ends the code and returns the block: "o", the coded bytes with a zero
     * stuffed after every 0xFF, and one pad byte, since the decoder never
     * delivers a block's last byte. */
    std::vector<uint8_t> Finish();

private:
    void Renorm_e();
    void Byte_out();

    uint32_t C_ = 0;
    int32_t A_ = 0x10000;
    int CT_ = 11;
    /* Code bytes before stuffing; entry 0 only absorbs a carry that cannot occur. */
    std::vector<uint8_t> bytes_{0};
    welkor::Adaptive_Model bit_model_{2};
};

}  // namespace welkor_enc

#endif
