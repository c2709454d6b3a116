/* The character template set: 61 records expanded from their landmark
 * centres into one block that is built once and lives until the library
 * terminates. Each landmark j gives an inner box of +-10 around its centre;
 * the corridor between landmarks j-1 and j is the span of both boxes
 * widened by 10; the turned set is the upright set turned by 180 degrees
 * about the box centre (99 - bound, lower and upper exchanged). Entry 21 is
 * an empty inner box with the whole range as corridor, so a walk stops
 * advancing after landmark 20. */
#include <initializer_list>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AOContourPositionRecognition.h"
#include "AOLock.h"
#include "AOLog.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr int kLineFailed = 429;

AOPositionTemplate* g_templates = nullptr;
int32_t g_busy = 0;

}  // namespace

void AOExpandTemplate(const AOTemplateSource& source, AOPositionTemplate* record) {
    record->weight = source.weight;
    snprintf(record->name, sizeof record->name, "%s", source.name);
    int32_t(*up)[22] = record->sets[0];
    for (int32_t j = 0; j < kAOLandmarks; ++j) {
        up[kAOInnerXLower][j] = source.cx[j] - 10;
        up[kAOInnerXUpper][j] = source.cx[j] + 10;
        up[kAOInnerYLower][j] = source.cy[j] - 10;
        up[kAOInnerYUpper][j] = source.cy[j] + 10;
    }
    for (int32_t a = kAOInnerXLower; a <= kAOInnerYUpper; ++a) up[a][21] = -1;
    for (int32_t j = 1; j < kAOLandmarks; ++j) {
        up[kAOCorridorXLower][j] = std::min(up[kAOInnerXLower][j - 1], up[kAOInnerXLower][j]) - 10;
        up[kAOCorridorXUpper][j] = std::max(up[kAOInnerXUpper][j - 1], up[kAOInnerXUpper][j]) + 10;
        up[kAOCorridorYLower][j] = std::min(up[kAOInnerYLower][j - 1], up[kAOInnerYLower][j]) - 10;
        up[kAOCorridorYUpper][j] = std::max(up[kAOInnerYUpper][j - 1], up[kAOInnerYUpper][j]) + 10;
    }
    for (int32_t j : {0, 21}) {
        up[kAOCorridorXLower][j] = up[kAOCorridorYLower][j] = -1;
        up[kAOCorridorXUpper][j] = up[kAOCorridorYUpper][j] = 101;
    }
    int32_t(*turned)[22] = record->sets[1];
    for (int32_t lower = kAOInnerXLower; lower <= kAOCorridorYLower; lower += 2) {
        for (int32_t j = 0; j < 22; ++j) {
            turned[lower][j] = 99 - up[lower + 1][j];
            turned[lower + 1][j] = 99 - up[lower][j];
        }
    }
}

int32_t AOBuildTemplateData(AOPositionTemplate** block) {
    *block = static_cast<AOPositionTemplate*>(
        AllocateMemoryInternal(nullptr, kAOTemplates * sizeof(AOPositionTemplate), kAllocZero));
    if (!*block) {
        AO_LOG(kAOSrcPosition, kLineFailed, "Allocate memory failed.\n");
        return -4001;
    }
    for (int32_t i = 0; i < kAOTemplates; ++i) AOExpandTemplate(kAOTemplateSources[i], &(*block)[i]);
    return 0;
}

AOPositionTemplate* AOGetTemplateData(int32_t mode) {
    std::lock_guard<std::recursive_mutex> guard(AOEngineLock());
    if (mode == 0) {
        if (g_busy || g_templates) return g_templates;
        g_busy = 1;
        AOBuildTemplateData(&g_templates);
        --g_busy;
        return g_templates;
    }
    if (mode == 1) {
        if (g_busy) return g_templates;
        if (!g_templates) return nullptr;
        g_busy = 1;
        FreeMemoryInternal(g_templates);
        g_templates = nullptr;
        --g_busy;
        return nullptr;
    }
    return g_templates;
}

namespace {
/* Every termination frees the templates. */
const LifecycleSteps kLifecycle{{LifecycleStep::OrientationTemplates, [] { AOGetTemplateData(1); }}};
}  // namespace

}  // namespace imva
