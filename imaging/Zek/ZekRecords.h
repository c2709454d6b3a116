/* Records of the line-analysis toolkit: the growable buffer, the signal
 * (a buffer of doubles with its normalisation settings), the centroid of a
 * point set and the image record. Records carry the allocation group their
 * blocks belong to and how those blocks are obtained. */
#ifndef ZEK_RECORDS_H
#define ZEK_RECORDS_H

#include <cstdint>

namespace imva {

/* Allocation modes of a record's block. */
constexpr int32_t kZekTracked = 1; /* a tracked toolkit block (ZekAllocate in lGroup) */
constexpr int32_t kZekPlain = 2;   /* a plain library block (AllocateMemory, FreeMemory) */

struct zek_s_Buf {
    void* cpBuf;         /* the data */
    int32_t iBufSize;    /* capacity in bytes */
    int32_t iDataNumber; /* elements in use */
    uint64_t lGroup;     /* group of every allocation of cpBuf */
    int32_t iAllocMode;  /* kZekTracked or kZekPlain */
};

/* Normalisation bits of zek_s_Signal::iNormState: bit 0 accepts resampled
 * data, bits 1 and 2 ask for a normalisation; after one, the field holds
 * the mode applied. */
constexpr int32_t kZekNormAccept = 1;
constexpr int32_t kZekNormRange = 2; /* into [dLow, dHigh] */
constexpr int32_t kZekNormPeak = 4;  /* largest value becomes dHigh */

struct zek_s_Signal {
    void* cpBuf;
    int32_t iBufSize;
    int32_t iDataNumber;
    uint64_t lGroup;
    int32_t iAllocMode;
    double dScale;
    double dLow;
    double dHigh;
    int32_t iNormState;
};

struct zek_s_Centroid {
    int32_t iValid;
    int32_t iScale; /* fixed-point factor of iScaledX, iScaledY */
    double dMeanX;
    double dMeanY;
    int32_t iScaledX;
    int32_t iScaledY;
};

struct zek_s_Image {
    uint8_t* cpData;
    int32_t iWidth;
    int32_t iHeight;
    uint16_t wXResolution;
    uint16_t wYResolution;
    uint8_t bBitsPerPixel;
    int32_t iBytesPerLine;
    uint64_t lGroup;
    int32_t iAllocMode; /* 1 tracked, 2 plain, else the caller's buffer */
};

/* An image whose pixels an operation built, with the buffer that owns them. */
struct zek_s_ImageBuf {
    zek_s_Image image;
    zek_s_Buf buf;
};

/* Set up a buffer or signal record: the fields in record order; the three
 * doubles of a signal are read through their addresses. */
void ZekInitBuffer(zek_s_Buf* buf, void* data, int32_t capacity, int32_t count, uint64_t group, int32_t mode);
void ZekInitSignal(zek_s_Signal* signal, void* data, int32_t capacity, int32_t count, const double* scale,
                   const double* low, const double* high, int32_t normState, uint64_t group, int32_t mode);
void ZekSetBufGroup(zek_s_Buf* buf, uint64_t group, int32_t mode);
void ZekSetImageBufGroup(zek_s_ImageBuf* record, uint64_t group, int32_t mode);

}  // namespace imva

#endif
