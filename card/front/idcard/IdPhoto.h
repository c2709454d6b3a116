/* The holder's photo of the last card read as the card stores it (WLT), as
 * a 102 x 126 24-bit BMP picture decoded by libWelkor, or as a JPEG of
 * quality 70 compressed from that picture. */
#ifndef CARDEON_IDPHOTO_H
#define CARDEON_IDPHOTO_H

constexpr long kPhotoWidth = 102;
constexpr long kPhotoHeight = 126;
constexpr long kPhotoPixelsSize = 38556;  // the decoder's output
constexpr long kPhotoBmpSize = 38862;     // 54-byte headers and 126 rows of 308 bytes
/* Room for the JPEG of the photo: a picture of noise gives a little over
 * 10,000 bytes at quality 70; the buffer form needs this much. */
constexpr long kPhotoJpegMax = 20480;
constexpr int kPhotoJpegQuality = 70;

/* The JPEG of the stored photo into out (capacity bytes): 0 with *length;
 * -1 no photo stored; -11 no decoder; -12 the decoder failed; -14 the JPEG
 * could not be made or does not fit. */
int PhotoJpeg(unsigned char* out, long capacity, long* length);

#endif
