/* What the emulated card terminal holds: its identity, the security module's
 * identity, the ID card, the processor and memory cards, the magnetic stripe,
 * the PIN pad and the QR reader, and the status codes it answers with.
 *
 * These values are the contract between the emulator and the tests that run
 * against it: tests compare what the product parsed with them. Values are
 * only ever added here, never changed. */
#ifndef VEXO_CARD_EMU_CARD_DATA_H
#define VEXO_CARD_EMU_CARD_DATA_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vexo_card_emu {

using Bytes = std::vector<uint8_t>;

/* ---- USB identity (HID transport) ---- */
constexpr uint16_t kTerminalVendorId = 0x4C4A;
constexpr uint16_t kTerminalProductId = 0x0101;  // PortType "USB", PortPara "4C4A0101"
constexpr uint16_t kPinPadVendorId = 0x4C4A;
constexpr uint16_t kPinPadProductId = 0x0102;    // PortPara "4C4A0102"
constexpr int kHidReportSize = 64;               // input and output reports
constexpr uint8_t kHidInEndpoint = 0x81;         // interrupt IN
constexpr uint8_t kHidOutEndpoint = 0x02;        // interrupt OUT

/* The GA 467 ID-card reader that the card tool opens first (PortPara
 * "0400C35A"); the runner's --usb-id puts the terminal there. */
constexpr uint16_t kGa467ReaderVendorId = 0x0400;
constexpr uint16_t kGa467ReaderProductId = 0xC35A;

/* ---- Serial transport ---- */
constexpr const char* kDefaultSerialPath = "/dev/ttyUSB0";  // PortType "COM/dev/ttyUSB0"

/* ---- Terminal ---- */
constexpr const char* kVersionText = "$TYPE=VX-CT100$$SOFTVER=V2.3.7$$HARDVER=H1.2$";
constexpr const char* kModel = "VX-CT100";
constexpr const char* kFirmware = "V2.3.7";
constexpr const char* kHardware = "H1.2";
constexpr const char* kRfChipInfo = "VX-RF1";       // 0x2500
constexpr const char* kContactChipInfo = "VX-CT1";  // 0x2700
constexpr int kUserDataSize = 64;                   // initial user data: bytes 00 01 .. 3F
constexpr uint16_t kFanSpeed = 3000;                // heartbeat with data (0x7F07): 0B B8
constexpr int kExceptionInfoSize = 16;              // 0x7E53: 16 zero bytes
/* Line encryption (0x2D00): two-key triple DES, ECB, of the 8 data bytes under
 * the line key; the key is replaced by 0x2D01. */
Bytes DefaultLineKey();                             // 01 23 45 67 89 AB CD EF FE DC BA 98 76 54 32 10
/* Reader serial of the APDU terminal (FF 00 4B 00 02): the product shows
 * "00090005" + the 12 characters from offset 6, here "0123456789AB". */
constexpr const char* kSsCardDriverSnReply = "VXSN010123456789ABCDEF";

/* ---- Security module (SAM) ---- */
/* 16 bytes: little-endian 2, 2, 4, 4, 4 = 5, 1, 20211115, 12345678, 987654321. */
Bytes SamId();
constexpr const char* kSamIdText = "05.01-20211115-0012345678-0987654321";
constexpr uint8_t kSamStatus = 0x00;                // 0x2402 answers this one byte

/* ---- ID card ---- */
/* Three card kinds share the reader protocol; the holder's data of each lie
 * at their own byte offsets of the 256-byte text message (UCS-2 little
 * endian, fields padded with blanks); byte 248 holds "I" on a foreigner's
 * card and "J" on a Hong Kong, Macao and Taiwan residence permit. */
enum class IdKind { Resident, Foreigner, HongKongMacaoTaiwan };
struct IdHolder {
    IdKind kind = IdKind::Resident;
    std::string name, nameEn, sex, nation, birth, address, number, authority, validFrom, validTo, version, passNumber;
};
/* The holder of each kind's card (the resident card's fields are the kId*
 * constants below). */
IdHolder ResidentHolder();
IdHolder ForeignerHolder();  // SMITH, JOHN / 约翰, USA, office code 1500, version 03
IdHolder HmtHolder();        // 李四, pass number H00000001, version 01
/* The text message of a holder's card. */
Bytes IdText(const IdHolder& holder);
/* Text message, 256 bytes of UCS-2 little endian, fields padded with blanks:
 * name 15 chars, sex 1, nation 2, birth 8, address 35, number 18, authority 15,
 * valid from 8, valid to 8, reserved 18. */
constexpr const char* kIdName = "张三";
constexpr const char* kIdSex = "1";
constexpr const char* kIdNation = "01";
constexpr const char* kIdBirth = "19900307";
constexpr const char* kIdAddress = "北京市东城区测试路1号";
constexpr const char* kIdNumber = "110101199003071233";
constexpr const char* kIdAuthority = "北京市公安局东城分局";
constexpr const char* kIdValidFrom = "20200101";
constexpr const char* kIdValidTo = "20400101";
constexpr const char* kIdNewAddress = "北京市海淀区新址路2号";  // appended address, 35 chars
constexpr int kIdTextSize = 256;
constexpr int kIdPhotoSize = 1024;        // placeholder: byte i = (i * 7 + 3) & 0xFF
constexpr int kIdFingerprintSize = 1024;  // placeholder: byte i = (i * 13 + 5) & 0xFF
constexpr int kIdAppMsgSize = 70;
Bytes IdText();  // the resident card's
Bytes IdPhoto();
Bytes IdFingerprint();
Bytes IdAppMsg();
/* The data of a base-message read: text length (2), photo length (2), text,
 * photo; with fingerprint: the three lengths, text, photo, fingerprint. */
Bytes IdBaseMessage(const Bytes& photo = IdPhoto(), const Bytes& text = IdText());
Bytes IdBaseFpMessage(const Bytes& photo = IdPhoto(), const Bytes& text = IdText(),
                      const Bytes& fingerprint = IdFingerprint());
/* 0x1306: 10 bytes, the product keeps the first 8. */
Bytes IdSerial();       // 01 23 45 67 89 AB CD EF 5A A5
/* 0x1305 and FF 10 34 00 00: manage number, 8 bytes. */
Bytes IdManageInfo();   // 11 22 33 44 55 66 77 88
/* GA 467 find (0x2001, SW3 9F) and select (0x2002, SW3 90) data. */
Bytes IdFindData();     // 00 00 00 00
Bytes IdSelectData();   // 00 00 00 00 00 00 00 00

/* ---- Processor cards ---- */
/* Contact slot index 0 (framed 0x2701 data 00, APDU slot code 0x0400) holds
 * the contact card; index 1 (framed data 01, APDU slot code 0x0100) holds a
 * SAM card; the other slots are empty. */
Bytes ContactAtr();     // 3B 6A 00 00 "VEXOCARD01"
Bytes SamCardAtr();     // 3B 68 00 00 "VEXOPSAM"
/* Contactless type A processor card. */
Bytes RfAUid();         // 04 A1 B2 C3
Bytes RfAAts();         // 06 75 77 81 02 80
/* Contactless type B processor card: its answer to request. */
Bytes RfBAtqb();        // 50 12 34 56 78 00 00 00 00 00 71 71
/* Every processor card (and the ID card through 0x1307) answers:
 *   00 A4 .. (select)           90 00
 *   00 84 00 00 Le (challenge)  Le bytes 11 22 33 .. (byte i = (i+1)*0x11), 90 00
 *   00 B0 P1 P2 Le (read)       Le bytes, byte i = (P2 + i) & 0xFF, 90 00
 *   anything else               6D 00
 * The framed variant hands the whole answer (with its two status bytes) back
 * as reply data. */
Bytes CardAnswer(const Bytes& apdu);

/* ---- Bank cards (EMV / PBOC) ---- */
/* The contact card and the type A card are payment cards besides: the
 * contact card holds the debit application kDebitAid, listed in the payment
 * system environment "1PAY.SYS.DDF01" (directory SFI 1); the type A card
 * holds the credit application kCreditAid (listed first in the proximity
 * environment "2PAY.SYS.DDF01") and the debit application. Their data and
 * behaviour are in EmvCard.h. */
constexpr const char* kDebitAid = "A000000333010101";
constexpr const char* kCreditAid = "A000000333010102";
constexpr const char* kDebitPan = "6200000000000001";   // 5A of the contact card
constexpr const char* kCreditPan = "6258000000000002";  // 5A of the type A card
constexpr const char* kBankExpiry = "301231";           // 5F24 YYMMDD
constexpr const char* kBankHolder = "ZHANG/SAN";        // 5F20, padded with zero bytes to 26
/* Two-key triple-DES key of the application cryptograms: the cryptogram is
 * the CBC-MAC (zero IV, padding 80 00 ..) of the GENERATE AC data followed
 * by the ATC; the ARPC the issuer sends is the encryption of the ARQC XOR
 * (ARC, 6 zero bytes). */
Bytes BankCardKey();  // 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF
/* Electronic-cash values (GET DATA): balance 9F79, limit 9F77, single-
 * transaction limit 9F78, 6 BCD bytes each. */
constexpr const char* kEcBalance = "000000012345";
constexpr const char* kEcLimit = "000000100000";
constexpr const char* kEcSingleLimit = "000000050000";
constexpr uint16_t kLastOnlineAtc = 3;   // 9F13
/* The application transaction counter starts at kFirstAtc; every GENERATE AC
 * (and every quick GET PROCESSING OPTIONS) adds 1 before it answers. */
constexpr uint16_t kFirstAtc = 7;

/* ---- Contactless memory cards ---- */
/* M1 (1K): UID, 64 blocks of 16 bytes. Block 0 = UID, BCC, 08 04 00, then
 * 62 63 .. 69; a data block n holds 16 bytes of value n; each sector trailer
 * holds key A FF*6, access bits FF 07 80 69, key B FF*6. */
Bytes M1Uid();          // 5A 3C 96 0F
std::array<uint8_t, 16> M1InitialBlock(int block);
/* Answer to reset of the APDU terminal's M1 slot (FF 00 46 00 00 on slot 21)
 * and of its contactless type A slot (slot 17):
 *   ATQA (2) | UID (4) | SAK (1) | ATS length (1) | ATS
 * M1: 04 00, M1Uid, 08, 00. Type A: 04 00, RfAUid, 20, 06, RfAAts. */
Bytes M1ResetAnswer();
Bytes RfAResetAnswer();
/* M0: 7-byte UID, 49 blocks (0..48) of 4 bytes, block n = n n n n; key 16 zero bytes. */
Bytes M0Uid();          // 04 11 22 33 44 55 66

/* ---- Magnetic stripe ---- */
constexpr const char* kTrack1 = "B6200000000000001^VEXO/TEST^30121010000000000000";
constexpr const char* kTrack2 = "6200000000000001=30121010000000000";
constexpr const char* kTrack3 = "";  // empty ("E" in the APDU terminal's text)

/* ---- PIN pad, QR reader, fingerprint module ---- */
constexpr const char* kDefaultPin = "123456";  // keyed text of 0x2005
constexpr const char* kDefaultQr = "VEXO-QR-0001";
constexpr int kFpFeatureSize = 512;  // 0x2205: byte i = (i * 3 + 1) & 0xFF
Bytes FpFeature();

/* ---- Status bytes of the framed terminal (byte 12 / SW3) ---- */
constexpr uint8_t kOk = 0x90;
constexpr uint8_t kNoAppMsg = 0x91;       // SW3 of an Id reply: no appended address
constexpr uint8_t kGaFindOk = 0x9F;       // GA 467 find card
constexpr uint8_t kNoIdCard = 0x80;       // find: no ID card on the reader
constexpr uint8_t kSelectFailed = 0x81;   // select before find, or no card
constexpr uint8_t kNoCard = 0x82;         // empty slot or field (power on, find)
constexpr uint8_t kAuthFailed = 0x83;     // M1/M0 key wrong, or block not authenticated
constexpr uint8_t kMagTimeout = 0x84;     // no swipe within the read's time-out
constexpr uint8_t kMagCancelled = 0x85;   // the read was cancelled by 0x1502
constexpr uint8_t kKeypadTimeout = 0x86;  // no PIN keyed within the time-out
constexpr uint8_t kNoMatch = 0x08;        // 0x2208: the two features differ
constexpr uint8_t kBadLength = 0x67;      // request data of the wrong size
constexpr uint8_t kUnknownCommand = 0xFE;

/* ---- Status words of the APDU terminal (before its closing 90 00) ---- */
constexpr uint16_t kSwOk = 0x9000;
constexpr uint16_t kSwNoCard = 0x6A82;
constexpr uint16_t kSwNotYet = 0x6300;    // magnetic or QR poll: nothing read yet
constexpr uint16_t kSwAuthFailed = 0x6982;
constexpr uint16_t kSwWrongLength = 0x6700;
constexpr uint16_t kSwUnknown = 0x6D00;

}  // namespace vexo_card_emu

#endif
