/* The ITU-T T.4 run-length codes and the T.6 mode codes of the Group 4
 * coder. A code is its bits right-aligned in `bits`, sent most significant
 * bit first, and its length. */
#ifndef BP_G4_TABLES_H
#define BP_G4_TABLES_H

#include <cstdint>

namespace imva {

struct G4Code {
    uint16_t bits;
    uint8_t length;
};

/* Terminating codes of runs 0..63, per colour. */
extern const G4Code kG4WhiteTerminating[64];
extern const G4Code kG4BlackTerminating[64];
/* Make-up codes of runs 64, 128, ..., 1728 (index run / 64 - 1), per colour. */
extern const G4Code kG4WhiteMakeUp[27];
extern const G4Code kG4BlackMakeUp[27];
/* Extended make-up codes of runs 1792, 1856, ..., 2560 (index (run - 1792) / 64), shared. */
extern const G4Code kG4ExtendedMakeUp[13];

constexpr G4Code kG4Pass = {0x1, 4};       /* 0001 */
constexpr G4Code kG4Horizontal = {0x1, 3}; /* 001 */
/* Vertical modes by a1 - b1 + 3: VL3, VL2, VL1, V0, VR1, VR2, VR3. */
constexpr G4Code kG4Vertical[7] = {{0x02, 7}, {0x02, 6}, {0x2, 3}, {0x1, 1}, {0x3, 3}, {0x03, 6}, {0x03, 7}};
constexpr G4Code kG4EndOfLine = {0x001, 12};

/* The make-up code of a multiple of 64 from 64 to 2560 for a colour. */
inline G4Code G4MakeUp(bool white, uint32_t multiple) {
    const uint32_t index = multiple / 64;
    if (index <= 27) return white ? kG4WhiteMakeUp[index - 1] : kG4BlackMakeUp[index - 1];
    return kG4ExtendedMakeUp[index - 28];
}

}  // namespace imva

#endif
