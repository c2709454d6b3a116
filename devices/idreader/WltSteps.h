/* The photo decoder step by step: the records every stage works on and the
 * stages' operations, as FqxRarod exports them beside GetBMP (which gives
 * the same pictures faster). A decode runs WltInitDecoderContext on a zeroed
 * context, CreateStoreStruct, UnZipPhotoData, the context's output stage
 * into a WltStreamRecord, freeMD4H1 and freeMD4H2, and releases the stream
 * buffer (operator delete); createBMPFile then lays the rows out. GetData
 * reads WltData from the context's record read position.
 *
 * Integers and plane elements are 64-bit (WltInt). Tables are arrays of row
 * pointers into one zeroed block (CreateAndInitial2DTable), addressed
 * [row][column]. One photo is decoded at a time: the stream positions and
 * WltData are process-wide. A step that meets data outside the format (a
 * read past the 1,020 bytes of the stream, a section that does not fit, a
 * contour outside the picture) or memory it cannot have sets the context's
 * failed field; every later stage then does nothing, and the picture is not
 * to be used. Records the library frees are the ones it made. */
#ifndef FQXRAROD_WLTSTEPS_H
#define FQXRAROD_WLTSTEPS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

typedef int64_t WltInt;

typedef struct WltStreamRecord {
    unsigned char* buffer;
    WltInt position; /* where the next write goes */
    WltInt size;     /* the highest end written */
    WltInt capacity;
} WltStreamRecord;

/* An n-symbol model: per context its statistics, and a balanced tree of
 * nodes (flag and value for decision 0, then for decision 1; flag 1: the
 * value is a symbol, 0: a node number). */
typedef struct WltAdaptiveModel {
    WltInt* count;
    WltInt* mps;
    WltInt* state; /* row of the state table */
    WltInt* qe;
    int16_t (*tree)[4];
    WltInt leafCounter;
} WltAdaptiveModel;

/* The QM decoder of one open section. */
typedef struct WltQmDecoder {
    WltInt a, c, ct, b;
    WltInt position; /* bytes of the section consumed, a 0xFF counting twice */
    WltInt limit;    /* the section's length, its marker included */
    WltAdaptiveModel* currentModel;
    WltAdaptiveModel* bitModel;
    unsigned char* stream;
} WltQmDecoder;

typedef struct WltListEntry {
    int16_t row, column;
} WltListEntry;

/* The significant coefficients of one component and label, in decreasing
 * order of their known magnitude. */
typedef struct WltSignificanceList {
    WltInt cursor, count, capacity, scratchCapacity, topBit;
    WltListEntry* entries;
    WltListEntry* scratch;
} WltSignificanceList;

struct WltDecoderContext;

typedef struct WltEndGuard {
    struct WltDecoderContext* context;
    WltInt budget, armed, ended;
} WltEndGuard;

typedef struct WltPlaneRecord {
    WltInt** coefficients;
    unsigned char** code;
    unsigned char** significance;
    unsigned char** samples;
    WltInt bitPlane;
    WltAdaptiveModel* models[6];
    WltSignificanceList* list;
} WltPlaneRecord;

typedef struct WltPlaneSet {
    WltPlaneRecord component[3];
} WltPlaneSet;

/* A background colour point; the colour's bytes R, G, B from the low end. */
typedef struct WltColourPoint {
    WltInt x, y, colour;
} WltColourPoint;

typedef WltInt (*WltWriteCallback)(const void* source, WltInt size, WltInt count, WltStreamRecord* out);
typedef void (*WltOutputStage)(struct WltDecoderContext* context, WltStreamRecord* out);

typedef struct WltDecoderContext {
    unsigned char* stream; /* width x height x 3 bytes */
    WltWriteCallback write;
    WltInt** coefficients;
    WltInt** labels; /* 0 background, 1 object, 2 second class */
    WltInt** coefficientLabels;
    unsigned char** code;
    unsigned char** significance;
    WltInt width, height, componentCount, bitsPerSample, paddedWidth, paddedHeight, bitPlane, levels;
    WltAdaptiveModel* models[6];
    WltQmDecoder* decoder;
    WltEndGuard* guard;
    WltSignificanceList* list;
    WltInt readPosition; /* into WltData */
    WltPlaneRecord* components[3];
    WltOutputStage output;
    WltInt labelMode, backgroundKind, flatColour;
    WltColourPoint points[4];
    WltInt label; /* the label stage B decodes */
    WltInt failed;
} WltDecoderContext;

typedef struct WltMatrix {
    WltInt reserved, rows, cols;
    WltInt** rowPointers;
    WltInt rowCount;
    WltInt* data;
    WltInt elementCount;
} WltMatrix;

typedef struct WltRowTable {
    WltInt columns, rows, bits;
    unsigned char* data;
    unsigned char** rowPointers;
} WltRowTable;

typedef struct WltContourRecord {
    WltInt capacity, length, startX, startY, classFlag;
    WltInt minX, maxX, minY, maxY;
    WltRowTable* raster;
    unsigned char directions[2000];
} WltContourRecord;

typedef struct WltContourList {
    WltInt capacity, count;
    WltContourRecord** entries;
    WltContourRecord* working;
} WltContourList;

typedef struct WltMaskWorkSet {
    WltInt width, height, bitsPerPixel, labelMode, flatColour;
    WltColourPoint points[4];
    WltRowTable* planes[8]; /* the seventh is the merged raster */
    WltContourList contours;
    WltInt failed; /* a contour outside the limits, or memory */
} WltMaskWorkSet;

extern WltInt iStreamReadPos;
extern WltInt oStreamWritePos;

/* ---- Context, tables, streams ---- */
void WltInitDecoderContext(WltDecoderContext* context);
/* 1 set up; 0 refused (colour type other than 1 or 3, more than 8 levels,
 * a padded side over 256, a read past the stream, memory). */
int CreateStoreStruct(WltDecoderContext* context);
void** CreateAndInitial2DTable(int columns, int rows, int bits);
void freeMemory(void** table);
void CreateAndInitial3DTable(WltDecoderContext* context);
unsigned char* CreateStrStream(WltDecoderContext* context);
WltInt ReadFromStream(const unsigned char* stream, void* destination, WltInt n);
WltInt WriteToStream(const void* source, unsigned char* stream, WltInt n);
/* size x count bytes of WltData; 0 (nothing copied, the context failed)
 * when they are not all there. */
WltInt GetData(WltDecoderContext* context, void* destination, WltInt size, WltInt count);
void WltInitStreamRecord(WltStreamRecord* record, unsigned char* buffer, WltInt size);
void freeMD4H1(WltDecoderContext* context);
void freeMD4H2(WltDecoderContext* context);

/* ---- Dispatch and output ---- */
int UnZipPhotoData(WltDecoderContext* context);
void UnZipData3(WltDecoderContext* context, WltPlaneRecord* record);
void UnZipData4(int columns, int rows, unsigned char** table, int value);
void UnZipData5(WltDecoderContext* context, WltPlaneRecord* record);
void UnZipData8(WltDecoderContext* context, WltPlaneRecord* record);
void WltWriteColor(WltDecoderContext* context, WltStreamRecord* out);
/* Writes nothing: the library's grey stage. */
void WltWriteGray(WltDecoderContext* context, WltStreamRecord* out);
/* Appends size x count bytes; 0 when the buffer cannot grow. The buffer
 * grows by realloc: its holder frees it. */
WltInt WltMemWrite(const void* source, WltInt size, WltInt count, WltStreamRecord* out);

/* ---- QM decoder and models ---- */
/* Opens the section in the stream buffer: 1, or 0 (the context failed)
 * when it is empty or lacks the marker "o". */
int CreateLittle2DTable(WltDecoderContext* context, WltQmDecoder* decoder, WltInt length);
int Check_6FH_Flag(unsigned char* stream, WltQmDecoder* decoder);
int Read2ByteToInitN28H(unsigned char* stream, WltQmDecoder* decoder);
void ReadNextByteFormStreamAndChangeToWord(unsigned char* stream, WltQmDecoder* decoder);
void WltRenormDecoder(WltQmDecoder* decoder);
int WltDecodeDecision(WltQmDecoder* decoder, unsigned char s);
int WltCondLpsExchange(WltQmDecoder* decoder, unsigned char s);
int WltCondMpsExchange(WltQmDecoder* decoder, unsigned char s);
void WltEstimateQeAfterMps(WltQmDecoder* decoder, unsigned char s);
void WltEstimateQeAfterLps(WltQmDecoder* decoder, unsigned char s);
int WltDecodeTree(WltQmDecoder* decoder);
int WltDecodeSymbol(WltQmDecoder* decoder, WltAdaptiveModel* model);
/* n bits, most significant first; n 0: -1; n 32: 0, nothing decoded. */
WltInt WltDecodeBits(WltQmDecoder* decoder, unsigned char n);
/* 1, or 0 when its arrays cannot be had (the model then has none). */
int New5SmallTable(WltAdaptiveModel* model, int n);
int Init4SmallTable(WltAdaptiveModel* model, int n);
int InitFifthsTable(WltAdaptiveModel* model, int node, int n);
void deleteN1CH(WltAdaptiveModel* model);
void deleteN28H(WltQmDecoder* decoder);
void free_MD4H_25(WltQmDecoder* decoder);
void free_MD4H_27(WltDecoderContext* context);
void deleteNXMemory(WltDecoderContext* context);
WltInt WriteDataToStrStream(WltDecoderContext* context);

/* ---- Stage A: the label plane ---- */
void UnZipData1(WltDecoderContext* context);
int UnzipProcess(WltQmDecoder* decoder, unsigned char** labels, WltDecoderContext* context);
void DataProcess(WltQmDecoder* decoder, WltInt* backgroundKind, WltMaskWorkSet* work);
void DataProcess1(unsigned char** labels, WltMaskWorkSet* work);
void CreateAndInitM3102H(WltContourRecord* contour, int value, WltMaskWorkSet* work);
void WltFillContour(WltRowTable* merged, WltContourRecord* contour, WltMaskWorkSet* work);
void CreateOtherN14H3DTable(WltMaskWorkSet* work, WltRowTable* colours);
void CreateM50HAndM800HTable(WltContourList* list);
void CopyM800H(WltContourList* list);
void deleteN90H(WltMaskWorkSet* work);
void deleteM3102H(WltContourRecord* contour);
/* Fill the given record: 1, or 0 when its memory cannot be had. */
int CreateM1F8HTable(WltRowTable* table, int columns, int rows);
int InitFirstN14H3DTable(WltRowTable* table, int columns, int rows, int bits);
void InitN14H(int value, WltRowTable* table);
void freeN14H(WltRowTable* table);
void M969CHDivideInto3Part(WltMaskWorkSet* work, WltRowTable* colours);

/* ---- Zerotree passes ---- */
WltSignificanceList* WltNewSignificanceList(WltDecoderContext* context, WltInt topBitPlane);
int WltListAppend(WltDecoderContext* context, int row, int column);
void WltListEntryAt(WltDecoderContext* context, WltInt index, int* row, int* column);
void WltInitEndGuard(WltDecoderContext* context, WltEndGuard* guard);
void WltSetPlaneBudget(WltInt n, WltEndGuard* guard);
int WltStreamEnded(WltEndGuard* guard);
void WltDominantPass(WltDecoderContext* context);
void WltScanLowBand(WltDecoderContext* context);
void WltScanDetailBand(WltDecoderContext* context, int level, int orientation);
int WltUnderZeroTree(WltDecoderContext* context, int row, int column, int level);
int WltHasObjectDescendant(WltDecoderContext* context, int row, int column, int level);
void WltRefinementPass(WltDecoderContext* context);
void WltReorderList(WltDecoderContext* context);
void WltPartitionGroups(WltDecoderContext* context);
void WltMergeGroups(WltDecoderContext* context);
void WltRotateEntries(WltSignificanceList* list, WltInt first, WltInt middle, WltInt end);

/* ---- Stage B ---- */
void UnZipData6(WltDecoderContext* context, int label);
void WltCreatePlaneModels(WltDecoderContext* context);
void WltLoadPlaneStream(WltDecoderContext* context, unsigned char* stream, WltInt n);

/* ---- The mask in the wavelet domain ---- */
WltMatrix* createM1CH(int rows, int cols);
void freeM1CH(WltMatrix* m);
void CopyM200H(WltMatrix* m, WltInt** plane);
void WltMatrixToRows(WltMatrix* m, WltInt** plane);
void CopyME000H(WltMatrix* destination, const WltMatrix* source);
void WltSplitMaskLevel(WltMatrix* m, int level);
void WltDecomposeMask(const WltMatrix* source, int levels, WltMatrix* destination);
void UnZipData2(WltDecoderContext* context);

/* ---- Stage C: the inverse transform ---- */
void UnZipData7(WltDecoderContext* context);
/* 0, or -10 when a level could not be synthesised (the others still are). */
int WltShapeAdaptiveIdwt(const WltMatrix* coefficients, const WltMatrix* mask, int levels, WltMatrix* out,
                         WltMatrix* maskWork);
int WltSynthesizeLevel(WltMatrix* x, WltMatrix* mask, int level);
void WltBinarizeMask(WltMatrix* m);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
