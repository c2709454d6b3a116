/* The driver's process-wide state. */
#include "OvrDriverState.h"

#include <cstdlib>
#include <cstring>

#include "JPG/JPGJfif.h"

namespace ovrlld {

// Puts the driver's shared objects into an idle start, mostly null pointers, zero sizes and
// cleared flags. A load-time initialiser then copies the standard JPEG tables into their arrays.
// The two free functions at the end bring the heap buffers held here back to the idle state, so
// they can be filled again. Neither takes a lock, so no other thread may use those buffers during
// the call.
CScannerManager* pManager = nullptr;
CImvara* pImvara = nullptr;
IoObject* pIo = nullptr;
CScanner* pScanner = nullptr;
char szTargetDeviceName[kTargetNameSize] = {};

Ovr_InquiryData InquiryData = {};
NVMDATA NvmScanner = {};
uint8_t bAccessoriyState[8] = {};
uint8_t bImprinterStatus = 0;
uint8_t bEndorserStatus = 0;
uint8_t EndorserInquiryData[kEndorserInquirySize] = {};
uint8_t NvmEndorser[128] = {};
uint16_t wImprinterVersion = 0;
// Length of the pointer array below. FreeUltraSonicRecords uses it as its loop bound, so count and
// array have to be set together.
uint8_t bUltraSonicSensorCount = 0;
void** ppUltraSonicConcernAreaParameterArray = nullptr;

SCANPARAMETER gSaveScanParameter = {};
SCANPARAMETER gFirmwareScanParameter = {};
bool blHadSendScanParameter = false;
bool blHadSendGammaTable = false;
uint8_t bGammaTable[8][256] = {};
// The weights add up to 1, so a grey pixel keeps its level: red, green and blue at 200 give a luma
// of 200.
double fYCCComponents[3] = {0.299, 0.587, 0.114};
uint16_t wTuneScanLength[4] = {};
uint16_t wTuneScanDirection[4] = {};
uint8_t bMicrDataBuffer[80] = {};
BatchScanParameter gBatchScanParameter = {};
uint8_t bJx4ASICSend2DConvolutionData[13] = {};
uint8_t DriverParameterImprinter_Enable[32] = {};
// This pointer and the three imprinter pointers after it own arrays that FreeImprinterBuffers
// releases with delete[], so they must come from new[].
uint8_t* pDriverParameterImprinter_SendDigitFont = nullptr;
uint32_t dwDriverParameterImprinter_SendDigitFont_Size = 0;
uint8_t* pDriverParameterImprinter_SendDateTimeSymbolData = nullptr;
uint32_t dwDriverParameterImprinter_SendDateTimeSymbolData_Size = 0;
uint8_t* pImprinterPrintOutDataBuffer = nullptr;
uint32_t dwImprinterPrintOutDataBuffer_Size = 0;
uint8_t* pDriverParameterImprinter_PageSettingParameter = nullptr;
uint16_t wDriverParameterImprinter_PageSettingparameter_Num = 0;
uint32_t dwImprinterCountInitialValue = 0;
uint32_t dwImprinterCountLength = 0;
uint32_t dwImprinterCountYPosition = 0;
uint32_t dwImprinterPrintOutYPosition = 0;
uint32_t dwImprinterDateTimeYPosition = 0;
uint16_t wStripColor = 0;
std::atomic<uint32_t> dwScanningPage{0};
bool blAPJobWorking = false;
uint16_t bSkewAngle[kSkewAngleQueueSize] = {};

bool gblCalibration_AlreadySendCmdToFW = false;
bool gblCalibration_Success = false;

crit_Info csScanningStatus;
mutex_Info mutexBackgroundVars;
cond_Info condBackgroundComplete;

bool blUsePRNU = false;
uint8_t SavedRawDataControl[32] = {};
uint8_t struControlRawData[16] = {};
uint8_t struRawDataFormat[32] = {};
uint8_t PrnuRawDataFormat[32] = {};

uint8_t bDQT_Y[64];
uint8_t bDQT_C[64];
uint8_t bDHT_Y_DC_L[16];
uint8_t bDHT_Y_AC_L[16];
uint8_t bDHT_C_DC_L[16];
uint8_t bDHT_C_AC_L[16];
uint8_t bDHT_Y_DC_V[256];
uint8_t bDHT_Y_AC_V[256];
uint8_t bDHT_C_DC_V[256];
uint8_t bDHT_C_AC_V[256];

namespace {

/* The device's JPEG data uses the format's standard tables until a tagged
 * send replaces them. */
void CopyHuffman(const imva::JpgHuffmanSpec& spec, uint8_t* bits, uint8_t* values) {
    // The lengths come from the spec's arrays because bits and values are plain pointers here; the
    // destinations must be at least that large.
    std::memcpy(bits, spec.bits, sizeof spec.bits);
    std::memcpy(values, spec.values, sizeof spec.values);
}

// The constant exists to run this code during the dynamic initialisation of this translation unit.
// Static initialisers elsewhere have no fixed order against it and could still see zeroed tables.
const bool kStandardTablesAtLoad = [] {
    std::memcpy(bDQT_Y, imva::jpgAnnexKLuminanceQuant, sizeof bDQT_Y);
    std::memcpy(bDQT_C, imva::jpgAnnexKChrominanceQuant, sizeof bDQT_C);
    CopyHuffman(imva::jpgAnnexKDCLuminance, bDHT_Y_DC_L, bDHT_Y_DC_V);
    CopyHuffman(imva::jpgAnnexKACLuminance, bDHT_Y_AC_L, bDHT_Y_AC_V);
    CopyHuffman(imva::jpgAnnexKDCChrominance, bDHT_C_DC_L, bDHT_C_DC_V);
    CopyHuffman(imva::jpgAnnexKACChrominance, bDHT_C_AC_L, bDHT_C_AC_V);
    return true;
}();

}  // namespace

uint8_t bEnableMicr = 0;

void FreeUltraSonicRecords() {
    if (ppUltraSonicConcernAreaParameterArray) {
        // Records are released with free and the array with delete[], so they must come from
        // malloc and new[] respectively. The count is needed here and may be zeroed only
        // afterwards.
        for (uint8_t i = 0; i < bUltraSonicSensorCount; ++i) std::free(ppUltraSonicConcernAreaParameterArray[i]);
        delete[] ppUltraSonicConcernAreaParameterArray;
        ppUltraSonicConcernAreaParameterArray = nullptr;
    }
    bUltraSonicSensorCount = 0;
}

// Deleting null does nothing and each pointer is nulled after its release, so a repeated call has
// no effect.
void FreeImprinterBuffers() {
    delete[] pDriverParameterImprinter_SendDigitFont;
    pDriverParameterImprinter_SendDigitFont = nullptr;
    dwDriverParameterImprinter_SendDigitFont_Size = 0;
    delete[] pDriverParameterImprinter_SendDateTimeSymbolData;
    pDriverParameterImprinter_SendDateTimeSymbolData = nullptr;
    dwDriverParameterImprinter_SendDateTimeSymbolData_Size = 0;
    delete[] pImprinterPrintOutDataBuffer;
    pImprinterPrintOutDataBuffer = nullptr;
    dwImprinterPrintOutDataBuffer_Size = 0;
    delete[] pDriverParameterImprinter_PageSettingParameter;
    pDriverParameterImprinter_PageSettingParameter = nullptr;
    wDriverParameterImprinter_PageSettingparameter_Num = 0;
}

}  // namespace ovrlld
