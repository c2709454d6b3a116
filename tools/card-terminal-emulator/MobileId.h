/* The mobile-ID security module of the framed terminal (commands 0x2B03 to
 * 0x2B08 and 0x1320 to 0x1324): its certificates, enable state, one-time
 * authentication and the check data of ID cards read for mobile IDs. The
 * reply layouts are those the protocol library parses; the values below are
 * what tests compare with. */
#ifndef VEXO_CARD_EMU_MOBILEID_H
#define VEXO_CARD_EMU_MOBILEID_H

#include "CardData.h"

namespace vexo_card_emu {

constexpr const char* kMIdSamId22 = "0501202111150012345678";
constexpr const char* kMIdEnableTime = "20240101080000";
constexpr const char* kMIdDisableTime = "20341231235959";
constexpr uint16_t kMIdRemainNum = 500;
constexpr uint8_t kMIdRemainAuthNum = 9;
constexpr uint8_t kMIdPropertyMatches = 1;  // check result of a property that matches the card

Bytes MIdCertificate();        // 256 bytes: byte i = (i * 5 + 7) & 0xFF
Bytes MIdSecondCert();         // 64 bytes of 0x21
Bytes MIdEncryptCert();        // 48 bytes of 0x32
Bytes MIdSignCert();           // 32 bytes of 0x43
Bytes MIdAuthRequest();        // 56 bytes: byte i = i + 0x40
Bytes MIdBeginAndValidTerm();  // "2020010120400101" padded with blanks to 32
Bytes MIdShortCode();          // 16 bytes of 0x5A
Bytes MIdLongCode();           // 64 bytes of 0x6B
Bytes MIdHash();               // 32 bytes of 0xAB
Bytes MIdSign();               // 64 bytes of 0xCD
/* Check data of a read: Random16, then the first 16 bytes of the term. */
Bytes MIdCheckData(const Bytes& random16);

/* A mobile-ID command: true and the status and data when it is one. */
bool MobileIdCommand(uint16_t command, const Bytes& data, const Bytes& photo, uint8_t* status, Bytes* reply);

}  // namespace vexo_card_emu

#endif
