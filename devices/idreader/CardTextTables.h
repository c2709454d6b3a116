/* The tables of the card text conversion, for the parsers. */
#ifndef FQXRAROD_CARD_TEXT_TABLES_H
#define FQXRAROD_CARD_TEXT_TABLES_H

#include <cstdint>

namespace fqx {

/* The entry of Gbk2Gb13000Pairs that carries a UCS-2 code, -1 when none does. */
int GbkEntryOf(uint16_t ucs);

/* Sex texts (GBK) of the codes 0, 1, 2 and 9. */
extern const char* const kSexUnknown;
extern const char* const kSexMale;
extern const char* const kSexFemale;
extern const char* const kSexUnstated;

}  // namespace fqx

#endif
