/* What a test or the runner chooses about the emulated social-security
 * user card and the PSAM beside it. */
#ifndef VEXO_CARD_EMU_SSSETUP_H
#define VEXO_CARD_EMU_SSSETUP_H

#include <map>
#include <set>
#include <string>

#include "CardData.h"

namespace vexo_card_emu {

/* Where the social-security card lies: nowhere (the bank cards are there),
 * in the contact slot (index 0) or in the field (type A). The PSAM then
 * takes contact slot index 1. */
enum class SsPlace { None, Contact, Contactless };

struct SsSetup {
    SsPlace place = SsPlace::None;
    std::string version = "2.00";          // record 03 of EF05, 4 bytes as they are
    std::string region = "330100";         // the first 3 bytes of the identification code
    size_t idCodeLength = 16;              // the bytes of the identification code that record 01 carries
    int environment = 2;                   // the card's algorithm environment (1, 2, 3)
    bool fci86 = true;                     // the application's FCI names the environment in tag 86
    std::string cardNumber = "A00000001";  // record 07 (9 bytes)
    std::string ssn = "330102199003071234";  // record 08 (18 bytes)
    std::string name = "\xD5\xC5\xC8\xFD";   // record 09 (GB18030 张三)
    std::string nameMore;                  // record 4E (versions 2 and 3)
    std::string gender = "1";              // record 0A
    uint8_t nation = 0x01;                 // record 0B
    std::string issue = "20200101", expiry = "20300101";  // records 05, 06 (8 digits packed)
    std::string pin = "123456";
    int pinTries = 3;
    uint16_t verifyAnswer = 0;             // when not 0, VERIFY answers this status word whatever the PIN
    uint32_t balance = 10000;              // the purse, in fen
    uint16_t counter = 1;                  // the purse's transaction counter
    /* Extra TLV records (whole, tag length value) of a file by its name. */
    std::map<std::string, std::vector<Bytes>> records;
    std::set<std::string> refusedFiles;    // SELECT answers 6A 82 ("SSSEEF06", "DF01EF05")
    std::set<int> refusedTags;             // READ RECORD of the tag answers 6A 83
    int chainPart = 0;                     // > 0: answers with data to commands with data leave by GET
                                           // RESPONSE in parts of this size
    bool wrongLe = false;                  // a READ whose Le is not the data's length answers 6C xx
    bool bareInternalAuth = false;         // INTERNAL AUTHENTICATE answers 90 00 without its cryptogram
    size_t initPurchaseBytes = 0;          // > 0: INITIALIZE FOR PURCHASE answers only this many of its 22 bytes
    /* The PSAM. */
    bool psam = true;
    std::set<int> psamEnvironments = {1, 2, 3};  // its applications sx1, sx2, sx3
    std::set<int> psamLevels = {6, 4, 2};        // its key levels: 6 national, 4 province, 2 city
    std::string terminal = "330100000001";       // file 0016 (12 digits); its region governs levels 4 and 2
    bool terminalReadable = true;
    bool refuseMac2 = false;                     // 80 72 answers 93 02 whatever MAC2 is
};

/* The identification code (16 bytes) of a setup: the region, then fixed bytes. */
Bytes SsIdentificationCode(const SsSetup& s);
/* The historical bytes of the card's ATR and ATS (the same 13 bytes). */
Bytes SsHistory();

}  // namespace vexo_card_emu

#endif
