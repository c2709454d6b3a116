/* Options a front end sets between the pages of a running job. The job keeps
 * the values it started with (its reader thread reads them while it runs);
 * the new values go into a copy of the handle's option side, which option
 * reads answer from, and take over when the job ends. */
#include <cstdlib>
#include <cstring>

#include "Internal.h"
#include "ScanThreads.h"

namespace ovrsane {

namespace {

/* The gamma options' values point at the tables of the record they belong to. */
void PointGammaValues(Orvane_Scanner* s) {
    for (int t = 0; t < 4; ++t) s->val[OPT_GAMMA_VECTOR + t].wa = s->gamma_table[t];
}

}  // namespace

Orvane_Scanner* PendingOptions(Orvane_Scanner* s) {
    if (s->pendingOptions) return s->pendingOptions;
    Orvane_Scanner* p = static_cast<Orvane_Scanner*>(calloc(1, sizeof(Orvane_Scanner)));
    if (!p) return nullptr;
    /* What option control reads and writes: the descriptors and values, the
     * modes the values stand for, and the device's abilities and counters. */
    p->hw = s->hw;
    memcpy(p->opt, s->opt, sizeof p->opt);
    memcpy(p->val, s->val, sizeof p->val);
    for (int o = 0; o < NUM_OPTIONS; ++o) {
        if (p->opt[o].type != SANE_TYPE_STRING || !s->val[o].s) continue;
        p->val[o].s = strdup(s->val[o].s);
        if (!p->val[o].s) {
            for (int k = 0; k < o; ++k)
                if (p->opt[k].type == SANE_TYPE_STRING) free(p->val[k].s);
            free(p);
            return nullptr;
        }
    }
    memcpy(p->gamma_table, s->gamma_table, sizeof p->gamma_table);
    PointGammaValues(p);
    p->c_mode = s->c_mode;
    p->source_mode = s->source_mode;
    p->bCenterAlignment = s->bCenterAlignment;
    p->bEnableLongPage = s->bEnableLongPage;
    p->dwLongPageLength = s->dwLongPageLength;
    p->pLongPageIndex = s->pLongPageIndex;
    p->ovrdimen = s->ovrdimen;
    p->ability = s->ability;
    p->ability_ex = s->ability_ex;
    p->newAbility = s->newAbility;
    p->nvmdata = s->nvmdata;
    p->newNvmdata200 = s->newNvmdata200;
    p->bSupportPoweroff = s->bSupportPoweroff;
    p->bSupportPowerSaving = s->bSupportPowerSaving;
    p->bSupportLongPageScan = s->bSupportLongPageScan;
    {
        /* The reader thread writes one field of the job's settings (the JPEG size). */
        ScopedLock lock(&g_ScanThreadMutex);
        p->adv_setting = s->adv_setting;
    }
    s->pendingOptions = p;
    return p;
}

const Orvane_Scanner* OptionSide(const Orvane_Scanner* s) { return s->pendingOptions ? s->pendingOptions : s; }

void CommitPendingOptions(Orvane_Scanner* s) {
    Orvane_Scanner* p = s->pendingOptions;
    if (!p) return;
    FreeOptionValues(s);
    memcpy(s->opt, p->opt, sizeof s->opt);
    memcpy(s->val, p->val, sizeof s->val);
    memcpy(s->gamma_table, p->gamma_table, sizeof s->gamma_table);
    PointGammaValues(s);
    s->c_mode = p->c_mode;
    s->source_mode = p->source_mode;
    s->bCenterAlignment = p->bCenterAlignment;
    s->bEnableLongPage = p->bEnableLongPage;
    s->dwLongPageLength = p->dwLongPageLength;
    s->ovrdimen = p->ovrdimen;
    s->adv_setting = p->adv_setting;
    free(p); /* its strings now belong to the handle */
    s->pendingOptions = nullptr;
}

void FreePendingOptions(Orvane_Scanner* s) {
    if (!s->pendingOptions) return;
    FreeOptionValues(s->pendingOptions);
    free(s->pendingOptions);
    s->pendingOptions = nullptr;
}

}  // namespace ovrsane
