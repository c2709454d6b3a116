/* The command layer of the social-security card driver: the reader, the
 * slots and the APDU exchange with its completion of 61xx and 6Cxx replies,
 * the user-card and PSAM commands, and the text, money and TLV conversions.
 *
 * Every command takes a Reply: the caller's buffer with its capacity. On
 * return it holds the card's answer, response data and SW1 SW2, and its
 * length counts the status word. The result is 0 when the reader answered,
 * whatever the status; negative when the reader failed, the reply then being
 * FF FF. A command succeeded when SW1 is 0x90. A reply that would not fit the
 * buffer is a reader failure (-4, FF FF): nothing is written past capacity.
 *
 * The driver's own status words: FF FF reader failure, 88 88 the PSAM's key
 * level does not fit the card's region, 6F 00 an argument refused before
 * sending, 6A 82 the dispersion factors could not be read. */
#ifndef CARDEON_SSSEFUNCTION_H
#define CARDEON_SSSEFUNCTION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/* Slots and the algorithm environment of the current card. */
extern long ReaderHandle;
extern unsigned char CurrentSlotNo;
extern unsigned char IC_SLOT;    // 0x01 the contact slot, 0x00 the contactless field
extern unsigned char PSAM_SLOT;  // 0x11
extern unsigned char ALGORITHM_ENVIRONMENT;  // 1: 8-byte blocks; 2 and 3: 16-byte blocks
/* Whether the card's region shares the province (2 digits) or the city (4
 * digits) with the PSAM's terminal number; they allow the lower key levels. */
extern unsigned char IcPsamIsSameProvince;
extern unsigned char IcPsamIsSameCity;

namespace ss {

struct Reply {
    unsigned char* data;
    size_t capacity;
    long length = 0;

    Reply(unsigned char* d, size_t c) : data(d), capacity(c) {}
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    bool HasStatus() const { return length >= 2; }
    unsigned char Sw1() const { return HasStatus() ? data[length - 2] : 0xFF; }
    unsigned char Sw2() const { return HasStatus() ? data[length - 1] : 0xFF; }
    bool Ok() const { return Sw1() == 0x90; }
    /* The response data without the status word. */
    long DataLength() const { return HasStatus() ? length - 2 : 0; }
    /* The reply becomes the two status bytes a b. */
    void SetStatus(unsigned char a, unsigned char b);
    /* The first two bytes of another reply (its status when it has only those). */
    void TakeHead(const Reply& other);
};

/* A reply with its own zeroed buffer. */
template <size_t N>
struct ReplyArea : Reply {
    unsigned char bytes[N] = {};
    ReplyArea() : Reply(bytes, N) {}
};

/* The PIN pad's text (and PINs the caller passes), wiped when it goes. */
class SecretText {
public:
    static constexpr size_t kSize = 256;  // the PIN pad writes at most 255 bytes and a terminator
    SecretText() = default;
    explicit SecretText(const char* text);
    ~SecretText();
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    char* data() { return text_; }
    const char* c_str() const { return text_; }
    size_t size() const;

private:
    char text_[kSize] = {};
};

/* Wipes memory that held a PIN. */
void Wipe(void* data, size_t size);

// Transport (reader, slots, exchange).
long SSCardOpenDevice();
long SSCardCloseDevice();
long SwitchToSlot(unsigned char slot);
/* atr holds 256 bytes. */
long SSCardCardPowerOn(long* atrlen, unsigned char* atr);
long SSCardCardPowerOff();
long SSCardGetInputPin(long voice, SecretText& pin, long timeout);
/* out holds 256 bytes. */
long SSCardGetDeviceInfo(char* out);
/* One command (at most 1,024 bytes) on CurrentSlotNo. The log gets the
 * command's first five bytes and the reply's length and status word only:
 * commands carry PINs and data to write, replies the holder's data. */
long APDU(long len, const unsigned char* cmd, Reply& r);

// User-card commands.
long SelectFile(unsigned char df, unsigned char ef, Reply& r);
long ReadRecord(unsigned char tag, unsigned char len, Reply& r);
long ReadNextRecord(unsigned char tag, unsigned char len, Reply& r);
long ReadRecordByNo(unsigned char record, unsigned char len, Reply& r);
long ReadBinary(unsigned char p1, unsigned char p2, unsigned char le, Reply& r);
long UpdateRecord(unsigned char tag, unsigned char len, const unsigned char* data, Reply& r);
long UpdateNextRecord(unsigned char tag, unsigned char len, const unsigned char* data, Reply& r);
long UpdateCycleRecord(unsigned char len, const unsigned char* data, Reply& r);
long UpdateRecordByNo(unsigned char record, unsigned char len, const unsigned char* data, Reply& r);
long UpdateBinary(unsigned char p1, unsigned char p2, unsigned char len, const unsigned char* data, Reply& r);
long GetRandom(unsigned char len, Reply& r);
long GetResponse(unsigned char le, Reply& r);
long InternalAuth(const unsigned char* first, const unsigned char* second, Reply& r);
long ExternalAuth(unsigned char key, const unsigned char* cryptogram, const unsigned char* challenge, Reply& r);
long VerifyPIN(const char* pin, Reply& r);
long ChangePIN(const char* oldPin, const char* newPin, Reply& r);
long InitForLoad(unsigned char key, const unsigned char* amount, Reply& r);
long CreditForLoad(const unsigned char* dateTime, const unsigned char* mac2, Reply& r);
long InitForPurchase(unsigned char key, const unsigned char* m1, const unsigned char* m2, const unsigned char* m3,
                     const unsigned char* terminal, Reply& r);
long DebitForPurchase(const unsigned char* number, const unsigned char* dateTime, const unsigned char* mac1,
                      Reply& r);
long GetCIA(Reply& r);
long GetSPIP(Reply& r);
long GetSPFP(Reply& r);
/* The historical bytes of an ATR (slot 1) or an ATS (other slots); out
 * holds atrlen bytes. */
long GetHistoryByte(long atrlen, const unsigned char* atr, unsigned char slot, long* outlen, unsigned char* out);

// PSAM commands and the routines that pair them with user-card commands.
long SelectPsamFile(unsigned char df, unsigned char ef, Reply& r);
long PsamInitializeEnvironment(unsigned char environment, Reply& r);
long DeliverySessionKey(unsigned char p1, unsigned char p2, const unsigned char* f1, const unsigned char* f2,
                        const unsigned char* f3, const unsigned char* data, Reply& r);
long CipherData(unsigned char len, const unsigned char* data, Reply& r);
long MacCipherData(long len1, const unsigned char* data1, unsigned char len2, const unsigned char* data2, Reply& r);
long GetFSYZ(long atrlen, const unsigned char* atr, unsigned char* f1, unsigned char* f2, unsigned char* f3);
long InternalAuthentic(const unsigned char* f1, const unsigned char* f2, const unsigned char* f3, unsigned char p1,
                       unsigned char p2);
long ExternalAuthentic(const unsigned char* f1, const unsigned char* f2, const unsigned char* f3, unsigned char df,
                       unsigned char ef, unsigned char key, unsigned char p1, unsigned char p2, Reply& r);
long GetMac(long unused, const unsigned char* challenge, const unsigned char* f1, const unsigned char* f2,
            const unsigned char* f3, unsigned char p1, unsigned char p2, long ivlen, const unsigned char* iv,
            unsigned char datalen, const unsigned char* data, Reply& r);
long GetEncryptionData(long unused, const unsigned char* challenge, const unsigned char* f1,
                       const unsigned char* f2, const unsigned char* f3, unsigned char p1, unsigned char p2,
                       unsigned char datalen, const unsigned char* data, Reply& r);
long GetPsamInfo0016(unsigned char* terminal);
long GetPsamInfo0015(char* o1, char* o2, char* o3, char* o4, char* o5);
long GetPsamInfo0019(unsigned char* out);
long InitSamForPurchase(unsigned char len, const unsigned char* data, Reply& r);
long CreditSamForPurchase(const unsigned char* mac2, Reply& r);
/* mac: P1 P2 of the MAC key; ext: card key id, P1, P2 of the external
 * authentication. */
long UnblockPIN(long atrlen, const unsigned char* atr, const unsigned char* mac, const unsigned char* ext, Reply& r);
long ReloadPIN(long atrlen, const unsigned char* atr, const char* pin, const unsigned char* key,
               const unsigned char* ext, Reply& r);

/* A PIN text packed two digits a byte (an odd count ends in the nibble F). */
std::vector<unsigned char> PackPin(const char* pin);

}  // namespace ss

// Text, money and TLV conversions (exported under these names).
extern "C" {
void hex2asc(const unsigned char* bytes, int count, char* text);
int asc2hex(const char* text, int count, unsigned char* bytes);
int ascmoney_to_hexmoney(const char* text, unsigned char* out);
int ascmoney_to_hexmoney2(const char* text, unsigned char* out);
void hexmoney_to_ascmoney(const unsigned char* in, char* out);
void hexmoney_to_ascmoney2(const unsigned char* in, char* out);
/* tag: one byte, or two (0x9F0C) when above 0xFF; item holds len bytes. */
int FindTLV_Buffer(unsigned int tag, int len, const unsigned char* buf, int* itemlen, unsigned char* item);
int IsDateTimeValid(const char* text);
char* strrev(char* text);
int str_replace(char* Text, const char* Old, const char* New, int n);
}

/* Appends the pieces of Text between "|" to Parts; empty pieces between
 * separators are kept, an empty last piece is dropped. GB18030 double-byte
 * characters (lead 0x81 to 0xFE, trail 0x40 to 0xFE other than 0x7F) are
 * never cut. Exported under its C++ name. */
__attribute__((visibility("default"))) void ParaSplit(const char* Text, std::vector<std::string>& Parts);
/* str_replace on a string object (no buffer limit). */
int StrReplace(std::string& text, const char* from, const char* to);
/* Bytes as upper-case hexadecimal text. */
std::string HexDigits(const unsigned char* bytes, size_t count);

#endif
