/* The backend's handle, its per-device ranges and lists, the job's image
 * settings and the process-wide state shared by its entry points, threads and
 * pipeline. */
#ifndef VEXO_SANE_BACKEND_H
#define VEXO_SANE_BACKEND_H

#include <sane/sane.h>

#include <atomic>
#include <cstdint>

#include "ImvaRecords.h"
#include "OvrDrvTypes.h"
#include "OvrLLDTypes.h"
#include "Options.h"

namespace ovrsane {

constexpr long kAppId = 191145; /* application identifier passed first to every Ovr call */

union Option_Value {
    SANE_Bool b;
    SANE_Word w;
    SANE_Word* wa;
    SANE_String s;
};

struct Orvane_Device {
    SANE_Range dpi_range, x_range, y_range, powersavingtime_range, powerofftime_range;
    SANE_String_Const color_list[5];
    color_mode color_list_num[4];
    SANE_String_Const source_list[8];
    source_mode source_list_num[7];
    SANE_String_Const ultrasonic_status_list[3];
    SANE_String_Const additional_length_detection_status_list[3];
    SANE_String_Const poweroff_status_list[3];
    SANE_String_Const powersaving_status_list[3];
    /* The binarization and colour-match lists as cut for this device. */
    SANE_String_Const binarization_list[12];
    SANE_String_Const color_match_list[5];
    SANE_Range overscan_top_range, overscan_bottom_range, overscan_left_range, overscan_right_range;
    SANE_Range crop_adj_top_range, crop_adj_bottom_range, crop_adj_left_range, crop_adj_right_range;
    SANE_Range gray_doc_threshold_range, binarization_sensitivity_threshold_range;
    SANE_Range despeckle_ratio_range, despeckle_dots_range, cache_mode_setting_2_range, prefeed_time_range;
    SANE_Range bg_process_sensitivity_range, bg_process_fillcolor_gray_range, bg_process_fillcolor_r_range;
    SANE_Range bg_process_fillcolor_g_range, bg_process_fillcolor_b_range;
    SANE_Range additional_length_detection_range, auto_color_sensitivity_range;
    SANE_Range form_line_removal_line_length_range, edge_cleanup_range, adv_color_dropout_threshold_range;
    SANE_Range color_dropout_custom_color_r_range, color_dropout_custom_color_g_range;
    SANE_Range color_dropout_custom_color_b_range, blank_page_removal_image_size_range;
    SANE_Range multifeed_ask_mode_range;
};

struct Orvane_Dimensions {
    int xres, yres;
    long tlx, tly, brx, bry;
    int line_difference;
    SANE_Bool interlaced_duplex;
};

#pragma pack(push, 1)
struct Orvane_AdvancedSetting {
    unsigned char Multistream, MultistreamInternal, MultistreamColorType, MultistreamListMode;
    int FrontAutoColorDetection, BackAutoColorDetection;
    unsigned char StopScanMultifeed, StopScanMultifeedMode, ShowSelectionsLCD, FlipSide, BlankPageRemoval,
        BlankPageRemovalMode, BlankPageThreshold;
    unsigned int BlankPageImageSize;
    unsigned char EdgeCleanup, EdgeFillColor;
    double EdgeFillRange;
    unsigned char EdgeExtend, SplitImage, FormLineRemoval, Filter;
    int MergeTwoSides;
    unsigned char MergeTwoSidesMode;
    int FlatbedMultiCrop;
    unsigned char BgSetting, UltrasonicSensitivity;
    struct {
        unsigned char JpegScan, DoJpegDecode, NeedMergeJpeg, JpegTransfer, Quality;
        unsigned int OutJpegFileSize;
    } JpegTransferInfo;
    struct {
        unsigned char Binarization, Sensitivity;
        short Brightness;
        unsigned char Threshold, ColorDropOut, AdvanceDrop, AdvanceDropMode, FilterThreshold, RedDropValue,
            GreenDropValue, BlueDropValue;
    } BW;
    struct {
        unsigned char GrayQuality, Threshold, ColorDropOut, AdvanceDrop, AdvanceDropMode, FilterThreshold,
            RedDropValue, GreenDropValue, BlueDropValue;
    } Gray;
    struct {
        unsigned char ColorMatch;
    } Color;
    struct Side {
        unsigned char ColorMatch;
        unsigned short Resolution;
        unsigned char Invert, ColorDetectionOutMode, Sensitivity, Mode;
    };
    struct {
        Side Front, Back;
    } AutoColor;
    struct {
        unsigned char Mode;
        unsigned int ImageCount, PageNumber, MemorySize;
    } CacheMode;
    struct {
        unsigned char BGProcess, Sensitivity, Mode, FillColor, FillColor_Gray, FillColor_R, FillColor_G,
            FillColor_B;
    } BackgroundProcess;
};
#pragma pack(pop)

struct HW_Ability {
    int AutoColor, AutoColor_TwoSidesDiff, AutoColor_NonColor_Gray, AutoColor_NonColor_BW;
    int RemoveBackground, RemoveBackground_TwoSidesDiff, BlankPageDetection, BlankPageDetection_TwoSidesDiff;
    int Horz_Magnification_Correction, Horz_Magnification_Correction_TwoSidesDiff;
    int Vert_Magnification_Correction, Vert_Magnification_Correction_TwoSidesDiff;
    int Watermark, Watermark_TwoSidesDiff, ImageMode, ImageMode_TwoSidesDiff;
    int AutoOrientation, AutoOrientation_TwoSidesDiff, AutoCrop, AutoCrop_TwoSidesDiff;
    int AutoDeskew, AutoDeskew_TwoSidesDiff, Rotate, Rotate_TwoSidesDiff, Resize, Resize_TwoSidesDiff;
};

struct ScanTransferBuffer {
    uint32_t id;
    int isUsing;
    uint8_t* pBuffer;
    uint32_t dwBufferSize;
    uint8_t* pData;
    uint32_t dwDataSize;
    uint32_t dwCleared; /* bytes the reader cleared for this page */
    Image_Info imageInfo;
    int isNeedJpegDecode;
    int isTransferDone;
};

struct Orvane_Scanner {
    Orvane_Device* hw;
    SANE_Option_Descriptor opt[NUM_OPTIONS];
    Option_Value val[NUM_OPTIONS];
    SANE_Int gamma_table[4][256];
    unsigned char GammaTable_bak[4][256];
    SANE_Bool start_scan_job, start_scan, scanning, first_page_scan;
    SANE_Bool bPageOpen; /* an output image is handed out and not yet read to its end */
    SANE_Parameters params, params_after_ip;
    Orvane_Dimensions ovrdimen;
    ovrsane::color_mode c_mode;
    ovrsane::source_mode source_mode;
    int pipe;
    /* The page of the batch; the reader thread reads it for the next page's
     * image-library record while sane_start moves it on. */
    std::atomic<unsigned int> page;
    unsigned int job_scan_page, scan_page_in_thread;
    SCANNERABILITY ability;
    SCANNERABILITYEX ability_ex;
    NVMDATA nvmdata;
    SCANPARAMETER scanParam;
    /* The page and the output image of the job (PageImage.h); null between jobs. */
    struct PageSet* pages;
    unsigned int window_remain_size;
    int bSupportPoweroff, bSupportPowerSaving, bSupportVertOverScan, bSupportHorzOverScan;
    DEVICEABILITY_VER200 newAbility;
    SCANPARAMETER_VER200 newScanParam;
    int bXferDone;
    long lXferStatus, lXferMessage;
    uint32_t nJpegRecvSize;
    int bXferOverflow; /* the driver delivered more than the page buffer holds */
    unsigned int dwNewWidth, dwNewHeight, dwNewBytesPerLine;
    unsigned short nRealRes;
    NVMDATA_VER200 newNvmdata200;
    Orvane_AdvancedSetting adv_setting;
    int bFrontScan;
    unsigned char bRemainOutputMode;
    int bCenterAlignment;
    int bSupportLongPageScan;
    LONGPAGELENGTHINDEX* pLongPageIndex;
    unsigned int dwLongPageLength;
    int bEnableLongPage;
    char szModelName[128];
    char szAbilityModel[128]; /* copy of the text newAbility.pModelName named at open */
    HW_Ability hw_ability;
    int bIsSplitImage_FirstPart;
    Image_Info splitImageInfo;
    uint8_t* pSplitImageHead;
    unsigned int dwOriginBytesPerLine, dwRemainBytesInALine;
    unsigned int dwMultiFeedCount, dwPatchCodeCount, dwBlankPageCount;
    SANE_Bool bColorMatchTold; /* the job has said that its colour-match profile cannot be used */
    unsigned char lumaTable[64], chromaTable[64];
    ScanTransferBuffer* pScanTransferBuffer;
    Imva_MULTI_IMAGE_INFO imva_multi_image_info;
    unsigned short wLcdButtonCount;
    void* pLCDItems;
    /* The option side as sets between the pages of a running job left it;
     * null while there are none (PendingOptions.cpp). */
    Orvane_Scanner* pendingOptions;
};

/* Process-wide state. */
extern Orvane_Scanner* g_pCurrentScanner;
extern int g_HDevice; /* the device handle OvrInitializeDevice gives */
extern unsigned int g_nVid, g_nPid;
extern int g_bSupportDuplex;
extern char g_szDriverVer[30];
extern char g_szBackendCurrentPath[256];
extern int g_bAPSetGamma, g_bAPSetRGBGamma, g_bUpdateMultistreamInfo;
extern int g_bScannerSupportJpegScan, g_bSetGamma10;
extern int g_SWImageProcess_Crop, g_SWImageProcess_AutoOrientation, g_SWImageProcess_Rotate;

/* Helpers over option capability bits. */
inline bool IsActive(const Orvane_Scanner* s, int o) { return !(s->opt[o].cap & SANE_CAP_INACTIVE); }
inline bool IsSettable(const Orvane_Scanner* s, int o) { return s->opt[o].cap & SANE_CAP_SOFT_SELECT; }
inline void SetActive(Orvane_Scanner* s, int o, bool on) {
    if (on) s->opt[o].cap &= ~SANE_CAP_INACTIVE; else s->opt[o].cap |= SANE_CAP_INACTIVE;
}
inline void SetSettable(Orvane_Scanner* s, int o, bool on) {
    if (on) s->opt[o].cap |= SANE_CAP_SOFT_SELECT; else s->opt[o].cap &= ~SANE_CAP_SOFT_SELECT;
}
inline void Show(Orvane_Scanner* s, int o, bool on) { SetActive(s, o, on); SetSettable(s, o, on); }
/* Compares a string option's value. */
bool ValueIs(const Orvane_Scanner* s, int o, const char* text);
/* Replaces a string option's value with a heap copy of `text`. */
void SetString(Orvane_Scanner* s, int o, const char* text);
/* FIXED millimetres rounded to 1/1000 mm, halves away from zero. */
double FloatRound(SANE_Word fixed);
double Round3(double mm);

const char* get_error_string(SANE_Status status);
/* The front-end library's text of a status (sane_strstatus), or its name
 * where no such library is loaded. */
const char* StatusText(SANE_Status status);

}  // namespace ovrsane

#endif
