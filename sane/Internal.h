/* Routines shared between the backend's units. */
#ifndef VEXO_SANE_INTERNAL_H
#define VEXO_SANE_INTERNAL_H

#include <sane/sane.h>

#include <string>

#include "Backend.h"
#include "Binding.h"

namespace ovrsane {

/* Option table (built at open) and the list routines. */
SANE_Status BuildOptionTable(Orvane_Scanner* s);
void FreeOptionValues(Orvane_Scanner* s);
SANE_Status add_color_mode(Orvane_Device* dev, color_mode mode, const char* name);
SANE_Status add_source_mode(Orvane_Device* dev, source_mode mode, const char* name);
source_mode match_source_mode(const Orvane_Device* dev, const char* name);
color_mode match_color_mode(const Orvane_Device* dev, const char* name);
int last_color_mode(const Orvane_Device* dev);
/* A FIXED millimetre value put on the ranges' millimetre step, away from 0
 * by less than a step: a range end on it keeps every pixel of the area. */
SANE_Word MmOnStep(SANE_Word mm);
/* The largest value of a range's step grid (min + k * quant) not above max. */
SANE_Word StepBelow(SANE_Word min, SANE_Word max, SANE_Word quant);
/* Largest scan width and length of a source in FIXED millimetres, on the step. */
SANE_Word SourceMaxWidth(const Orvane_Scanner* s, source_mode m);
SANE_Word SourceMaxLength(const Orvane_Scanner* s, source_mode m);
/* Free physical memory in MiB. */
SANE_Word AvailableMemoryMiB();

/* Option values set between the pages of a running job: a copy of the
 * handle's option side (made on the first such set; null without memory),
 * the side option reads answer from, and its take-over at the job's end. */
Orvane_Scanner* PendingOptions(Orvane_Scanner* s);
const Orvane_Scanner* OptionSide(const Orvane_Scanner* s);
void CommitPendingOptions(Orvane_Scanner* s);
void FreePendingOptions(Orvane_Scanner* s);

/* Dependent-option rules. */
bool color_mode_has_color(const Orvane_Scanner* s);
bool color_mode_has_gray(const Orvane_Scanner* s);
bool color_mode_has_bw(const Orvane_Scanner* s);
void OnColorModeChange(Orvane_Scanner* s);
void OnColorDropoutChange(Orvane_Scanner* s);
void OnAdvColorDropoutChange(Orvane_Scanner* s);
/* The scanner's own colour filter is asked for with the crop on: the page is
 * scanned in colour, cropped, and then read in the filter's channel, since
 * one channel alone can leave too little between the paper and the backing
 * for the crop to find the document's edges. */
bool FilterAfterCrop(const Orvane_Scanner* s);
void OnBinarizationChange(Orvane_Scanner* s);
void UpdateBinarizationInfo(Orvane_Scanner* s);
void OnBGProcessChange(Orvane_Scanner* s);
void UpdateBGProcessInfo(Orvane_Scanner* s);
void OnSourceModeChange(Orvane_Scanner* s);
void OnAutoScanSourceSettingChange(Orvane_Scanner* s);
void OnAutoCropDeskewChange(Orvane_Scanner* s);
void OnAdditionalLengthDetectionChange(Orvane_Scanner* s);
void OnStopScanAfterMultifeedChange(Orvane_Scanner* s);
void OnBlankPageRemovalModeChange(Orvane_Scanner* s);
void OnFormLineRemovalChange(Orvane_Scanner* s);
void OnDespeckleModeChange(Orvane_Scanner* s);
void UpdateCacheModeInfo(Orvane_Scanner* s);
void UpdateScanLengthRange(Orvane_Scanner* s);
void OnScanSizeChange(Orvane_Scanner* s);
void AutoColorSideRule(Orvane_Scanner* s);

/* Status mapping. */
enum { ERR_TYPE_API = 0, ERR_TYPE_IMVARA = 1, ERR_TYPE_NEWAPI = 2 };
SANE_Status LLDToSaneErrorCode(long code);
/* The driver interface library's codes of a scanner that is there but busy. */
bool OvrCodeIsBusy(long code);
/* `what` names the call that failed, for the log line of a status that
 * becomes an I/O error. */
SANE_Status GetSaneStatus(int type, long* code, const char* what);

/* Counters. */
int ReadScannerNVRAM(Orvane_Scanner* s, SANE_Status* status);
void WriteFirstScanDateIfUnset(Orvane_Scanner* s);

/* Device list and configuration files. */
struct Device_NameInfo {
    char devName[128], devVendor[128], devModelName[128], devType[128], devDisplayName[128];
};
SANE_Status UpdateScannerList();
bool DeviceListsPresent();
int DeviceCount();
const SANE_Device* DeviceEntry(int i);
const char* DeviceModel(int i); /* the model name of the extended entry */
bool GetConnectedScannerName(Device_NameInfo* pNameInfo, unsigned int nVid, unsigned int nPid);
/* The driver's name of its network scanner with the ids (the direct network
 * link names its scanner "virtual:..."), so that a USB scanner of the same
 * model, which the driver finds first, is not opened in its place; empty
 * when the driver lists none (it then takes the first scanner it finds). */
std::string NetworkDeviceIdentity(OvrGetDeviceList_fn getList, OvrMemFree_fn memFree, unsigned vid, unsigned pid);
void ReadDriverInfo();
void FreeDeviceLists();

/* Scan parameters, job settings, threads, pipeline. */
int get_pixel_boundary(const Orvane_Scanner* s);
int BuildNewScanParameter(Orvane_Scanner* s, SCANPARAMETER_VER200* pParam, int mode, SANE_Status* status);
int BuildScanParameter(Orvane_Scanner* s, SCANPARAMETER* pParam, int mode, SANE_Status* status);
int SetParameterAndAllocBuffer(Orvane_Scanner* s, void* param, unsigned char gamma[4][256], SANE_Status* status);
void BuildGammaTable(unsigned char* table, int brightness, int contrast, unsigned short gamma);
void BuildAPIGammaTable(unsigned char* out, int bUseDefaultGamma, const SANE_Int* gammaTable,
                        const SANE_Int* channelTable, int brightness, int contrast);
int GetAllJobSettings(Orvane_Scanner* s); /* returns the scan colour mode */
void InitialImageInfo(const Orvane_Scanner* s, Image_Info* info);
void InitialNiData(const Orvane_Scanner* s, NIDATA* ni, Image_Info info);
/* The layout of a page an image-library call handed back, by its output
 * mode: false for a mode that keeps the input's layout. */
bool OutputLayout(const NIDATA& ni, uint32_t width, uint16_t* bitsPerPixel, uint32_t* bytesPerLine);
void UpdateImageInfo(const NIDATA& ni, Image_Info* info);
int AllocScanTransferBuffer(ScanTransferBuffer* b, uint32_t size, SANE_Status* st);
void FreeTransferBuffers();
/* Ends the job; `cancel` when the front end cancelled it, which stops a page
 * still in transfer in the driver. */
int DoEndJob(Orvane_Scanner* s, bool cancel = false);
/* A sane_cancel asked for the end of the job (see CancelScan). */
bool CancelRequested();
/* Completes a pending cancel in the front end's thread: the job's end and the
 * counters read again. */
void FinishPendingCancel(Orvane_Scanner* s);
/* Counter log lines. */
void AppendLog(const char* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void TruncateLog(const char* file);
void WriteMultiFeedLines(Orvane_Scanner* s);
SANE_Status StartReaderThread(Orvane_Scanner* s);
/* The legacy driver sends JPEG pages that the decode thread decodes. */
bool LegacyJpegDecode(const Orvane_Scanner* s);
SANE_Status StartDecodeThread(Orvane_Scanner* s);
/* Orientation arguments and crop adjustment of the current image. */
void OrientationArgs(const Orvane_Scanner* s, uint8_t* rotate, uint8_t* aoMode);
uint64_t CropAdjustment(const Orvane_Scanner* s, unsigned resolution);
/* The page pipeline: the corrections of a page (once a page), then for each
 * output format of it the steps of the format and its conversion, which
 * publishes the image's parameters. */
class PageImage;
SANE_Status ProcessPage(Orvane_Scanner* s, PageImage* page);
SANE_Status ProcessOutput(Orvane_Scanner* s, PageImage* page);
SANE_Status ConvertAndPublish(Orvane_Scanner* s, PageImage* page);
/* The job's pages, output image and further documents of a multi-crop page
 * given back (at the job's end). */
void FreePages(Orvane_Scanner* s);
/* The further documents of a multi-crop page not handed out, and their lists. */
void FreeFurtherDocuments(Orvane_Scanner* s);

}  // namespace ovrsane

#endif
