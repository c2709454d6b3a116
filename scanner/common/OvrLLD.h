/* The flat interface of the driver library OvrLLD, the one declaration that
 * its definitions and its callers (the SANE backend binds it by name) include.
 * Functions return 1 on success and 0 on failure and leave the reason in the
 * status pair (GetScannerStatus, GetScannerStatusEx, GetLastStatusCode);
 * the few that always return 1 say so. */
#ifndef OVRLLD_OVRLLD_H
#define OVRLLD_OVRLLD_H

#include <cstdint>

#include "OvrLLDTypes.h"

#pragma pack(push, 1)
/* Front-panel button information (24 bytes). */
typedef struct BUTTONINFO {
    uint32_t Ability1;
    uint16_t ReservedA;  // number of buttons
    uint16_t MapIndex;
    uint8_t Reserved[16];
} BUTTONINFO;

/* State of the front-panel buttons (16 bytes). */
typedef struct READBUTTONINDEX {
    uint8_t PressState;
    uint8_t ButtonIndex[5];
    uint8_t FuncNum;
    uint8_t Reserved[9];
} READBUTTONINDEX;
#pragma pack(pop)
static_assert(sizeof(BUTTONINFO) == 24, "BUTTONINFO size");
static_assert(sizeof(READBUTTONINDEX) == 16, "READBUTTONINDEX size");

/* Operations of GeneralOperation. */
enum : uint8_t { GENOP_READ = 1, GENOP_SEND = 2 };
/* Every export is visible; the library hides everything else. */
#define OVRLLD_API __attribute__((visibility("default")))

/* Element type of a tagged value (see GeneralOperation). */
typedef uint32_t DDS_DATA_TYPE;

/* The JFIF writer's record as the driver exports it (tables in natural
 * order, streams with APP0); zeroed before the first call of a page. */
typedef struct OvrJFIFRecord {
    uint8_t* pJFIF;
    int32_t nJFIFSize;
    int32_t nJFIFMemSize;
    int32_t nBitPerPixel;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nHeightStrip;
    int32_t nResolutionX;
    int32_t nResolutionY;
    int32_t nSampling;
    int32_t nDRI;
    const uint8_t* pLumaTable;
    const uint8_t* pChromaTable;
    struct {
        uint8_t* pJFIFMem;
        int32_t nHasHeader;
        int32_t nRSTCount;
        int32_t nHeightPos;
        int32_t nDRINumPos;
    } in;
} OvrJFIFRecord;

extern "C" {

/* Lifecycle and status. */
OVRLLD_API uint32_t InitializeDriver();
OVRLLD_API uint32_t InitializeScanner();
OVRLLD_API uint32_t TerminateDriver();  // always 1
OVRLLD_API uint32_t ResetScanner(void* unused);
OVRLLD_API uint32_t GetScannerAbility(SCANNERABILITY* ability);
OVRLLD_API uint32_t GetLogicalScannerAbility(SCANNERABILITY* ability, uint8_t unit);
OVRLLD_API uint32_t GetScannerAbilityEx(SCANNERABILITYEX* ability);
OVRLLD_API uint32_t GetLogicalScannerAbilityEx(SCANNERABILITYEX* ability, uint8_t unit);
/* Always 1. */
OVRLLD_API uint32_t GetScannerStatus(uint8_t* unused1, uint8_t* unused2, uint8_t* unused3, uint8_t* status);
OVRLLD_API uint32_t GetScannerStatusEx(uint8_t* unused1, uint8_t* unused2, uint8_t* unused3, uint32_t* status);
/* Always 1; a pending warm-up or calibration is polled on the device. */
OVRLLD_API uint32_t GetLastStatusCode(void* unused, int64_t* status);
OVRLLD_API uint32_t SelectDevice(const char* name);

/* Devices: mode 0 the attached ones, mode 1 the supported ones. Always 1. */
OVRLLD_API uint32_t GetDeviceList(ovrlld::DeviceInformation** list, uint32_t* count, uint32_t mode);
OVRLLD_API uint32_t DestroyDeviceList(ovrlld::DeviceInformation* list);
OVRLLD_API uint32_t GetOperatingDeviceName(char* buffer, uint32_t size);

/* NVM records. */
OVRLLD_API uint32_t ReadNVMData(NVMDATA* record);
OVRLLD_API uint32_t WriteNVMData(NVMDATA* record);
OVRLLD_API uint32_t SetNVRAMValue(void* buffer, uint32_t size, uint16_t tag);
OVRLLD_API uint32_t SendEdgeData(EDGEDATA* edge, uint8_t scanMethod);
OVRLLD_API uint32_t TestNVM();
OVRLLD_API uint32_t InitializeNVM(NVMINITDATA* init);
OVRLLD_API uint32_t CheckNVMData(NVMINITDATA* init);
OVRLLD_API uint32_t ReadQuellNVMData(uint8_t* record);
OVRLLD_API uint32_t WriteQuellNVMData(uint8_t* record);

/* Extended device operations. The lamp functions always return 1. */
OVRLLD_API uint32_t GetLightStatus(uint8_t* status);
OVRLLD_API uint32_t LampOn();
OVRLLD_API uint32_t LampOff();
OVRLLD_API uint32_t LampDim();
OVRLLD_API uint32_t FlatbedTransLightSwitch();
OVRLLD_API uint32_t SetPowerSaveTime(uint16_t time);
OVRLLD_API uint32_t SetPowerSavingTime(uint16_t time);
OVRLLD_API uint32_t SendDateTime();
OVRLLD_API uint32_t ScanToTestCommand(uint8_t* information);  // 36 bytes
OVRLLD_API uint32_t ReadScanToTestData(uint32_t length, uint8_t* data);
OVRLLD_API uint32_t SendPowerOffTime(uint16_t time);
OVRLLD_API uint32_t ReadLearningStatus(uint32_t length, uint8_t* data);
OVRLLD_API uint32_t SendLearningStatus(uint32_t length, uint8_t* data);
OVRLLD_API uint32_t IsCalibrationDataFileExist(uint8_t* exists);
OVRLLD_API uint32_t ResetCalibrationData(uint16_t* result);
OVRLLD_API uint32_t DoCalibrationData();

/* Device services. */
OVRLLD_API uint32_t InitialButton(BUTTONINFO* info);
OVRLLD_API uint32_t ReadPushButton(READBUTTONINDEX* state);
OVRLLD_API uint32_t CheckPushButton();
OVRLLD_API uint32_t ResetPushButton();
OVRLLD_API uint32_t SendRawDataControl(uint8_t* control);  // 32 bytes
OVRLLD_API uint32_t ShadingCalibration(long argument);
OVRLLD_API uint32_t SendControlRawData(uint8_t* control, uint8_t* format);  // 16 and 32 bytes
OVRLLD_API uint32_t ReadRawData(uint8_t* buffer, uint32_t size);
OVRLLD_API uint32_t ReadFlashRAMInfo(uint8_t* information);  // 40 bytes
OVRLLD_API uint32_t ReadFlashRAMData(uint8_t* buffer, uint32_t size);
OVRLLD_API uint32_t WriteFlashRAMData(uint8_t* data, uint32_t size, uint32_t qualifier);
OVRLLD_API uint32_t EraseIRBaseValue();
OVRLLD_API uint32_t ReadUltraSonicRawData(uint8_t* buffer, uint32_t size);
OVRLLD_API uint32_t SetLEDNumber(uint8_t number);
OVRLLD_API uint32_t ReadLEDNumber(uint8_t* number);
OVRLLD_API uint32_t InitializeScanProfileList();
OVRLLD_API uint32_t ReadScanProfileListInfo(uint32_t* information);  // three values
OVRLLD_API uint32_t ReadScanProfileList(uint8_t* buffer, uint32_t size);
OVRLLD_API uint32_t WriteScanProfileList(uint8_t* buffer, uint32_t size);
OVRLLD_API uint32_t WriteNetworkValue(uint16_t type, uint32_t length, uint8_t* data);
OVRLLD_API uint32_t ReadNetworkValue(uint16_t type, uint32_t length, uint8_t* data);
/* Not supported by the device family: they do nothing. */
OVRLLD_API uint32_t GetRawDataInfo();
OVRLLD_API uint32_t ReadCaliFormat();
OVRLLD_API uint32_t ReadPRNURaw();
OVRLLD_API uint32_t DetectFirmwareStatus();
OVRLLD_API uint32_t DownLoadFirmware();
OVRLLD_API uint32_t ReadAsicRegister();
OVRLLD_API uint32_t SendAsicRegister();
OVRLLD_API uint32_t WriteAsicRegister();
OVRLLD_API uint32_t DetectOtherAccessories(uint8_t* buffer, uint16_t size);
OVRLLD_API uint32_t DoPaperFeed();
OVRLLD_API uint32_t LeadingSideEdge();
OVRLLD_API uint32_t SetConvolution();
OVRLLD_API uint32_t SetLCD_String();
OVRLLD_API uint32_t GetLCD_String(uint8_t* first, uint8_t* second);
OVRLLD_API uint32_t SaveFirmDebug();
OVRLLD_API uint32_t SendOpticalUnitControl();

/* Scans. Setters store values for the next job; the read calls pull the
 * page that StartScan started until GetEOPStatus reports its end. */
OVRLLD_API uint32_t SetScanParameter(SCANPARAMETER* parameter);
OVRLLD_API uint32_t SetBatchScanParameter(BatchScanParameter* parameter);  // always 1
OVRLLD_API uint32_t SetGammaTable(uint8_t* table, uint8_t colour, uint16_t size);  // always 1
OVRLLD_API uint32_t SetGamma16BitTable(uint16_t* table, uint8_t colour);
OVRLLD_API uint32_t TuneScanLength(uint16_t direction, uint16_t lines, uint8_t portion);  // always 1
OVRLLD_API uint32_t SwitchStrip(uint16_t colour);                                         // always 1
OVRLLD_API uint32_t SetSpeedMode(uint8_t mode);                                           // always 1
OVRLLD_API uint32_t StartScanJob();                                                       // always 1
OVRLLD_API uint32_t EndScanJob();
OVRLLD_API uint32_t StartScan();
OVRLLD_API uint32_t ReadScan(uint8_t* unused, uint8_t* buffer, uint32_t count);
OVRLLD_API uint32_t ReadScanEx(IO_STATUS* status);
OVRLLD_API uint32_t ReadScanEx2(IO_STATUS2* status);
OVRLLD_API uint32_t GetEOPStatus();
OVRLLD_API uint32_t StopScan();
OVRLLD_API void DoCancel();
OVRLLD_API uint32_t GetADFStatus(uint8_t* status);
OVRLLD_API uint32_t GetBackgroundRaster(uint8_t* buffer, uint32_t size);
OVRLLD_API uint32_t GetMicrData(T_MICR_DATA* record);  // always 1
/* Index and count (WORDs), then 2 x count positions (DWORDs), host order. */
OVRLLD_API uint32_t SendUltraSonicConcernArea(const uint8_t* record);
OVRLLD_API uint32_t Send2DConvolutionFilter(uint8_t on, const int8_t* coefficients);  // 24 values; always 1
/* The intelligent multifeed calls report a device failure in the status
 * pair and return 1. */
OVRLLD_API uint32_t ResetIntelligentMultiFeedData();
OVRLLD_API uint32_t ManageIntelligentMultiFeedData(uint8_t mode, uint32_t size, uint32_t* buffer);
OVRLLD_API uint32_t SaveIntelligentMultiFeedState();
OVRLLD_API uint32_t SetImprinterParameter(const ImprinterParameter* parameter, const uint8_t* digitFont,
                                          const uint8_t* printOut, const uint8_t* dateTimeSymbols);
OVRLLD_API uint32_t GetImprinterStatus(uint8_t* status);
OVRLLD_API uint32_t DoEjectPaperAfterScan(uint8_t mode);

/* The JFIF writer: result 1 or a negative code. */
OVRLLD_API int OvrJFIFGetQuantTb(int nSize, int nChannels, int nSampling, int nDocWidth, int nDocHeight,
                                 uint8_t* pLumaTable, uint8_t* pChromaTable);
OVRLLD_API int OvrJFIFGetQuantTbQuality(int nQuality, int nSampling, int nChannels, uint8_t* pLumaTable,
                                        uint8_t* pChromaTable);
OVRLLD_API int OvrJFIFGetQuantTbImva(int nQuality, uint8_t* pLumaTable, uint8_t* pChromaTable);
OVRLLD_API int OvrJFIFGetDRI(int nSampling, int nBitPerPixel, int nWidth, int nHeightStrip, int* pnDRI);
OVRLLD_API int OvrJFIFWrite(OvrJFIFRecord* record, const uint8_t* pECSData, int nECSDataSize, int nDoWriteHeader);
OVRLLD_API void OvrJFIFFree(OvrJFIFRecord* record);

/* Tagged values: operation GENOP_READ or GENOP_SEND, tag, element type and
 * count, data in host order. */
OVRLLD_API uint32_t GeneralOperation(uint8_t operation, uint16_t tag, DDS_DATA_TYPE dataType, uint16_t count, void* data);

}  // extern "C"

#endif
