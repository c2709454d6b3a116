/*
 * Colour-matches 8-bit RGB lines through one LittleCMS transform shared by the whole process, then
 * maps each channel through a stored 256-entry table if one was set. Setting a profile opens the
 * input and output profiles and builds the transform; changing the intent rebuilds it from those
 * still-open profiles. Conversion returns -1 until a transform exists. Each exported call holds
 * the state's mutex until it returns.
 */
#include "OvrCMS.h"

#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

void FreeAll(struct State& s);

struct State {
    ~State() { FreeAll(*this); }
    std::mutex mutex;
    cmsHPROFILE input = nullptr;
    cmsHPROFILE output = nullptr;
    cmsHTRANSFORM transform = nullptr;
    uint8_t tone[3][256];
    bool toneSet = false;
};

State& St() {
    static State s;
    return s;
}

// Leaves null handles behind, so a repeated call, such as the destructor's after a failed setup,
// does nothing.
void FreeAll(State& s) {
    if (s.transform) cmsDeleteTransform(s.transform);
    if (s.input) cmsCloseProfile(s.input);
    if (s.output) cmsCloseProfile(s.output);
    s.transform = nullptr;
    s.input = s.output = nullptr;
}

bool Build(State& s, long intent) {
    // The old transform goes first: after a failed build, conversions return -1 instead of running
    // with the previous intent.
    if (s.transform) cmsDeleteTransform(s.transform);
    s.transform = nullptr;
    if (!s.input || !s.output) return false;
    cmsUInt32Number i = (intent >= 0 && intent <= 3) ? (cmsUInt32Number)intent : INTENT_PERCEPTUAL;
    s.transform = cmsCreateTransform(s.input, TYPE_RGB_8, s.output, TYPE_RGB_8, i, 0);
    return s.transform != nullptr;
}

}  // namespace

long Ovr_Icc_SetProfile(const char* profile, const char* outputProfile, long intent, long inSpace, long outSpace) {
    State& s = St();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The tone tables are not touched here, so they stay in force across a change of profile.
    FreeAll(s);
    if (!profile || inSpace != OVR_CS_RGB) return OVR_CS_UNKNOWN;
    s.input = cmsOpenProfileFromFile(profile, "r");
    if (!s.input || cmsGetColorSpace(s.input) != cmsSigRgbData) {
        FreeAll(s);
        return OVR_CS_UNKNOWN;
    }
    s.output = outputProfile ? cmsOpenProfileFromFile(outputProfile, "r") : cmsCreate_sRGBProfile();
    if (!Build(s, intent)) {
        FreeAll(s);
        return OVR_CS_UNKNOWN;
    }
    return outSpace;
}

long Ovr_Icc_SetIntent(long intent, long, long) {
    State& s = St();
    std::lock_guard<std::mutex> lock(s.mutex);
    return Build(s, intent) ? 0 : -1;
}

long Ovr_Icc_Adjust(double r, double g, double b, const uint8_t* toneR, const uint8_t* toneG, const uint8_t* toneB,
                    long size) {
    State& s = St();
    std::lock_guard<std::mutex> lock(s.mutex);
    const double offset[3] = {r, g, b};
    const uint8_t* tone[3] = {toneR, toneG, toneB};
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            // With an offset of 10, input 250 gives 260, is clamped to 255 and stores
            // tone[c][255]. A null table, or an index not below size, stores the clamped value
            // itself.
            long v = std::lround(i + offset[c]);
            v = v < 0 ? 0 : v > 255 ? 255 : v;
            s.tone[c][i] = (tone[c] && v < size) ? tone[c][v] : (uint8_t)v;
        }
    }
    s.toneSet = true;
    return 0;
}

long Ovr_Icc_Convert2(const uint8_t* src, uint8_t* dst, long pixels) {
    State& s = St();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.transform || !src || !dst || pixels <= 0) return -1;
    cmsDoTransform(s.transform, src, dst, (cmsUInt32Number)pixels);
    if (s.toneSet)
        for (long i = 0; i < pixels; ++i)
            for (int c = 0; c < 3; ++c) dst[3 * i + c] = s.tone[c][dst[3 * i + c]];
    return 0;
}
