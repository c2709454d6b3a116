/* Shared pieces of the inquiry, abilities and NVM tests: a model object with
 * a chosen feature set, a transport whose endorser channel reaches the
 * emulated scanner, and byte helpers. */
#ifndef OVRLLD_TESTS_NVMTESTSUPPORT_H
#define OVRLLD_TESTS_NVMTESTSUPPORT_H

#include <cstring>
#include <initializer_list>
#include <vector>

#include "CScanner.h"
#include "EmuIo.h"
#include "ScannerModel.h"
#include "ovrobj.h"

namespace ovrlld_test {

/* A model object of the base class with the given features. */
class FeatureScanner : public ovrlld::CScanner {
public:
    FeatureScanner(std::initializer_list<uint32_t> features = {}) : CScanner(List(features).data()) {}
    explicit FeatureScanner(const std::vector<uint32_t>& features) : CScanner(List(features).data()) {}

private:
    template <class Ids>
    static std::vector<int32_t> List(const Ids& ids) {
        std::vector<int32_t> list(ids.begin(), ids.end());
        list.push_back(0);
        return list;
    }
};

/* Sends endorser blocks to the emulated scanner like any other command. */
class EndorserEmuIo : public EmuIo {
public:
    using EmuIo::EmuIo;
    bool EndoserDoIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) override {
        return DoIo(block, data, readLength, writeLength);
    }
};

inline vexo_emu::ModelProfile Rm140Profile() { return *vexo_emu::FindProfile("CRm140"); }

inline void PutBE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

inline uint16_t BE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

inline std::string BlockOf(const vexo_emu::LogEntry& entry) { return Hex(entry.block.data(), entry.block.size()); }

inline void ClearStatusPair() { ovrlld::SetStatusPair(0, 0); }

}  // namespace ovrlld_test

#endif
