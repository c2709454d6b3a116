/*
 * Serves one process-wide table of numbers by index: index 0 refills it with the defaults, and
 * other indexes copy a value out. The table holds zeros until the first refill, so
 * IdentifyProductSetting, or index 0, has to run before the defaults can be read.
 */
#include "ImvaSettings.h"

#include <cstring>

#include "ImvaDebug.h"

namespace imva {
namespace {

/* Tuning values of the colour-dropout, gray-document, dynamic-threshold and
 * background-switch routines. */
struct ProductRecord {
    uint8_t bytes[42];
    double reals[42];
};
ProductRecord g_record;

void ResetRecord() {
    memset(&g_record, 0, sizeof g_record);
    const struct { uint32_t index; uint8_t value; } bytes[] = {
        {1, 20}, {2, 25}, {3, 0}, {4, 0}, {5, 50}, {6, 50}, {8, 37}, {40, 20}, {41, 0}};
    for (const auto& b : bytes) g_record.bytes[b.index] = b.value;
    const struct { uint32_t index; double value; } reals[] = {
        {35, 2.0}, {36, 2.0}, {37, 2.0}, {38, 2.0}, {39, 12.7}};
    for (const auto& r : reals) g_record.reals[r.index] = r.value;
}

}  // namespace

long GetProductSetting(const char* /*dataFile*/, const char* /*id*/, uint32_t index, void* output) {
    if (index > 41) return 0;
    if (index == 0) {
        ResetRecord();
        return 0;
    }
    if (!output) return 0;
    // The stored byte is widened to int64_t, so output needs room for eight bytes here and for a
    // double at 35 to 39, but for a single byte at 41. Indexes without a default, such as 7 or 34,
    // leave output untouched.
    if ((index >= 1 && index <= 6) || index == 8 || index == 40) {
        const int64_t v = g_record.bytes[index];
        memcpy(output, &v, sizeof v);
    } else if (index >= 35 && index <= 39) {
        memcpy(output, &g_record.reals[index], sizeof(double));
    } else if (index == 41) {
        *static_cast<uint8_t*>(output) = g_record.bytes[41];
    }
    return 0;
}

long IdentifyProductSetting(const char* id, const char* dataFile, long* status) {
    IMVA_LOG(0x80000001, "Interface.c", "In: ID=0x%s, DataFile=%s\n", id ? id : "(null)",
             dataFile ? dataFile : "(null)");
    GetProductSetting(dataFile, id, 0, nullptr);
    if (status) *status = 0;
    IMVA_LOG(0x80000001, "Interface.c", "Out: Success\n");
    return 0;
}

}  // namespace imva
