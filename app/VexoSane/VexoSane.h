/* The application's SANE client: free functions that list the SANE devices,
 * open one, set and read its options by name from text, and read pages into
 * the page list (VexoImageLink.h). All state is process-wide and unlocked:
 * callers use the layer from one thread at a time. */
#ifndef VEXO_APP_VEXOSANE_H
#define VEXO_APP_VEXOSANE_H

#include <cstddef>

typedef int Vexo_Int;
typedef unsigned int Vexo_UInt;
typedef char Vexo_Char;
typedef unsigned char Vexo_UChar;

enum Vexo_Status {
    Vexo_STATUS_GOOD = 0,
    Vexo_STATUS_INIT_FAILED = 1,
    Vexo_STATUS_GET_DEVICE_ERR = 2,
    Vexo_STATUS_DEVICE_NOEXIST = 3,
    Vexo_STATUS_OPEN_DEVICE_ERR = 4,
    Vexo_STATUS_OPEN_TIMEOUT = 5,  // also the answer of Vexo_StartScan for a page read to its end
    Vexo_STATUS_DEVICE_NOOPEN = 6,
    Vexo_STATUS_CONTROL_ERR = 7,
    Vexo_STATUS_GET_OPTION_ERR = 8,
    Vexo_STATUS_NO_SUPPORT = 9,
    Vexo_STATUS_OPT_NO_MEMORY = 10,
    Vexo_STATUS_OPT_ERR = 11,
    Vexo_STATUS_PARA_ERR = 12,
    Vexo_STATUS_START_NO_DOCS = 13,
    Vexo_STATUS_START_JAMMED = 14,
    Vexo_STATUS_BUFFER_NO_MEM = 15,
    Vexo_STATUS_EOF = 16,
    Vexo_STATUS_IMAGE_DEPTH_ERR = 17,
    Vexo_STATUS_CANCELLED = 18,
    Vexo_STATUS_DEVICE_BUSY = 19,
    Vexo_STATUS_COVER_OPEN = 20,
    Vexo_STATUS_IO_ERROR = 21,
    Vexo_STATUS_NO_MEM = 22,
    Vexo_STATUS_INVAL = 23,
    Vexo_STATUS_ACCESS_DENIED = 24,
};

/* Life cycle and devices. */
Vexo_Status Vexo_Initial();
Vexo_Status Vexo_QueryDevices();
Vexo_UInt Vexo_GetDeviceCounts();
/* The entry's texts; an empty text for an index without an entry. */
const Vexo_UChar* Vexo_GetDeviceName(Vexo_UInt index);
const Vexo_UChar* Vexo_GetDeviceVendor(Vexo_UInt index);
const Vexo_UChar* Vexo_GetDeviceModel(Vexo_UInt index);
const Vexo_UChar* Vexo_GetDeviceType(Vexo_UInt index);
Vexo_Status Vexo_OpenSaneDevice(Vexo_Int index);
/* Finds the options the application knows by name in the open device. */
Vexo_Status Vexo_FetchOptions();
void Vexo_CloseDevice();
void Vexo_Uninitial();

/* Scanning: one page per call, appended to the page list only when it was
 * read to its end; 5 (SANE's end of file) means success. */
Vexo_Status Vexo_StartScan();
Vexo_Status Vexo_CancleScan();
Vexo_Int Vexo_GetImageNum();
/* Makes page index the current page; its frame format, or -1. */
Vexo_Int Vexo_GetImage(Vexo_Int index);

/* The current page (a view into the page list, valid until it is emptied). */
extern unsigned char* buffer_image;
extern int buffer_image_width;
extern int buffer_image_height;
extern int buffer_image_bytesperline;
extern int buffer_image_size;
extern int buffer_image_depth;

/* Sets option `index` of the open device from text. */
Vexo_Status Vexo_SetOption(Vexo_Int index, const Vexo_Char* value);

/* Named setters: 9 when the device lacks the option, 6 when none is open. */
Vexo_Status Vexo_SetScanMode(const Vexo_Char* mode);
Vexo_Status Vexo_SetScanSource(const Vexo_Char* source);
Vexo_Status Vexo_SetBSeriesScanSource(const Vexo_Char* duplex);
Vexo_Status Vexo_SetScanResolution(Vexo_Int dpi);
Vexo_Status Vexo_DelBlank(const Vexo_Char* on);
Vexo_Status Vexo_DelBlankMode(const Vexo_Char* mode);
Vexo_Status Vexo_DelBlankThreshold(Vexo_Int threshold);
Vexo_Status Vexo_PunchHoleRemove(const Vexo_Char* on);
Vexo_Status Vexo_SetBrightness(Vexo_Int brightness);
Vexo_Status Vexo_SetContrast(Vexo_Int contrast);
Vexo_Status Vexo_SplitImage(const Vexo_Char* split);
Vexo_Status Vexo_CombineImage(const Vexo_Char* mode);
Vexo_Status Vexo_MultiStream(const Vexo_Char* mode);
Vexo_Status Vexo_SetScanUltrasonic(const Vexo_Char* on);
Vexo_Status Vexo_SetMultiFeedStop(const Vexo_Char* on);
Vexo_Status Vexo_SetMultiFeedStopMode(const Vexo_Char* mode);
Vexo_Status Vexo_RotatePage(const Vexo_Char* rotate);
Vexo_Status Vexo_AutoRotate(const Vexo_Char* mode);
Vexo_Status Vexo_ClosePowerSave();
Vexo_Status Vexo_ClosePowerOff();
Vexo_Status Vexo_ResetRollerCount();
Vexo_Status Vexo_ResetPadScanCount();

/* Text getters: copy at most size - 1 characters and a NUL into buf;
 * 8 when the option has no descriptor. */
Vexo_Status Vexo_GetSerialNumber(Vexo_Char* buf, size_t size);
Vexo_Status Vexo_GetCurScanMode(Vexo_Char* buf, size_t size);
Vexo_Status Vexo_GetCurScanSource(Vexo_Char* buf, size_t size);
Vexo_Status Vexo_GetCurScanUltrasonic(Vexo_Char* buf, size_t size);
/* Entry `index` of the option's string list. */
Vexo_Status Vexo_GetScanMode(Vexo_Int index, Vexo_Char* buf, size_t size);
Vexo_Status Vexo_GetScanSource(Vexo_Int index, Vexo_Char* buf, size_t size);

/* Integer getters: the value, or -1 (no such option), -2 (no device open),
 * -3 (no descriptor), -4 (not an integer, or not a range). */
Vexo_Int Vexo_GetRollerCount();
Vexo_Int Vexo_GetPadScanCount();
Vexo_Int Vexo_GetADFSimpleCount();
Vexo_Int Vexo_GetADFDuplexCount();
Vexo_Int Vexo_GetCurScanResolution();
Vexo_Int Vexo_GetScanResolutionMin();
Vexo_Int Vexo_GetScanResolutionMax();
Vexo_Int Vexo_GetScanResolutionStep();
/* Entries of the string list; -1 when the constraint is not a string list. */
Vexo_Int Vexo_GetScanModeCounts();
Vexo_Int Vexo_GetScanSourceCounts();

#endif
