/* The record check of the image library's exports, through the C exports of
 * the built libImvara.so: every exported image function that takes an image
 * record refuses lines shorter than the image's columns need, in each bit
 * depth it takes, before it reads a line. Each page is exactly as large as
 * its record says (lines of BytesPerLine bytes), so that a read past it fails
 * under AddressSanitizer. The export map names every export: one without a
 * row here (or in the list of exports without an image record) fails. */
#include <dlfcn.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Imvara.h"

/* No call of these cases asks for a gigabyte: one that does fails at once
 * under AddressSanitizer (the library sizing its work by a record before
 * refusing it). */
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "max_allocation_size_mb=1024";
}

namespace {

/* The library, loaded once and initialised as the backend does. */
void* Library() {
    static void* handle = [] {
        void* h = dlopen(IMVARA_SO_PATH, RTLD_NOW | RTLD_NODELETE);
        if (h) reinterpret_cast<long (*)(const char*)>(dlsym(h, "InitializeLib"))("RecordCheckTest");
        return h;
    }();
    return handle;
}

template <typename F>
F Export(const char* name) {
    void* f = Library() ? dlsym(Library(), name) : nullptr;
    return reinterpret_cast<F>(f);
}

void Free(void* block) {
    if (block) Export<long (*)(void*)>("FreeMemory")(block);
}

struct Depth {
    const char* name;
    uint8_t scanMode, bits;
    uint32_t pixel;
};
constexpr Depth kBW{"BW", 1, 1, 1001}, kGray{"Gray", 2, 8, 200}, kColour{"Colour", 4, 24, 200},
    kRGBX{"RGBX", 8, 32, 200};

/* A page of a depth: lines one byte shorter than the pixels need, Line of
 * them and not a byte more. */
struct Page {
    NIDATA ni{};
    std::vector<uint8_t> bytes, second;
    uint32_t rows; /* the lines the buffers hold */
    Page(const Depth& d, uint32_t lines) : rows(lines) {
        auto& in = ni.InImage;
        in.ScanType = 1;
        in.ScanMode = d.scanMode;
        in.BitsPerPixel = d.bits;
        in.SamplePerPixel = uint8_t(d.bits > 8 ? d.bits / 8 : 1);
        in.Pixel = d.pixel;
        in.Line = lines;
        in.BytesPerLine = (d.bits * d.pixel + 7) / 8 - 1;
        in.XRes = in.YRes = 300;
        in.CurPages = 1;
        in.BackgroundColor = 255;
        ni.OutImage.OutMode = d.scanMode;
        bytes.assign(size_t(in.BytesPerLine) * lines, 0xC8);
        second = bytes;
    }
    const uint8_t* data() const { return bytes.data(); }
    /* A gray plane of the page's pixels (infrared or lamp-off scan). */
    std::vector<uint8_t> Plane(uint8_t value) const {
        return std::vector<uint8_t>(size_t(ni.InImage.Pixel) * rows, value);
    }
};

struct Answer {
    long result, status;
};

/* One export's call on a page, with the arguments of its own shape. */
using Caller = Answer (*)(const char* name, Page& page);

using Plain = long (*)(const uint8_t*, uint8_t**, NIDATA*, void*, long*);

Answer CallPlain(const char* name, Page& p, void* extra = nullptr) {
    uint8_t* des = nullptr;
    long status = 0;
    const long result = Export<Plain>(name)(p.data(), &des, &p.ni, extra, &status);
    Free(des);
    return {result, status};
}

Answer Plain5(const char* name, Page& p) { return CallPlain(name, p); }

/* Into a caller's buffer as large as the page. */
Answer IntoBuffer(const char* name, Page& p) {
    std::vector<uint8_t> out(4 * p.bytes.size() + 64);
    uint8_t* des = out.data();
    long status = 0;
    const long result = Export<Plain>(name)(p.data(), &des, &p.ni, nullptr, &status);
    return {result, status};
}

Answer ColourList(const char* name, Page& p) {
    uint8_t list[] = {200, 30, 30, 255, 255, 255};
    return CallPlain(name, p, list);
}

Answer ColourListIR(const char* name, Page& p) {
    uint8_t list[] = {200, 30, 30, 255, 255, 255};
    const std::vector<uint8_t> ir = p.Plane(128);
    uint8_t* des = nullptr;
    long status = 0;
    using F = long (*)(const uint8_t*, const uint8_t*, uint8_t**, NIDATA*, void*, void*, long*);
    const long result = Export<F>(name)(p.data(), ir.data(), &des, &p.ni, list, nullptr, &status);
    Free(des);
    return {result, status};
}

Answer CustomColours(const char* name, Page& p) {
    CustomDropColor colour{};
    colour.Drop_R = 200, colour.Drop_G = 30, colour.Drop_B = 30, colour.Tolerance = 50, colour.BackgroundLevel = 255;
    CustomColorStructure custom{};
    custom.DropColor = &colour;
    custom.DropNum = 1;
    return CallPlain(name, p, &custom);
}

Answer AutoContrastOn(const char* name, Page& p) {
    int64_t on = 51;
    return CallPlain(name, p, &on);
}

Answer BlankIR(const char* name, Page& p) {
    const std::vector<uint8_t> ir = p.Plane(128);
    long status = 0;
    using F = long (*)(const uint8_t*, const uint8_t*, void*, NIDATA*, void*, void*, long*);
    const long result = Export<F>(name)(p.data(), ir.data(), nullptr, &p.ni, nullptr, nullptr, &status);
    return {result, status};
}

Answer FormPaper(const char* name, Page& p) {
    uint8_t* des = nullptr;
    long ready = 0, status = 0;
    using F = long (*)(const uint8_t*, uint8_t**, NIDATA*, long*, long*, long, float, long, float, float);
    const long result = Export<F>(name)(p.data(), &des, &p.ni, &ready, &status, 1, 11.0f, 0, 0.0f, 0.0f);
    Free(des);
    return {result, status};
}

Answer CropCont(const char* name, Page& p) {
    uint8_t* des = nullptr;
    long status = 0, lines = 0;
    using F = long (*)(const uint8_t*, uint8_t**, NIDATA*, LDOCUMENTINFO*, long*, long*);
    const long result = Export<F>(name)(p.data(), &des, &p.ni, nullptr, &status, &lines);
    return {result, status};
}

Answer CropContImage(const char* name, Page& p) {
    uint8_t* des = nullptr;
    long status = 0;
    using F = long (*)(const uint8_t*, uint8_t**, NIDATA*, const uint8_t*, long*, long);
    const long result = Export<F>(name)(p.data(), &des, &p.ni, nullptr, &status, 0);
    Free(des);
    return {result, status};
}

Answer DetectAngle(const char* name, Page& p) {
    DETECTANGLEINFO records[4]{};
    DETECTANGLEINFO* des = records;
    long capacity = 4, status = 0;
    using F = long (*)(const uint8_t*, DETECTANGLEINFO**, NIDATA*, long*, long*);
    const long result = Export<F>(name)(p.data(), &des, &p.ni, &capacity, &status);
    return {result, status};
}

Answer DetectAngleBands(const char* name, Page& p) {
    DETECTANGLEINFO records[4]{};
    DETECTANGLEINFO* des = records;
    long capacity = 4, status = 0;
    MULTIBANDIMAGE band{};
    band.pBand = p.bytes.data();
    band.dwLines = p.rows;
    using F = long (*)(long, const MULTIBANDIMAGE*, DETECTANGLEINFO**, NIDATA*, long*, long*);
    const long result = Export<F>(name)(1, &band, &des, &p.ni, &capacity, &status);
    return {result, status};
}

Answer LampOff(const char* name, Page& p) {
    const std::vector<uint8_t> off = p.Plane(20);
    uint8_t* des = nullptr;
    long status = 0;
    using F = long (*)(const uint8_t*, const uint8_t*, uint8_t**, NIDATA*, LDOCUMENTINFO*, int32_t, long*);
    const long result = Export<F>(name)(p.data(), off.data(), &des, &p.ni, nullptr, 0, &status);
    Free(des);
    return {result, status};
}

Answer TwoSides(const char* name, Page& p) {
    uint8_t* des = nullptr;
    long status = 0;
    using F = long (*)(const uint8_t*, uint8_t**, NIDATA*, const uint8_t*, long*);
    const long result = Export<F>(name)(p.data(), &des, &p.ni, p.second.data(), &status);
    Free(des);
    return {result, status};
}

Answer HoleDetection(const char* name, Page& p) {
    PunchHoleBoxes boxes{};
    uint8_t* des = nullptr;
    long status = 0;
    using F = long (*)(const uint8_t*, uint8_t**, NIDATA*, void*, long*, PunchHoleBoxes*);
    const long result = Export<F>(name)(p.data(), &des, &p.ni, nullptr, &status, &boxes);
    for (void* a : {boxes.SquareHoles, boxes.CircleHoles, boxes.EllipseHoles, boxes.DoubleHoles}) Free(a);
    return {result, status};
}

Answer HoleRepair(const char* name, Page& p) {
    /* Empty arrays of the library allocator's kind (malloc); a refused call
     * leaves them the caller's. */
    PunchHoleBoxes boxes{};
    int32_t** arrays[] = {&boxes.SquareHoles, &boxes.CircleHoles, &boxes.EllipseHoles, &boxes.DoubleHoles};
    for (int32_t** a : arrays) *a = static_cast<int32_t*>(std::calloc(384, 8 * sizeof(int32_t)));
    uint8_t* des = nullptr;
    long status = 0;
    using F = long (*)(const uint8_t*, uint8_t**, NIDATA*, void*, long*, PunchHoleBoxes*);
    const long result = Export<F>(name)(p.data(), &des, &p.ni, nullptr, &status, &boxes);
    Free(des);
    if (result != 0)
        for (int32_t** a : arrays) Free(*a);
    return {result, status};
}

Answer Jpeg(const char* name, Page& p) {
    uint8_t* des = nullptr;
    unsigned long size = 0;
    long status = 0;
    using F = long (*)(const uint8_t*, uint8_t**, NIDATA*, unsigned long*, long*);
    const long result = Export<F>(name)(p.data(), &des, &p.ni, &size, &status);
    Free(des);
    return {result, status};
}

Answer JpegExif(const char* name, Page& p) {
    char exif[512] = "RecordCheckTest";
    uint8_t* des = nullptr;
    unsigned long size = 0;
    long status = 0;
    using F = long (*)(const uint8_t*, uint8_t**, NIDATA*, void*, unsigned long*, long*);
    const long result = Export<F>(name)(p.data(), &des, &p.ni, exif, &size, &status);
    Free(des);
    return {result, status};
}

/* A raw page cropped in one call (input and output at once). */
Answer CropJpeg(const char* name, Page& p) {
    uint8_t* des = nullptr;
    unsigned long size = 0;
    long status = 0, strip = 0;
    const std::string n = name;
    long result;
    if (n == "JpegCrop") {
        using F = long (*)(const uint8_t*, uint8_t**, NIDATA*, unsigned long*, long*, unsigned long, long*);
        result = Export<F>(name)(p.data(), &des, &p.ni, &size, &status, 0, &strip);
    } else if (n == "JpegCropEx") {
        using F = long (*)(const uint8_t*, uint8_t**, NIDATA*, LDOCUMENTINFO*, unsigned long*, long*, unsigned long,
                           long*);
        result = Export<F>(name)(p.data(), &des, &p.ni, nullptr, &size, &status, 0, &strip);
    } else if (n == "JpegCropCont") {
        using F = long (*)(const uint8_t*, uint8_t**, NIDATA*, unsigned long*, long*, unsigned long, const uint8_t*,
                           unsigned long, long, long*);
        result = Export<F>(name)(p.data(), &des, &p.ni, &size, &status, 0, nullptr, 0, 0, &strip);
    } else {
        using F = long (*)(const uint8_t*, uint8_t**, NIDATA*, LDOCUMENTINFO*, unsigned long*, long*, unsigned long,
                           const uint8_t*, unsigned long, long, long*);
        result = Export<F>(name)(p.data(), &des, &p.ni, nullptr, &size, &status, 0, nullptr, 0, 0, &strip);
    }
    Free(des);
    return {result, status};
}

/* The magnification exports, into a buffer of the caller's as large as the
 * page: algorithm 3 copies the page, chart type 1 at 300 dpi is measured. */
Answer Magnification(const char* name, Page& p, uint8_t chartType) {
    uint16_t copy[4] = {3, 0, 300, 0};
    uint8_t chart[16] = {};
    chart[8] = chartType;
    chart[13] = 300 & 0xFF, chart[14] = 300 >> 8;
    void* request = std::string(name) == "ImageMagnification" ? static_cast<void*>(copy) : chart;
    std::vector<uint8_t> out(p.bytes.size());
    long status = 0;
    using F = long (*)(const uint8_t*, uint8_t*, NIDATA*, void*, void*, long*);
    const long result = Export<F>(name)(p.data(), out.data(), &p.ni, request, nullptr, &status);
    return {result, status};
}

Answer MachineReadable(const char* name, Page& p) {
    uint8_t record[173] = {};
    long status = 0;
    using F = long (*)(const uint8_t*, void*, NIDATA*, void*, long*);
    const long result = Export<F>(name)(p.data(), record, &p.ni, nullptr, &status);
    Export<long (*)(void*)>("MachineReadableDetectionFreeMemory")(record);
    return {result, status};
}

Answer Barcode(const char* name, Page& p) {
    int32_t request[6] = {0, 0, -1, -1, 0, 0};
    long status = 0;
    using F = long (*)(const uint8_t*, void*, NIDATA*, void*, long*);
    const long result = Export<F>(name)(p.data(), nullptr, &p.ni, request, &status);
    return {result, status};
}

Answer TaiwanCard(const char* name, Page& p) {
    uint8_t* des = nullptr;
    long status = 0;
    using F = long (*)(const uint8_t*, const uint8_t*, uint8_t**, uint8_t**, NIDATA*, void*, long*);
    const long result = Export<F>(name)(p.data(), nullptr, &des, nullptr, &p.ni, nullptr, &status);
    Free(des);
    return {result, status};
}

Answer Omr(const char* name, Page& p) {
    uint8_t* des = nullptr;
    long status = 0;
    using F = long (*)(const uint8_t*, uint8_t**, NIDATA*, const char*, long*);
    const long result = Export<F>(name)(p.data(), &des, &p.ni, VEXO_SOURCE_DIR "/no-such-template", &status);
    Free(des);
    return {result, status};
}

Answer Magnification(const char* name, Page& p) { return Magnification(name, p, 1); }
/* A chart type the measurement does not know. */
Answer UnknownChart(const char* name, Page& p) { return Magnification(name, p, 0); }

/* Settings that take a call down the road that reads the page. */
void SheetCrop(NIDATA& ni) { ni.OutImage.AutoCrop = 0x01; }
void Flatbed(NIDATA& ni) {
    ni.InImage.ScanType = 0;
    ni.InImage.BackgroundColor = 20;
}
void FlatbedCrop(NIDATA& ni) {
    Flatbed(ni);
    ni.OutImage.AutoCrop = 0x01;
}
void Duplex(NIDATA& ni) {
    ni.InImage.ScanType = 2;
    ni.OutImage.Merge2Side = 0x01;
    ni.OutImage.AutoCrop = 0x01;
}
void FixedEdges(NIDATA& ni) {
    auto& out = ni.OutImage;
    out.EdgeCleanup = 0x01;
    out.Edge.Left = out.Edge.Top = out.Edge.Right = out.Edge.Bottom = 8;
}
void Smooth(NIDATA& ni) { ni.OutImage.BackgroundSmooth = 0x30, ni.OutImage.Mask.BackgroundSensitivity = 2; }
void Sharpen(NIDATA& ni) { ni.OutImage.Filter = 2, ni.OutImage.Mask.FilterMaskSize = 4; }
void GrayOutput(NIDATA& ni) {
    ni.OutImage.OutMode = 2;
    ni.OutImage.Gray.AdvDrop = 1;
    ni.OutImage.Gray.ColorFilter = 1;
}
void ThreeStreams(NIDATA& ni) { ni.OutImage.OutMode = 3, ni.OutImage.BW.BWThreshold = 128; }
void Threshold(NIDATA& ni) { ni.OutImage.BW.Mode = 1, ni.OutImage.BW.BytesPerLine = uint16_t(ni.InImage.Pixel / 8); }
void Specks(NIDATA& ni) { ni.OutImage.Noise.ratio = 50, ni.OutImage.Noise.dotsNumber = 4; }
void FormLines(NIDATA& ni) {
    ni.OutImage.FormLineRemoval.byteLineTypeBeRemoved = 1;
    ni.OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi = -1;
}
void JpegOutput(NIDATA& ni) {
    ni.OutImage.Gray.Compression = ni.OutImage.Color.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = ni.OutImage.Color.JPEGQuality = 8;
}
void CroppedJpeg(NIDATA& ni) {
    JpegOutput(ni);
    SheetCrop(ni);
}

struct Row {
    const char* name;
    const char* route; /* names a row of the same export on another road */
    std::vector<Depth> depths;
    Caller call;
    void (*prepare)(NIDATA&);
    Answer refusal;
    Answer huge{}; /* the answer to a page it cannot count, when not the refusal */
};

/* The refusal of a record whose lines cannot hold the image: a member of
 * NIDATA with an illegal value, except where the export's own answer to a
 * short line stands. */
constexpr Answer kIllegal{-4003, -1007};
/* The multi-document engine's refusal of a page larger than it takes. */
constexpr Answer kEngineSize{-4002, -1006};

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"AdvColorDrop", "", {kColour}, IntoBuffer, GrayOutput, kIllegal},
        {"AdvColorDrop2", "", {kColour, kRGBX}, ColourList, GrayOutput, kIllegal},
        {"AdvColorDrop2_IR", "", {kColour, kRGBX}, ColourListIR, GrayOutput, kIllegal},
        {"AdvColorDrop3", "", {kColour, kRGBX}, CustomColours, GrayOutput, kIllegal},
        {"AdvColorKeep", "", {kColour}, IntoBuffer, GrayOutput, kIllegal},
        {"AutoColorDetection", "", {kColour}, IntoBuffer, ThreeStreams, kIllegal},
        {"AutoContrast", "", {kGray, kColour}, IntoBuffer, nullptr, kIllegal},
        {"AutoOrientation", "", {kBW, kGray, kColour}, Plain5, nullptr, kIllegal},
        {"AutoResolution", "", {kBW, kGray, kColour}, Plain5, nullptr, kIllegal},
        {"BackgroundProcess", "", {kGray, kColour, kRGBX}, Plain5, Smooth, kIllegal},
        {"BarcodeDetection", "", {kBW, kGray, kColour}, Barcode, nullptr, kIllegal},
        {"BlankPageDetection", "", {kBW, kGray, kColour, kRGBX}, Plain5, nullptr, kIllegal},
        {"BlankPageDetectionIR", "", {kBW, kGray, kColour, kRGBX}, BlankIR, nullptr, kIllegal},
        {"BookScanCorrection", "", {kGray, kColour}, Plain5, nullptr, kIllegal},
        {"ColorRegistration", "", {kColour}, Plain5, nullptr, kIllegal},
        {"ContFormPaper", "", {kGray, kColour}, FormPaper, nullptr, kIllegal},
        {"DeskewCrop", "SheetFeeder", {kGray, kColour, kRGBX}, Plain5, SheetCrop, kIllegal},
        {"DeskewCrop", "Flatbed", {kGray, kColour}, Plain5, FlatbedCrop, kIllegal, kEngineSize},
        {"DeskewCropCont", "", {kGray, kColour, kRGBX}, CropCont, SheetCrop, kIllegal},
        {"DeskewCropOnlyDetectAngle", "SheetFeeder", {kGray, kColour}, DetectAngle, SheetCrop, kIllegal},
        {"DeskewCropOnlyDetectAngle", "Flatbed", {kGray, kColour}, DetectAngle, Flatbed, kIllegal, kEngineSize},
        {"DeskewCropOnlyDetectAngle_MB", "", {kGray, kColour}, DetectAngleBands, SheetCrop, kIllegal},
        {"DeskewCrop_FB_NoUpperCover", "", {kGray, kColour}, LampOff, FlatbedCrop, kIllegal},
        {"DetectChinaIDCard", "", {kGray, kColour}, Plain5, nullptr, kIllegal},
        {"DoDespeckle", "", {kBW}, Plain5, Specks, kIllegal},
        {"DoFilter", "", {kGray, kColour, kRGBX}, Plain5, Sharpen, kIllegal},
        {"DocumentType", "", {kGray, kColour, kRGBX}, Plain5, nullptr, kIllegal},
        {"EdgeCleanup", "", {kBW, kGray, kColour}, Plain5, FixedEdges, kIllegal},
        /* The export's answer to illegal data, a bad request's. */
        {"FormLinesRemoval", "", {kBW}, Plain5, FormLines, {-4005, -1007}},
        {"GetDeskewCropContImage", "", {kGray, kColour, kRGBX}, CropContImage, SheetCrop, kIllegal},
        {"GrayQuality", "", {kGray, kColour}, AutoContrastOn, nullptr, kIllegal},
        {"ImageMagnification", "", {kGray, kColour}, Magnification, nullptr, kIllegal},
        {"ImageMagnificationProofread", "", {kGray, kColour}, Magnification, nullptr, kIllegal},
        {"JpegCrop", "", {kGray, kColour}, CropJpeg, CroppedJpeg, kIllegal},
        {"JpegCropCont", "", {kGray, kColour}, CropJpeg, CroppedJpeg, kIllegal},
        {"JpegCropContEx", "", {kGray, kColour}, CropJpeg, CroppedJpeg, kIllegal},
        {"JpegCropEx", "", {kGray, kColour}, CropJpeg, CroppedJpeg, kIllegal},
        {"JpegEncoder", "", {kGray, kColour, kRGBX}, Jpeg, JpegOutput, kIllegal},
        {"JpegEncoderEXIF", "", {kGray, kColour, kRGBX}, JpegExif, JpegOutput, kIllegal},
        {"MachineReadableDetection", "", {kGray, kColour}, MachineReadable, nullptr, kIllegal},
        {"Merge2Side", "", {kGray, kColour}, TwoSides, Duplex, kIllegal},
        {"MultiStream", "", {kGray, kColour}, Plain5, ThreeStreams, kIllegal},
        /* The correction's own answer to a line shorter than its pixels. */
        {"OMRCorrection", "", {kGray}, Omr, nullptr, {-4002, -4003}},
        {"PatchCode", "", {kBW, kGray, kColour, kRGBX}, Plain5, nullptr, kIllegal},
        {"PunchHoleDetection", "", {kGray, kColour}, HoleDetection, nullptr, kIllegal},
        {"PunchHoleRemoval", "", {kGray, kColour}, Plain5, nullptr, kIllegal},
        {"PunchHoleRepair", "", {kGray, kColour}, HoleRepair, nullptr, kIllegal},
        {"SwitchBackground", "SheetFeeder", {kGray, kColour}, Plain5, SheetCrop, kIllegal},
        {"SwitchBackground", "Flatbed", {kGray, kColour}, Plain5, Flatbed, kIllegal, kEngineSize},
        {"TaiwanIDCard", "", {kGray, kColour}, TaiwanCard, SheetCrop, kIllegal},
        /* The threshold engine's answer to a layout it does not read. */
        {"lThreshold", "", {kGray, kColour, kRGBX}, IntoBuffer, Threshold, {-4002, -1008}},
    };
    return rows;
}

/* Exports that read no lines through an image record: the library-wide
 * functions, the JPEG decoders (their input is a stream, the record their
 * output) and the hand-out of images an earlier call made. */
const std::set<std::string> kWithoutLines = {
    "FreeMemory",      "GetImvaraVersion", "IdentifyProductSetting", "InitializeLib", "InitializeLibEx",
    "InitializeLibEx2", "JpegDecoder",     "JpegDecoderEXIF",        "GetMultipleImage",
    "MachineReadableDetectionFreeMemory", "Quorvel_UploadData_Interface", "SetAndroidAssetManager", "SetDebugMode",
    "SetImvaraINIPath", "TerminateLib"};

struct Case {
    const Row* row;
    Depth depth;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Row& row : Rows())
        for (const Depth& d : row.depths) cases.push_back({&row, d});
    return cases;
}

class ShortLines : public ::testing::TestWithParam<Case> {};

TEST_P(ShortLines, AreRefusedBeforeALineIsRead) {
    ASSERT_TRUE(Library()) << dlerror();
    const Case& c = GetParam();
    ASSERT_TRUE(Export<void*>(c.row->name)) << c.row->name;
    Page page(c.depth, 48);
    if (c.row->prepare) c.row->prepare(page.ni);
    const Answer a = c.row->call(c.row->name, page);
    EXPECT_EQ(a.result, c.row->refusal.result);
    EXPECT_EQ(a.status, c.row->refusal.status);
}

INSTANTIATE_TEST_SUITE_P(Exports, ShortLines, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.row->name) + info.param.row->route + "_" +
                                    info.param.depth.name;
                         });

/* A record of 0xFFFFFF00 full lines over a page of eight: a page the
 * library cannot count (and a caller's mistake) is refused before anything
 * is read or sized after it; the crop-deskew and background-switch exports
 * once asked for 32 GiB of line tables first. One case per road, in its
 * first depth. */
class HugePages : public ::testing::TestWithParam<const Row*> {};

TEST_P(HugePages, AreRefusedBeforeAnythingIsSizedAfterThem) {
    ASSERT_TRUE(Library()) << dlerror();
    const Row& row = *GetParam();
    Page page(row.depths.front(), 8);
    auto& in = page.ni.InImage;
    in.BytesPerLine += 1;
    page.bytes.assign(size_t(in.BytesPerLine) * page.rows, 0xC8);
    page.second = page.bytes;
    in.Line = 0xFFFFFF00u;
    if (row.prepare) row.prepare(page.ni);
    const Answer a = row.call(row.name, page);
    const Answer& want = row.huge.result ? row.huge : row.refusal;
    EXPECT_EQ(a.result, want.result);
    EXPECT_EQ(a.status, want.status);
}

std::vector<const Row*> Roads() {
    std::vector<const Row*> roads;
    for (const Row& row : Rows()) roads.push_back(&row);
    return roads;
}

INSTANTIATE_TEST_SUITE_P(Exports, HugePages, ::testing::ValuesIn(Roads()),
                         [](const ::testing::TestParamInfo<const Row*>& info) {
                             return std::string(info.param->name) + info.param->route;
                         });

TEST(ShortLines, EveryExportOfTheMapHasItsRows) {
    std::ifstream map(VEXO_SOURCE_DIR "/imaging/interface/libImvara.exports");
    ASSERT_TRUE(map) << "export map";
    std::set<std::string> rows;
    for (const Row& row : Rows()) rows.insert(row.name);
    std::string name;
    int exports = 0;
    while (std::getline(map, name)) {
        if (name.empty()) continue;
        ++exports;
        EXPECT_TRUE(rows.count(name) || kWithoutLines.count(name)) << name << " has no row";
        EXPECT_FALSE(rows.count(name) && kWithoutLines.count(name)) << name;
    }
    EXPECT_EQ(size_t(exports), rows.size() + kWithoutLines.size());
}


/* A record that its export refuses for another reason before it reads a
 * line, on top of lines too short for its pixels: the export's own answer
 * stands (the record check runs right before the first line is read), and
 * an export that reads nothing on that road answers as without the check. */
struct Refusal {
    const char* name;
    const char* what;
    Depth depth;
    Caller call;
    void (*prepare)(NIDATA&);
    Answer answer;
};

void Bits1(NIDATA& ni) { ni.InImage.BitsPerPixel = 1; }
void Bits16(NIDATA& ni) { ni.InImage.BitsPerPixel = 16; }
void Mode3(NIDATA& ni) { ni.InImage.ScanMode = 3; }
void Side5(NIDATA& ni) { ni.InImage.ScanType = 5; }
void SheetSide5(NIDATA& ni) { SheetCrop(ni), Side5(ni); }
void SheetBits1(NIDATA& ni) { SheetCrop(ni), Bits1(ni); }
void SheetMode3(NIDATA& ni) { SheetCrop(ni), Mode3(ni); }
void SheetGray32(NIDATA& ni) { SheetCrop(ni), ni.InImage.BitsPerPixel = 32; }
void FlatbedMode3(NIDATA& ni) { FlatbedCrop(ni), Mode3(ni), ni.OutImage.OutMode = 3; }
void FlatbedNoResolution(NIDATA& ni) { FlatbedCrop(ni), ni.InImage.XRes = ni.InImage.YRes = 0; }
void FlatbedOtherOutput(NIDATA& ni) { FlatbedCrop(ni), ni.OutImage.OutMode = 4; }
void FlatbedLight(NIDATA& ni) { Flatbed(ni), ni.InImage.BackgroundColor = 200; }
void FlatbedGrayMode3(NIDATA& ni) { Flatbed(ni), Mode3(ni), ni.OutImage.OutMode = 3; }
void NoSelection(NIDATA& ni) { GrayOutput(ni), ni.OutImage.Gray.AdvDrop = 0, ni.OutImage.Gray.ColorFilter = 2; }
void NoOutput(NIDATA& ni) { GrayOutput(ni), ni.OutImage.OutMode = 0; }
void SmoothBits16(NIDATA& ni) { Smooth(ni), Bits16(ni); }
void SharpenBits16(NIDATA& ni) { Sharpen(ni), Bits16(ni); }
void NoFilter(NIDATA& ni) { ni.OutImage.Filter = 0; }
void NoEdgeMode(NIDATA& ni) { ni.OutImage.EdgeCleanup = 0; }
void DuplexSide5(NIDATA& ni) { Duplex(ni), Side5(ni); }
void DuplexBits1(NIDATA& ni) { Duplex(ni), Bits1(ni); }
void NoMerge(NIDATA& ni) { Duplex(ni), ni.OutImage.Merge2Side = 0; }
void HighResolution(NIDATA& ni) { ni.InImage.XRes = ni.InImage.YRes = 2000; }
void CardMode1(NIDATA& ni) { SheetCrop(ni), ni.InImage.ScanMode = 1; }

const Refusal kRefusals[] = {
    /* Depths and kinds the export's module turns away. */
    {"ContFormPaper", "16 bits a pixel", kGray, FormPaper, Bits16, {-4002, -1014}},
    {"BackgroundProcess", "16 bits a pixel", kGray, Plain5, SmoothBits16, {-4002, -1006}},
    {"DoFilter", "16 bits a pixel", kGray, Plain5, SharpenBits16, {-4002, -1006}},
    {"DocumentType", "16 bits a pixel", kGray, Plain5, Bits16, {-4002, -1006}},
    {"PatchCode", "16 bits a pixel", kGray, Plain5, Bits16, {-4002, -1006}},
    {"EdgeCleanup", "fixed mode on 32 bits a pixel", kRGBX, Plain5, FixedEdges, {-4003, -1008}},
    {"ImageMagnification", "a kind it does not correct", kGray, Magnification, Mode3, {-4002, -1015}},
    {"ImageMagnificationProofread", "an unknown chart", kGray, UnknownChart, nullptr, {-4002, -1015}},
    {"BookScanCorrection", "a kind it does not correct", kGray, Plain5, Mode3, {-4003, -1015}},
    /* Colour lines a byte short hold two whole bytes a pixel, which the
     * correction turns away. */
    {"OMRCorrection", "two bytes a pixel", kColour, Omr, nullptr, {-4003, -1008}},
    /* The colour dropout's engine choice. */
    {"AdvColorDrop2", "no engine for the selection", kColour, ColourList, NoSelection, {-4002, -1014}},
    {"AdvColorDrop2_IR", "no output mode", kColour, ColourListIR, NoOutput, {-4002, -1014}},
    {"AdvColorDrop3", "no output mode", kColour, CustomColours, NoOutput, {-4002, -1014}},
    /* Paper paths and their engines. */
    {"DeskewCrop", "sheet feeder, no side", kGray, Plain5, SheetSide5, {-4002, -1007}},
    {"DeskewCrop", "sheet feeder, 1 bit a pixel", kGray, Plain5, SheetBits1, {-4002, -1006}},
    {"DeskewCrop", "flatbed, a kind it does not take", kGray, Plain5, FlatbedMode3, {-4002, -1006}},
    {"DeskewCrop", "flatbed, no resolution", kGray, Plain5, FlatbedNoResolution, {-4002, -1006}},
    {"DeskewCrop", "flatbed, another output kind", kGray, Plain5, FlatbedOtherOutput, {-4002, -1006}},
    {"DeskewCropCont", "no side", kGray, CropCont, SheetSide5, {-4002, -1007}},
    {"DeskewCropCont", "1 bit a pixel", kGray, CropCont, SheetBits1, {-4002, -1006}},
    {"GetDeskewCropContImage", "no side", kGray, CropContImage, SheetSide5, {-4002, -1007}},
    /* The output side turns the depth away after its call out of order. */
    {"GetDeskewCropContImage", "1 bit a pixel before its input", kGray, CropContImage, SheetBits1, {-4000, -1015}},
    {"DeskewCropOnlyDetectAngle", "sheet feeder, another kind", kGray, DetectAngle, SheetMode3, {-4002, -1008}},
    {"DeskewCropOnlyDetectAngle", "sheet feeder, gray of 4 bytes", kGray, DetectAngle, SheetGray32, {-4002, -1008}},
    {"DeskewCropOnlyDetectAngle", "flatbed, a kind it does not take", kGray, DetectAngle, FlatbedGrayMode3,
     {-4002, -1006}},
    {"SwitchBackground", "flatbed, light background", kGray, Plain5, FlatbedLight, {-4002, -1007}},
    {"SwitchBackground", "flatbed, a kind it does not take", kGray, Plain5, FlatbedGrayMode3, {-4002, -1006}},
    {"SwitchBackground", "sheet feeder, no side", kGray, Plain5, SheetSide5, {-4002, -1007}},
    {"Merge2Side", "no merge asked", kGray, TwoSides, NoMerge, {-4003, -1015}},
    {"Merge2Side", "not a duplex sheet", kGray, TwoSides, DuplexSide5, {-4002, -1007}},
    {"Merge2Side", "1 bit a pixel", kGray, TwoSides, DuplexBits1, {-4002, -1006}},
    {"TaiwanIDCard", "no side", kGray, TaiwanCard, SheetSide5, {-4002, -1007}},
    {"TaiwanIDCard", "16 bits a pixel", kGray, TaiwanCard, [](NIDATA& ni) { SheetCrop(ni), Bits16(ni); },
     {-4002, -1006}},
    {"TaiwanIDCard", "a black-and-white kind", kGray, TaiwanCard, CardMode1, {-4003, -1006}},
    {"PunchHoleDetection", "a resolution out of reach", kGray, HoleDetection, HighResolution, {-4002, -1014}},
    {"PunchHoleRemoval", "a resolution out of reach", kGray, Plain5, HighResolution, {-4002, -1014}},
    {"PunchHoleRepair", "a resolution out of reach", kGray, HoleRepair, HighResolution, {-4002, -1014}},
    /* Roads that read no line. */
    {"DoFilter", "no filter", kGray, Plain5, NoFilter, {0, 0}},
    {"EdgeCleanup", "no mode", kGray, Plain5, NoEdgeMode, {0, 0}},
};

class OwnRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(OwnRefusals, AnswerBeforeTheRecordCheck) {
    ASSERT_TRUE(Library()) << dlerror();
    const Refusal& r = GetParam();
    Page page(r.depth, 48);
    if (r.prepare) r.prepare(page.ni);
    /* Lines one byte short of the pixels at the record's own depth. */
    auto& in = page.ni.InImage;
    in.BytesPerLine = uint32_t((uint64_t(in.BitsPerPixel) * in.Pixel + 7) / 8 - 1);
    page.bytes.assign(size_t(in.BytesPerLine) * page.rows, 0xC8);
    page.second = page.bytes;
    const Answer a = r.call(r.name, page);
    EXPECT_EQ(a.result, r.answer.result);
    EXPECT_EQ(a.status, r.answer.status);
}

INSTANTIATE_TEST_SUITE_P(Exports, OwnRefusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                             std::string name = std::string(info.param.name) + "_" + info.param.what;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
