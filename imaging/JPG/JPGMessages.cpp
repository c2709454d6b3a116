/*
 * Translates the JPEG module's messages into result and status words, and holds the switch that
 * tells whether libjpeg may still be used. The encoder and decoder run and stop hooks are empty;
 * the two stop hooks are registered as lifecycle steps.
 */
#include "JPG.h"

#include "core/ImvaDebug.h"
#include "core/ImvaLifecycle.h"

namespace imva {
namespace {

// Starts at 1 and can only drop to 0; nothing sets it back.
int nDoLibJPEG = 1;

}  // namespace

long jpgGetImvaMessage(int32_t message, long* pStatus) {
    long result;
    long status;
    switch (message) {
        case JPGMsg_Error: result = -4000; status = -1007; break;
        case JPGMsg_WrongArg: result = -4003; status = -1007; break;
        case JPGMsg_Exception: result = -4004; status = -1015; break;
        case JPGMsg_NotSupport: result = -4002; status = -1007; break;
        case JPGMsg_WrongSequence: result = -4005; status = -1015; break;
        case JPGMsg_Busy: result = -4000; status = -1007; break;
        case JPGMsg_NoMemory: result = -4001; status = -1012; break;
        case JPGMsg_BadPointer: result = -4003; status = -1013; break;
        /* The caller keeps the image decoded so far; only the status tells. */
        case JPGMsg_DamagedData: result = 0; status = -1007; break;
        case JPGMsg_DamagedStream: result = -4005; status = -1007; break;
        default:
            // Unlisted messages go by sign: a negative one becomes the general error -4000 with
            // status -1007, zero or a positive one counts as success.
            result = message < 0 ? -4000 : 0;
            status = message < 0 ? -1007 : 0;
            break;
    }
    if (pStatus) *pStatus = status;
    return result;
}

int jpgDoRunIntelJpeg() { return 0; }

// A nonzero flag turns libjpeg off and logs the warning once; flag 0 just asks for the current
// state.
int jpgDoRunLibJPEG(int flag) {
    if (flag && nDoLibJPEG) {
        nDoLibJPEG = 0;
        IMVA_LOG(0x80000001, "JPGJpeg", "Warning!!LibJPEG throws exception.\n");
    }
    return nDoLibJPEG;
}

void jpgEncoderRun() {}
void jpgEncoderStop() {}
void jpgDecoderRun() {}
void jpgDecoderStop() {}

namespace {
/* The module reset runs the coders' stop hooks. */
const LifecycleSteps kLifecycle{
    {LifecycleStep::JpegEncoderStop, &jpgEncoderStop},
    {LifecycleStep::JpegDecoderStop, &jpgDecoderStop}
};
}  // namespace

}  // namespace imva
