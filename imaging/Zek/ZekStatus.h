/* Status codes of the line-analysis toolkit and of the routines built on it
 * (form-line removal, the contour and signal routines of orientation
 * detection). 0 is success; every failure is a small negative value. */
#ifndef ZEK_STATUS_H
#define ZEK_STATUS_H

namespace imva {

constexpr int Zek_SUCCESS = 0;
constexpr int Zek_FITFAIL = -1;       /* a line fit is impossible */
constexpr int Zek_LOWMEMORY = -2;     /* an allocation failed */
constexpr int Zek_UNSUPPORTED = -3;   /* pixel depth not handled, or a list record not ready */
constexpr int Zek_PARAERROR = -4;     /* null pointer, mode or argument out of range */
constexpr int Zek_NOTFOUND = -5;      /* nothing found, or switched off; also an empty point list */
constexpr int Zek_ZEROMAGNITUDE = -6; /* first Fourier coefficient without magnitude */
constexpr int Zek_NODATA = -11;       /* empty list or buffer, or a record that refuses the data */
constexpr int Zek_CONSTANT = -12;     /* a constant signal cannot be normalised */
constexpr int Zek_BUFFERSMALL = -13;  /* the caller's output buffer is smaller than the result */
constexpr int Zek_SEEDMISMATCH = -24; /* the seed pixel of a fill already has the new value */

}  // namespace imva

#endif
