/* Network database files written byte by byte for the loader's tests and
 * the fuzz seeds: blocks of layers in the file's little-endian layout. */
#ifndef VEXO_MRD_DATABASE_BYTES_H
#define VEXO_MRD_DATABASE_BYTES_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mrdtest {

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& I32(int32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
        return *this;
    }
    Bytes& F64(double v) {
        uint64_t u;
        memcpy(&u, &v, 8);
        for (int k = 0; k < 8; ++k) b.push_back(uint8_t(u >> (8 * k)));
        return *this;
    }
    Bytes& Raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& Header(int32_t kind, int32_t inR, int32_t inC, int32_t inCh, int32_t inSize, int32_t outR, int32_t outC,
                  int32_t outCh, int32_t outSize) {
        return I32(kind).I32(inR).I32(inC).I32(inCh).I32(inSize).I32(outR).I32(outC).I32(outCh).I32(outSize);
    }
    Bytes& Append(const Bytes& o) {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
};

/* A fully connected layer I -> O with one weight value and biases. */
inline Bytes FullLayer(int32_t I, int32_t O, double weight, const std::vector<double>& biases, int32_t act = 0) {
    Bytes l;
    l.Header(0x4000, I, 1, 1, I, O, 1, 1, O).I32(act);
    for (int64_t i = 0; i < int64_t(I) * O; ++i) l.F64(weight);
    for (int32_t o = 0; o < O; ++o) l.F64(o < int32_t(biases.size()) ? biases[o] : 0);
    return l;
}

/* A network block whose single layer answers class `winner` on any input. */
inline Bytes AnswerBlock(int32_t outputs, int32_t winner) {
    std::vector<double> biases(outputs, 0);
    if (winner >= 0 && winner < outputs) biases[winner] = 1;
    Bytes block;
    block.Raw("cnn").I32(0).I32(1).Append(FullLayer(256, outputs, 0, biases));
    for (int32_t i = 0; i < outputs; ++i) block.I32(i);
    return block;
}

inline int32_t AlphabetSize(int slot) { return slot < 5 ? 38 : slot < 10 ? 12 : 28; }

/* 15 blocks; answers[slot] is the class each network gives. */
inline Bytes Database(const std::vector<int32_t>& answers) {
    Bytes file;
    for (int slot = 0; slot < 15; ++slot) file.Append(AnswerBlock(AlphabetSize(slot), answers[size_t(slot)]));
    return file;
}

}  // namespace mrdtest

#endif
