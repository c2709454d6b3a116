/* The IC-card data of an authorisation message (field 55 of ISO 8583), as
 * upper-case hexadecimal text of tag, one length byte and value items in a
 * fixed order, and the dump of the tag store (trAppData). */
#ifndef CARDEON_FIELD55_H
#define CARDEON_FIELD55_H

#include <string>

extern "C" {
/* From the tag-80 value of a GENERATE AC answer (CID, ATC, cryptogram,
 * issuer data) and the unpredictable number sent with it; the AIP argument
 * is not used (the stored AIP is taken); 0, or -1 when the value is shorter
 * than its 11 fixed bytes. */
int Krwl_Get55Data(char* out, const unsigned char* tag80, int len, const unsigned char* aip, const unsigned char* un);
/* The same from the values a quick contactless answer stored. */
int QGet55Data(char* out, const unsigned char* un);
}

/* Every place with a tag: tag, the entry's length byte and its value. */
std::string TagStoreDump();

#endif
