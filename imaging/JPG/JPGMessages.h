/* Message codes of the JPEG codec, the libjpeg switch and the run hooks. */
#ifndef JPG_MESSAGES_H
#define JPG_MESSAGES_H

namespace imva {

/* With a non-zero flag, stops using the system libjpeg for the rest of the
 * process. Returns whether libjpeg is still in use. */
int jpgDoRunLibJPEG(int flag);

void jpgEncoderRun();
void jpgEncoderStop();
void jpgDecoderRun();
void jpgDecoderStop();

}  // namespace imva

#endif
