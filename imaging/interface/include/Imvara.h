/* Exported C interface of the image-processing library libImvara.
 *
 * Threads: the library takes no locks. Its module state, settings, debug
 * settings, memory accounting and caches are process-wide, so a program
 * must not let two of these calls overlap, from whatever threads (two
 * MultiStream calls at once use memory the other freed, and two crops of
 * one page at once can come out different): make every call from one
 * thread, or hold a lock of your own around each. The library's own OpenMP
 * threads work inside a call. */
#ifndef IMVARA_H
#define IMVARA_H

#include <stdint.h>

#include "ImvaColorRecords.h"
#include "ImvaRecords.h"

#define IMVA_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

IMVA_API long InitializeLibEx2(const char* caller, const char* device, long number, void* reserved,
                               uint32_t* status);
IMVA_API long InitializeLibEx(const char* caller, uint32_t* status);
IMVA_API long InitializeLib(const char* caller);
IMVA_API long TerminateLib(void);
IMVA_API long GetImvaraVersion(long length, uint8_t* buffer);
IMVA_API long SetDebugMode(uint32_t word, const char* folder);
IMVA_API long FreeMemory(void* block);
IMVA_API void SetImvaraINIPath(const char* folder);
IMVA_API void SetAndroidAssetManager(void* manager);
IMVA_API long IdentifyProductSetting(const char* id, const char* dataFile, long* status);
/* One document's position record of the detect-only exports: its index,
 * deskewed size, origin in the input and skew angle in 1/128 degree. */
typedef struct tagDETECTANGLEINFO {
    long index;
    long width;
    long height;
    long x;
    long y;
    long angle;
} DETECTANGLEINFO;

/* One page cropped and deskewed in one call. A flatbed page (InImage.ScanType
 * 0) may hold several documents: the first comes back here, with the count of
 * the others, which GetMultipleImage hands out one per call. */
IMVA_API long DeskewCrop(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus);
IMVA_API long DeskewCrop_FB_NoUpperCover(const uint8_t* pSrc, const uint8_t* pSrcLightOff, uint8_t** pDes,
                                         NIDATA* pNi, LDOCUMENTINFO* pDocInfo, int32_t reserved, long* pStatus);
/* The page's document with the scanner background switched to the fill
 * colour; on a flatbed the first document found (status: the count of the
 * others, which are not kept). */
IMVA_API long SwitchBackground(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo,
                               long* pStatus);
/* The extra outputs of a multi-stream scan (gray and black-and-white from a
 * colour page, black-and-white from a gray one), left for GetMultipleImage;
 * the status is their count. */
IMVA_API long MultiStream(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus);
/* The next multi-stream output, else the next flatbed document; the status
 * is the count still to fetch. */
IMVA_API long GetMultipleImage(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo,
                               long* pStatus);
/* One position record per document into (*pDes)[0 .. *plMaxPagesBufferIn - 1];
 * the status is the count written (-1023: more documents than records). */
IMVA_API long Merge2Side(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const uint8_t* pSrc2, long* pStatus);
IMVA_API long DeskewCropOnlyDetectAngle(const uint8_t* pSrc, DETECTANGLEINFO** pDes, NIDATA* pNi,
                                        long* plMaxPagesBufferIn, long* pStatus);
IMVA_API long DeskewCropOnlyDetectAngle_MB(long lBandNum, const MULTIBANDIMAGE* pBands, DETECTANGLEINFO** pDes,
                                           NIDATA* pNi, long* plMaxPagesBufferIn, long* pStatus);
IMVA_API long DeskewCropCont(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus,
                              long* plSrcRequestLines);
IMVA_API long GetDeskewCropContImage(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const uint8_t* pSrcRequest,
                                      long* pStatus, long lSrcRequestLines);
/* Judges whether a page is blank: result 0 with status -1003 for a blank
 * page, 0 for a page with content; a failure returns -4001 with status -1012
 * (out of memory) or -4000 with -1015 (the decision refused the page). The
 * infrared form also takes an 8-bit infrared image of the page (arguments 3,
 * 5 and 6 are not used). */
IMVA_API long BlankPageDetection(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus);
IMVA_API long BlankPageDetectionIR(const uint8_t* pSrc, const uint8_t* pIR, void* unused3, NIDATA* pNi,
                                   void* unused5, void* unused6, long* pStatus);
/* Binarises a gray or colour page with the dynamic threshold into *pDes
 * (OutImage.BW.BytesPerLine bytes a line, set bit white), Group 4 coded
 * when OutImage.BW.Compression is 1 or 2. */
IMVA_API long lThreshold(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus);
/* Removes small black specks from a 1-bit page with the OutImage.Noise
 * settings; the cleaned page goes to *pDes (in place when it is pSrc). */
IMVA_API long DoDespeckle(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus);
/* Improves an 8-bit gray or 24-bit colour page into the 8-bit gray page
 * *pDes (Pixel x Line bytes): OutImage.Gray.Mode 0 (document mode)
 * stretches it by its histogram, 1 maps it through the photo tone curve, any
 * other value converts it to gray. extra may point to the value 51
 * (automatic contrast); AutoContrast sets it. A null *pDes gets a buffer
 * from the library allocator. */
IMVA_API long GrayQuality(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus);
IMVA_API long AutoContrast(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus);
/* Colour dropout of a 24-bit (AdvColorDrop, AdvColorKeep) or 24/32-bit
 * colour page into a gray (OutImage.OutMode 2) or black-and-white (1) page
 * in *pDes: the filter colour or exact colour of the output group, or
 * (AdvColorDrop2: a list of R, G, B triplets ended by 255, 255, 255;
 * AdvColorDrop3: a CustomColorStructure) listed colours. AdvColorKeep keeps
 * the colour instead. With AdvDrop 0x41 (fast) or 0x81 (quality) and
 * ColorFilter 1 to 3 or 5 the automatic dropout removes red, green, blue or
 * the page's own ink colour (AdvColorDrop2_IR: the infrared page marks the
 * document). AdvColorKeep, and AdvColorDrop but for its automatic dropout,
 * write into the caller's *pDes only: a null one answers -4001. The others,
 * and the automatic dropout, give a null *pDes a buffer from the library
 * allocator. */
IMVA_API long AdvColorDrop(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus);
IMVA_API long AdvColorDrop2(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* pColorList, long* pStatus);
IMVA_API long AdvColorDrop2_IR(const uint8_t* pSrc, const uint8_t* pIR, uint8_t** pDes, NIDATA* pNi,
                               void* pColorList, void* reserved, long* pStatus);
IMVA_API long AdvColorDrop3(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, CustomColorStructure* pCustom,
                            long* pStatus);
IMVA_API long AdvColorKeep(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus);
/* Whether a 24-bit page needs colour: status -1002 colour (*pDes, when
 * given, receives a copy), -1001 not colour (*pDes receives the gray or
 * black-and-white page the record asks for). */
IMVA_API long AutoColorDetection(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus);
/* Evens out or removes the page window's background into *pDes, keeping its
 * foreground (OutImage.BackgroundSmooth and the background sensitivity in
 * OutImage.Mask say how); the fill comes from OutImage.Gray or .Color. */
IMVA_API long BackgroundProcess(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus);
/* Whether the page window inside the OutImage.Edge margins is a photo:
 * status -1042 for a photo, 0 otherwise; *pDes is not used. */
IMVA_API long DocumentType(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus);
/* Blurs (OutImage.Filter 1), sharpens (2) or unsharp-masks (3) the page
 * window with strength OutImage.Mask (0 to 15) into *pDes. */
IMVA_API long DoFilter(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus);
/* Fills the margins OutImage.Edge with the background colour
 * (OutImage.EdgeCleanup bit 0x01) into a new *pDes. */
IMVA_API long EdgeCleanup(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus);
/* Finds whether the page's text stands upright or is turned by 90, 180 or
 * 270 degrees (status -1019, -1022, -1021, -1020; -1024 undetermined) and,
 * unless OutImage.Rotate is 6 (detection only), returns the page turned
 * upright in *pDes with its size in OutImage.ImageWidth and ImageHeight. */
IMVA_API long AutoOrientation(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus);
/* Keeps a 300-dpi page at 300 dpi or reduces it to 200 dpi when it is at
 * least 157 mm long, in the output mode OutImage.OutMode; the status is the
 * chosen dpi. */
IMVA_API long AutoResolution(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus);
/* Hole boxes of a punch-hole detection: four int32 per box (left, top,
 * right, bottom, in page pixels, already widened by a margin), eight per
 * double punch; each array holds up to 384 entries from the library
 * allocator. PunchHoleRepair releases the four arrays. */
typedef struct tagPunchHoleBoxes {
    int32_t* SquareHoles;
    int32_t* CircleHoles;
    int32_t* EllipseHoles;
    int32_t* DoubleHoles;
    int32_t SquareCount;
    int32_t CircleCount;
    int32_t EllipseCount;
    int32_t DoubleCount;
} PunchHoleBoxes;
/* Removes the ruled lines (both kinds, horizontal or vertical, by
 * OutImage.FormLineRemoval) of a black-and-white page into *pDes. */
IMVA_API long FormLinesRemoval(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus);
/* Finds the punch holes along the page's borders and fills them in a copy
 * of the page in *pDes. */
IMVA_API long PunchHoleRemoval(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus);
/* Finds the punch holes and hands their boxes over in *pBoxes (pDes must
 * not be null but receives nothing). */
IMVA_API long PunchHoleDetection(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus,
                                 PunchHoleBoxes* pBoxes);
/* Fills the holes of the boxes (a gray or colour page of 8 or 24 bits) into
 * a copy of the page in *pDes and then releases the box arrays (they stay
 * the caller's when the call fails). */
IMVA_API long PunchHoleRepair(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus,
                              PunchHoleBoxes* pBoxes);
IMVA_API long Quorvel_UploadData_Interface(const uint8_t* pBody, int32_t BodyLen, const char* szLog,
                                           const char* szFile, const char* szIP, uint16_t port);

#ifdef __cplusplus
}
#endif

#endif
