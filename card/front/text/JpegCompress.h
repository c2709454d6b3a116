/* Compression of 24-bit bottom-up BMP pictures (the decoded ID photo) to
 * baseline JPEG with libjpeg, into a file or into memory. */
#ifndef CARDEON_JPEGCOMPRESS_H
#define CARDEON_JPEGCOMPRESS_H

/* 0; -1 BmpFile cannot be opened; -2 it does not begin with "BM"; -3 not 24
 * bits per pixel; -4 JpgFile cannot be created; -5 the file is shorter than
 * its headers and the pixel rows they declare. */
long BmpFile2JpgFile(const char* BmpFile, const char* JpgFile, int Quality);

/* The same from BmpSize bytes in memory into Jpg, which holds JpgCapacity
 * bytes: 0 with *JpgLen set; -1 not "BM"; -2 not 24 bits per pixel; -5 the
 * picture is shorter than its rows; -6 the JPEG does not fit (nothing is
 * copied, *JpgLen untouched). */
long BmpBuffer2JpgBuffer(const unsigned char* Bmp, long BmpSize, unsigned char* Jpg, long JpgCapacity,
                         long* JpgLen, int Quality);

#endif
