/* The bank-card module's tag store: 50 places, the first 36 named by the
 * letters "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890", each standing for one EMV
 * tag (H and X for none), each holding a value of at most 255 bytes; and the
 * set of letters found in card data during the current card operation. */
#ifndef CARDEON_TAGSTORE_H
#define CARDEON_TAGSTORE_H

#include <string>

constexpr int kTagPlaces = 50;
constexpr int kTagEntrySize = 512;
constexpr long kMaxStoredValue = 255;
/* Room that data-object-list data may take: one command's Lc byte. */
constexpr int kDolDataMax = 255;
/* Output room the data-object-list builders need: the data and the whole
 * constant written at its last place. */
constexpr int kDolOutputSize = kDolDataMax + 8;

extern char gTagList[kTagPlaces + 1];
extern int gApduTagList[kTagPlaces];
extern unsigned char gTagListValue[kTagPlaces][kTagEntrySize];
extern std::string gFindedTagList;

extern "C" {
int Krwl_R7q_GetTagListIndex(char letter);
int Krwl_R7q_GetApduTagListIndexFromInt(int tag);
int Krwl_R7q_GetApduTagListIndex(const unsigned char* tag, int tagSize);
int Krwl_R7q_ParseTagValue(unsigned char* buf, int len, int mode);
void initTagListValue();
int Krwl_ParaseTrData(const char* trData);
int Krwl_GetApduDataFromCDOL(const unsigned char* dol, int dolLen, const unsigned char* un, unsigned char* out,
                             int* outLen);
int QGetApduDataFromCDOL(const unsigned char* dol, int dolLen, const unsigned char* un, unsigned char* out,
                         int* outLen);
int Krwl_SetTLV(const unsigned char* tag, int len, const unsigned char* value, unsigned char* out);
int Krwl_R7q_ICC_PareseSecondTrackData();
}

/* Clears every entry (and, for the reading engines, the found-letter set). */
void ClearTagStore();
void ClearFoundLetters();
void AddFoundLetter(char letter);

/* The entry of a tag number (first byte, or first x 256 + second); null
 * when the tag has no place. */
unsigned char* EntryOfTag(int tag);
/* Stores value (at most 255 bytes) under a tag's place. */
void StoreTagValue(int tag, const unsigned char* value, long length);
void StoreTagText(int tag, const std::string& text);
/* The stored value of a tag as bytes (its length byte first). */
std::string StoredValue(int tag);
/* The stored value read as hexadecimal text, one byte per pair. */
std::string StoredHexBytes(int tag);

/* Upper-case hexadecimal text of bytes. */
std::string HexText(const unsigned char* data, long length);

#endif
