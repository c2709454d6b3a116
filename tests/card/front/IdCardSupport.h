/* ID-card test helpers: the front library's ID-card calls, the expected
 * record fields of each emulated card kind, and a JPEG check. */
#ifndef TESTS_CARDEON_IDCARDSUPPORT_H
#define TESTS_CARDEON_IDCARDSUPPORT_H

#include <string>
#include <vector>

#include "FrontTree.h"

namespace cardeon_test {

typedef int IdReadFn(unsigned char CardType, unsigned char InfoEncoding, char* IdCardInfo, unsigned long long TimeOutMs);
typedef int GetterFn(unsigned char* Out);
typedef int RawFn(unsigned char*, long*, unsigned char*, long*, unsigned char*, long*);
typedef int PhotoBufferFn(int WltBmpJpg, unsigned char* PhotoBuffer, long* PhotoBufferLen);

/* Fields 0 to 13 of the IdCardInfo record of a holder, in UTF-8. */
std::vector<std::string> ExpectedTextFields(const vexo_card_emu::IdHolder& holder);
/* The record split at ":" (empty parts kept). */
std::vector<std::string> SplitRecord(const std::string& record);
/* Base64 decoded by OpenSSL. */
std::string Unbase64(const std::string& text);
/* Width and height of a JPEG decoded by libjpeg (0 x 0 when it is none), and
 * its pixels, R, G, B, top row first. */
struct DecodedJpeg {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};
DecodedJpeg DecodeJpeg(const std::string& jpeg);
/* The JPEG that a photo message must give: decoded by the photo decoder at
 * welkorPath and compressed here with libjpeg at quality 70, top row first. */
std::string ExpectedPhotoJpeg(const Bytes& message, const std::string& welkorPath);

}  // namespace cardeon_test

#endif
