#include "JPGMessages.h"

#include "ImvaDebug.h"

namespace imva {
namespace {

int nDoLibJPEG = 1;

}  // namespace

int jpgDoRunLibJPEG(int flag) {
    if (flag && nDoLibJPEG) {
        nDoLibJPEG = 0;
        IMVA_LOG(1, "JPGJpeg", "Warning!!LibJPEG throws exception.\n");
    }
    return nDoLibJPEG;
}

void jpgEncoderRun() {}
void jpgEncoderStop() {}
void jpgDecoderRun() {}
void jpgDecoderStop() {}

}  // namespace imva
