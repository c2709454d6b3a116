/* Bank-card test helpers: the front library on the emulated terminal whose
 * contact and type A cards carry payment applications, and the module's
 * exports. */
#ifndef TESTS_CARDEON_BANKSUPPORT_H
#define TESTS_CARDEON_BANKSUPPORT_H

#include <string>
#include <vector>

#include "EmvCard.h"
#include "FrontTree.h"

namespace cardeon_test {

typedef int CardInfoFn(int ICtype, const char* AID, const char* tagList, char* infoBuf);
typedef int ArqcFn(int ICtype, const char* trData, const char* AID, char* field55, char* trAppData);
typedef int ArpcFn(int ICtype, const char* trData, const char* ARPC, const char* trAppData, char* scriptResult,
                   char* field55);
typedef int LogFn(int ICtype, const char* AID, char* TxDetail);

struct Bank {
    FrontTree tree;
    std::unique_ptr<PtyTerminal> terminal;
    explicit Bank(vexo_card_emu::CardSetup cards = {});
    /* The APDUs the cards received since the last Mark, in hex. */
    std::vector<std::string> Apdus() const { return terminal->Apdus(); }
    void Mark() { terminal->Mark(); }
    /* IccGetCardInfo into a 40,960-byte buffer; the text by its length. */
    std::string CardInfo(int ICtype, const char* AID, const char* tagList, int* result);
};

/* SELECT of an identifier given as hex text. */
std::string SelectApdu(const std::string& aid);
/* READ RECORD of a record of an SFI. */
std::string ReadRecordApdu(int record, int sfi);
/* Upper-case hex of a text's bytes. */
std::string HexOf(const std::string& text);

}  // namespace cardeon_test

#endif
