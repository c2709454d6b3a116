/* The device list, the device's ability record built from its version-2
 * inquiry data, and the device status. */
#include <strings.h>

#include <cstring>
#include <new>

#include "BuildGeneration.h"
#include "ByteOrder.h"
#include "CLLDMemoryManager.h"
#include "CScanner.h"
#include "ExportFrame.h"
#include "OvrDrv.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

/* One capability bit: set when byte.bit is set and, for a pair, byte2.bit2
 * is set (want2 1) or clear (want2 0). Bytes from 1000 are the extension's. */
struct CapabilityRule {
    uint8_t word;
    uint32_t value;
    int16_t byte;
    int8_t bit;
    int16_t byte2 = -1;
    int8_t bit2 = 0;
    int8_t want2 = -1;
};

constexpr int16_t kExt6 = 1006;

const CapabilityRule kRules[] = {
    {0, 0x00000001, 89, 0}, {0, 0x00000002, 90, 4},
    {0, 0x00000004, 98, 6, 98, 7, 0}, {0, 0x00000008, 98, 6, 98, 7, 1},
    {0, 0x00000010, 98, 5}, {0, 0x00000020, 98, 4},
    {0, 0x00000040, 98, 3, 98, 2, 0}, {0, 0x00000080, 98, 3, 98, 2, 1},
    {0, 0x00000100, 98, 1, 98, 0, 0}, {0, 0x00000200, 98, 1, 98, 0, 1},
    {0, 0x00000400, 99, 7, 99, 6, 0}, {0, 0x00000800, 99, 7, 99, 6, 1},
    {0, 0x00001000, 99, 5, 99, 4, 0}, {0, 0x00002000, 99, 5, 99, 4, 1},
    {0, 0x00004000, 99, 3, 99, 2, 0}, {0, 0x00008000, 99, 3, 99, 2, 1},
    {0, 0x00010000, 99, 1, 99, 0, 0}, {0, 0x00020000, 99, 1, 99, 0, 1},
    {0, 0x00040000, 100, 7, 100, 6, 0}, {0, 0x00080000, 100, 7, 100, 6, 1},
    {0, 0x00100000, 100, 5, 100, 4, 0}, {0, 0x00200000, 100, 5, 100, 4, 1},
    {0, 0x00400000, 101, 7, 101, 6, 0}, {0, 0x00800000, 101, 7, 101, 6, 1},
    {0, 0x01000000, 100, 3, 100, 2, 0}, {0, 0x02000000, 100, 3, 100, 2, 1},
    {0, 0x04000000, 100, 1, 100, 0, 0}, {0, 0x08000000, 100, 1, 100, 0, 1},
    {0, 0x40000000, 101, 3, 101, 2, 0}, {0, 0x80000000, 101, 3, 101, 2, 1},
    {1, 0x00000001, 88, 7}, {1, 0x00000002, 88, 6}, {1, 0x00000004, 88, 5}, {1, 0x00000008, 88, 2},
    {1, 0x00000010, 88, 1}, {1, 0x00000020, 89, 7}, {1, 0x00000040, 89, 6}, {1, 0x00000080, 89, 3},
    {1, 0x00000100, 89, 4}, {1, 0x00000200, 89, 1}, {1, 0x00000400, 89, 2}, {1, 0x00000800, 90, 5},
    {1, 0x00001000, 90, 3}, {1, 0x00002000, 96, 4}, {1, 0x00020000, 96, 3}, {1, 0x00040000, 96, 2}, {1, 0x00080000, 91, 1},
    {1, 0x00100000, 91, 0}, {1, 0x00200000, 92, 7}, {1, 0x00400000, 92, 6},
    {1, 1u << 23, 92, 0}, {1, 1u << 24, 92, 1}, {1, 1u << 25, 92, 2}, {1, 1u << 26, 92, 3},
    {1, 1u << 27, 92, 4}, {1, 1u << 28, 92, 5},
    {1, 0x20000000, 97, 7}, {1, 0x40000000, 97, 6}, {1, 0x80000000, 97, 5},
    {2, 1u << 0, 90, 0}, {2, 1u << 1, 90, 1}, {2, 1u << 2, 90, 2},
    {2, 1u << 4, 91, 2}, {2, 1u << 5, 91, 3}, {2, 1u << 6, 91, 4},
    {2, 1u << 8, 102, 4}, {2, 1u << 9, 102, 5}, {2, 1u << 10, 102, 6}, {2, 1u << 11, 102, 7},
    {2, 0x00001000, 97, 3}, {2, 0x00002000, 97, 2}, {2, 0x00004000, 97, 1}, {2, 0x00008000, 97, 0},
    {2, 0x00010000, 120, 3}, {2, 0x00020000, 120, 2}, {2, 0x00040000, 120, 0},
    {2, 0x00080000, 101, 1, 100, 0, 0}, {2, 0x00100000, 101, 1, 100, 0, 1}, {2, 0x00200000, 120, 1},
    {2, 0x00400000, 102, 3, 102, 2, 0}, {2, 0x00800000, 102, 3, 102, 2, 1},
    {2, 0x01000000, 102, 1, 102, 0, 0}, {2, 0x02000000, 102, 1, 102, 0, 1},
    {2, 0x08000000, 125, 5}, {2, 0x10000000, 125, 4}, {2, 0x20000000, 90, 7}, {2, 0x40000000, 125, 3},
    {3, 0x01, 125, 1, 125, 0, 0}, {3, 0x02, 125, 1, 125, 0, 1},
};

/* The bits in which the builds differ: the later build takes bits 2 to 7
 * of word 3 from its extended table and has bits 15 and 16 of word 1 the
 * other way round; the earlier build sets bits 28 and 29 of word 0. */
const CapabilityRule kLaterRules[] = {
    {1, 0x00008000, 91, 5, 91, 6, 0}, {1, 0x00010000, 91, 6},
    {3, 0x04, kExt6, 0}, {3, 0x08, kExt6, 6}, {3, 0x10, kExt6, 7}, {3, 0x20, kExt6, 5},
    {3, 0x40, kExt6, 4}, {3, 0x80, kExt6, 3},
};
const CapabilityRule kEarlierRules[] = {
    {1, 0x00008000, 91, 6}, {1, 0x00010000, 91, 5, 91, 6, 0},
    {0, 0x10000000, 101, 5, 101, 4, 0}, {0, 0x20000000, 101, 5, 101, 4, 1},
};

/* The strings of a caller's record that are driver memory go back first. */
void ReleaseStrings(DEVICEABILITY_VER200* r) {
    for (char* s : {r->pVendorName, r->pModelName, r->pFWVersion, r->pPortType, r->pPortAddress})
        if (s && pMemManager->Holds(s)) pMemManager->DeleteMem(s);
}

/* A registry copy of text (at most limit bytes of it, NUL added). */
char* NewString(const char* text, size_t limit) {
    const size_t n = strnlen(text, limit);
    char* s = static_cast<char*>(NewRegistryBlock(*pMemManager, uint32_t(n + 1)));
    std::memcpy(s, text, n);
    s[n] = '\0';
    return s;
}

/* The inquiry string at the offset of bytes at..at+1; empty when the offset
 * lies outside the record. */
char* InquiryString(const uint8_t* q, uint32_t at) {
    const uint32_t offset = Be16(q + at);
    if (offset >= kInquirySize) return NewString("", 0);
    return NewString(reinterpret_cast<const char*>(q + offset), kInquirySize - offset);
}

}  // namespace

/* Builds a new record in driver memory (*record null), or refills a record
 * the caller passes back; its strings are always new blocks. */
long Inquiry2ToScannerDeviceAbility200(CScannerManagerScannerItem* item, DEVICEABILITY_VER200** record) {
    DEVICEABILITY_VER200* r = *record;
    const bool fresh = r == nullptr;
    DEVICEABILITY_VER200 built = {};
    char* strings[5] = {};
    try {
        uint8_t q[kInquirySize];
        uint8_t ext[8] = {};
        item->pScanner->GetInquiryData(q);
        if (q[125] & 0x80) item->pScanner->GetInquiryDataEAT(ext);
        CScanner* model = item->pScanner;
        built.Version = 200;
        built.Size = sizeof built;
        strings[0] = InquiryString(q, 8);
        strings[1] = InquiryString(q, 10);
        strings[2] = InquiryString(q, 12);
        const char* name = item->pIo->interfaceName();
        const char* address = item->pIo->AddressText();
        if (strncasecmp(name, "usb", 3) == 0 && model->GetFeature(0x23)) {
            strings[3] = NewString("USB", 3);
            strings[4] = NewString("USB", 3);
        } else if (strncasecmp(name, "virtual", 7) == 0 && model->GetFeature(0x23)) {
            strings[3] = NewString("virtual", 7);
            strings[4] = NewString("USB", 3);
        } else {
            strings[3] = NewString(name, 256);
            strings[4] = NewString(address, 256);
        }
        built.BaseRes = Be16(q + 16);
        built.FlatbedMaxWidth = Be24(q + 18);
        built.FlatbedMaxLength = Be24(q + 21);
        built.ADFMaxWidth = Be24(q + 24);
        built.ADFMaxLength = Be24(q + 27);
        built.XPAMaxWidth = Be24(q + 30);
        built.XPAMaxLength = Be24(q + 33);
        built.FlatbedMinWidth = Be16(q + 36);
        built.FlatbedMinLength = Be16(q + 38);
        built.ADFMinWidth = Be16(q + 40);
        built.ADFMinLength = Be16(q + 42);
        built.XPAMinWidth = Be16(q + 44);
        built.XPAMinLength = Be16(q + 46);
        const uint32_t longPage = Be16(q + 48);
        built.LongPageLengthIndex = longPage && longPage < kInquirySize ? q[longPage] : 0;
        built.ImageType = Be24(q + 51);
        if (model->GetFeature(0x41)) built.ImageType &= ~uint32_t(0x1000 | 0x10000);
        built.DeviceType = Be16(q + 54);
        built.ScanMethod = Be16(q + 56);
        built.OpticalRes = Be16(q + 58);
        built.ADFMotorRes = Be16(q + 60);
        built.FlatbedMotorRes = Be16(q + 62);
        auto list = [&q](uint32_t at, uint8_t* count, uint8_t* out) {
            const uint32_t offset = Be16(q + at);
            if (offset == 0 || offset >= kInquirySize) return;
            uint32_t n = q[offset] < 8 ? q[offset] : 8;
            if (n > kInquirySize - offset - 1) n = kInquirySize - offset - 1;
            *count = uint8_t(n);
            std::memcpy(out, q + offset + 1, n);
        };
        list(66, &built.HalftoneNum, built.HalftoneIndex);
        list(68, &built.ErrorDiffusionNum, built.DiffusionIndex);
        const bool fixedBounds = model->GetFeature(0x1C);
        built.LineartPixelBound = fixedBounds ? 8 : q[70];
        built.GrayPixelBound = fixedBounds ? 1 : q[71];
        built.ColorPixelBound = fixedBounds ? 1 : q[72];
        built.HalftonePixelBound = fixedBounds ? 8 : q[73];
        built.DiffusionPixelBound = fixedBounds ? 8 : q[74];
        built.Gray4bitsPixelBound = fixedBounds ? 2 : q[75];
        built.ButtonFunctionNumber = q[76];
        built.UltraSonicSensorCount = q[77];
        if (!kEarlierBuild) {
            built.Reserved2[0] = fixedBounds ? 1 : q[78] ? q[78] : q[71];
            built.Reserved2[1] = fixedBounds ? 1 : q[79] ? q[79] : q[72];
        }
        built.YCbCrCapability = q[93];
        built.MinimumRes = model->GetFeature(0x43) ? 75 : Be16(q + 94);
        built.FrontADFBackground_R = q[103];
        built.FrontADFBackground_G = q[104];
        built.FrontADFBackground_B = q[105];
        built.RearADFBackground_R = q[106];
        built.RearADFBackground_G = q[107];
        built.RearADFBackground_B = q[108];
        built.FlatbedBackground_R = q[109];
        built.FlatbedBackground_G = q[110];
        built.FlatbedBackground_B = q[111];
        built.ApplyLearningData = (q[97] >> 4) & 1;
        /* The words are built aside: the record's fields are packed. */
        uint32_t words[4] = {};
        auto apply = [&](const CapabilityRule& rule) {
            auto set = [&](int16_t byte, int8_t bit) {
                const uint8_t v = byte >= 1000 ? ext[byte - 1000] : q[byte];
                return ((v >> bit) & 1) != 0;
            };
            bool on = set(rule.byte, rule.bit);
            if (on && rule.want2 >= 0) on = set(rule.byte2, rule.bit2) == (rule.want2 == 1);
            if (on) words[rule.word] |= rule.value;
        };
        for (const CapabilityRule& rule : kRules) apply(rule);
        if (kEarlierBuild)
            for (const CapabilityRule& rule : kEarlierRules) apply(rule);
        else
            for (const CapabilityRule& rule : kLaterRules) apply(rule);
        if ((q[97] & 0x08) && (q[120] & 0x04) && (q[125] & 0x40)) words[2] |= 0x04000000;
        built.ScannerCapability0 = words[0];
        built.ScannerCapability1 = words[1];
        built.ScannerCapability2 = words[2];
        built.ScannerCapability3 = words[3];
        built.ShowSelectionsLCD = Be16(q + 121);
        built.Consumables = Be16(q + 123);
        built.SlaveOpticalRes = Be16(ext + 2);
        if (!fresh) ReleaseStrings(r);
        else r = static_cast<DEVICEABILITY_VER200*>(NewRegistryBlock(*pMemManager, sizeof *r));
    } catch (const std::bad_alloc& e) {
        DbgPrintf(1, "memory allocation failed : %s", e.what());
        for (char* s : strings) pMemManager->DeleteMem(s);
        return kAllocateMemoryFailed;
    }
    built.pVendorName = strings[0];
    built.pModelName = strings[1];
    built.pFWVersion = strings[2];
    built.pPortType = strings[3];
    built.pPortAddress = strings[4];
    std::memcpy(r, &built, sizeof built);
    *record = r;
    return kOk;
}

}  // namespace ovrdrv

using namespace ovrdrv;

namespace ovrdrv::unguarded {

long OvrGetDeviceAbility(DWORD, int* handle, DEVICEABILITY_VER200** ability) {
    return DeviceExport("OvrGetDeviceAbility", handle, [&](CScannerManagerScannerItem& item) -> long {
        if (!ability) Fail(kParameterCheckError);
        return Inquiry2ToScannerDeviceAbility200(&item, ability);
    });
}

long OvrDeviceStatus(DWORD, int* handle) {
    return DeviceExport("OvrDeviceStatus", handle, [&](CScannerManagerScannerItem& item) -> long {
        if (item.blAPJobWorking) return kScannerBusy;
        IoBracket bracket(item);
        Check(item.pIo->RequestSense(1));
        return kOk;
    });
}

}  // namespace ovrdrv::unguarded

/* The exports, each run by RunWork so that no C++ exception leaves the driver. */
extern "C" {

long OvrGetDeviceAbility(DWORD arg0, int* handle, DEVICEABILITY_VER200** ability) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrGetDeviceAbility(arg0, handle, ability); });
}

long OvrDeviceStatus(DWORD arg0, int* handle) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrDeviceStatus(arg0, handle); });
}

}  // extern "C"
