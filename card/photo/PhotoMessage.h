/* The photo message as an ID card stores it and the bitmap it decodes to;
 * shared by the decoder, the test encoder and the card stack. */
#ifndef WELKOR_PHOTO_MESSAGE_H
#define WELKOR_PHOTO_MESSAGE_H

#include <cstdint>

namespace welkor {

constexpr int kPhotoMessageSize = 1024;
/* Message bytes 0 to 9 are the card's record header; byte i of the stream
 * (6 to 1019) is message byte i + 4, masked by exclusive-or. */
constexpr int kMessageBodyOffset = 10;
constexpr int kMessageToStream = 4;
constexpr int kStreamBodyEnd = 1020;
/* The byte with which the cards' photo records are masked. */
constexpr uint8_t kPhotoMaskByte = 0x3C;
/* A record as a card delivers it carries these marks; the ID-card reader
 * libraries test them before decoding. */
constexpr uint8_t kRecordMarks[3] = {'W', 'L', 'f'};
constexpr int kRecordVersionAt = 6;
constexpr uint8_t kRecordVersion = '2';
/* The ID-card reader library's scrambled form of a record: every byte XORed
 * with kScrambleByte, the key XORed over each group of 8 bytes, the halves of
 * every 32-byte block and of every 128-byte block exchanged. Obfuscation
 * only: nothing about it is secret or protective. */
constexpr uint8_t kScrambleByte = 0xA5;
constexpr uint8_t kScrambleKey[8] = {0x3B, 0x91, 0x2C, 0xE7, 0x48, 0xB5, 0x06, 0xDF};

constexpr int kPhotoWidth = 102;
constexpr int kPhotoHeight = 126;
constexpr int kPhotoRowBytes = 3 * kPhotoWidth;
constexpr int kPhotoBitmapSize = kPhotoRowBytes * kPhotoHeight;  /* 38,556 */

constexpr int kModeDecode = 498;
constexpr int kModeDecodeAndFile = 499;
constexpr int kUnpackDone = 1;
constexpr int kUnpackFailed = -1;

}  // namespace welkor

#endif
