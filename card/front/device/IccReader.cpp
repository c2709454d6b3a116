/* The ICC_Reader compatibility family: a small card-transport interface with
 * one fixed failure code per operation. Slot 0 stands for the contactless
 * type A card ("A"). */
#include <exception>

#include "DeviceState.h"
#include "FrontLibrary.h"
#include "TelvaneBinding.h"

extern "C" {
long CpuPowerOn(int Slot, unsigned char* ATRS, long* ATRSLen);
long CpuApdu(int Slot, long SendApduLen, const unsigned char* SendApdu, unsigned char* RecvApdu, long* RecvApduLen);
long CpuPowerOff(int Slot);
}

namespace {

long InnerReaderHandle = 0;

int SlotOf(int Slot) { return Slot == 0 ? 'A' : Slot; }

}  // namespace

CARDEON_API long ICC_Reader_Open() try {
    InnerReaderHandle = OpenDevice("AUTO", nullptr, nullptr);
    return InnerReaderHandle < 0 ? -11 : InnerReaderHandle;
} catch (const std::exception&) {
    return kFrontFailed;
}

CARDEON_API long ICC_Reader_Close(long ReaderHandle) {
    CloseDevice(ReaderHandle);
    InnerReaderHandle = 0;
    return 0;
}

CARDEON_API long ICC_Reader_PowerOn(long, int Slot, unsigned char* ATR) {
    long length = 0;
    return CpuPowerOn(SlotOf(Slot), ATR, &length) == 0 ? length : -2;
}

CARDEON_API long ICC_Reader_PowerOff(long, int Slot) { return CpuPowerOff(SlotOf(Slot)) == 0 ? 0 : -100; }

CARDEON_API long ICC_Reader_Application(long, int Slot, long Length, const unsigned char* Command,
                                        unsigned char* Response) {
    long length = 0;
    return CpuApdu(SlotOf(Slot), Length, Command, Response, &length) == 0 ? length : -4;
}

CARDEON_API long ICC_Reader_GetInputPin(long, int VoiceCode, char* Pin, int TimeOutSec) {
    if (!telvane::pKeybordGetInputPassword) return -5;
    return telvane::pKeybordGetInputPassword((unsigned char)VoiceCode, Pin, (unsigned char)TimeOutSec);
}
