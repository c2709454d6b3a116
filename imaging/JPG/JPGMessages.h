/* Message codes of the JPEG codec, their translation into the library's
 * result and status, the libjpeg switch and the run hooks. */
#ifndef JPG_MESSAGES_H
#define JPG_MESSAGES_H

#include <cstdint>

namespace imva {

/* Codes every routine of the codec's own engine returns; success is JPGMsg_Ok. */
constexpr int JPGMsg_Ok = 1;
constexpr int JPGMsg_Error = -1;
constexpr int JPGMsg_WrongArg = -2;
constexpr int JPGMsg_Exception = -3;
constexpr int JPGMsg_NotSupport = -4;
constexpr int JPGMsg_WrongSequence = -6;
constexpr int JPGMsg_Busy = -8;
constexpr int JPGMsg_NoMemory = -9;
constexpr int JPGMsg_BadPointer = -10;
constexpr int JPGMsg_DamagedData = -301;
constexpr int JPGMsg_DamagedStream = -302;

/* Translates a codec code into the exported functions' result; writes the
 * status behind pStatus when it is given. */
long jpgGetImvaMessage(int32_t message, long* pStatus);

/* With a non-zero flag, stops using the system libjpeg for the rest of the
 * process. Returns whether libjpeg is still in use. */
int jpgDoRunLibJPEG(int flag);

/* No Intel JPEG library is ever bound: always 0. */
int jpgDoRunIntelJpeg();

void jpgEncoderRun();
void jpgEncoderStop();
void jpgDecoderRun();
void jpgDecoderStop();

}  // namespace imva

#endif
