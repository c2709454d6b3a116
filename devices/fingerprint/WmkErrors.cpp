/* The texts of the result codes. */
#include <cstdio>

#include "WmkProtocol.h"
#include "WmkSettings.h"

char g_sErrorString[128] = "";

namespace {

constexpr int kFirstCode = -9;
const char* const kTexts[] = {
    "Allocate memory error",                    // -9
    "Invalid file size",                        // -8
    "Specified file is not exisit",             // -7
    "Create specified file error",              // -6
    "Invalid security level",                   // -5
    "Buffer ID outside or Invalid flash templet ID",  // -4
    "Sum error",                                // -3
    "Receive package error",                    // -2
    "Send package error",                       // -1
    "Execute success",                          // 0
    "Receive package error",                    // 1
    "There is no finger on the sensor",
    "Enroll finger print image error",
    "Too thin fingerprint",
    "Too faint fingerprint",
    "Too disorderly fingerprint",
    "Too little fingerprint character point ",
    "No matching fingerprint",
    "No fingerprint searched",
    "Combine character error",                  // 10
    "Out of range",
    "Read templet from fingerprint library error",
    "Upload character failed",
    "Module can't receive succedent package",
    "Upload image failed",
    "Delete templet failed ",
    "Clear fingerprint failed",
    "Can not into sleep status",
    "Password error",
    "Reset system error",                       // 20
    "Invalid fingerprint image",
    "Update online failed",
    "Need move finger",
    "Indicate that read or write Flash error",
    "Undefined error",
    "Invalid register number",
    "Register set error",
    "Specify notepad page error ",
    "Operate port error",
    "Enroll automatically error",               // 30
    "Fingerprint library is full",              // 31
};
constexpr int kLastCode = kFirstCode + int(sizeof kTexts / sizeof kTexts[0]) - 1;
static_assert(kLastCode == 31, "one text for every code from -9 to 31");

}  // namespace

extern "C" char* PeloErr2Str(int code) {
    const char* text = code < kFirstCode || code > kLastCode ? "Unknown error" : kTexts[code - kFirstCode];
    std::snprintf(g_sErrorString, sizeof g_sErrorString, "%s", text);
    return g_sErrorString;
}
