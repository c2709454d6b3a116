/*
 * Brings an option value within its descriptor's constraint, editing the caller's buffer in place.
 * BOOL values are only checked; for other values the constraint type selects range, word-list or
 * string-list handling, and a value without such a constraint passes unchanged. Numeric changes
 * are reported by OR-ing a flag into info, so bits already set there survive; string rewrites
 * leave info alone.
 */
#include "SaneiConstrain.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

SANE_Word ConstrainRange(const SANE_Range* r, SANE_Word v, bool* changed) {
    SANE_Word w = v;
    if (w < r->min) w = r->min;
    if (w > r->max) w = r->max;
    if (r->quant != 0) {
        // Rounds to the nearest step counted from min, in 64 bits so that the sum cannot overflow
        // a SANE_Word.
        long long steps = ((long long)w - r->min + r->quant / 2) / r->quant;
        w = (SANE_Word)(steps * r->quant + r->min);
        // Rounding up can pass max: with min 0, max 110 and quant 30, 110 becomes 120, so the last
        // step that fits, 90, is taken.
        if (w > r->max) w = (SANE_Word)(((long long)r->max - r->min) / r->quant * r->quant + r->min);
    }
    *changed = (w != v);
    return w;
}

SANE_Word NearestInList(const SANE_Word* list, SANE_Word v) {
    SANE_Word best = list[1];
    long long bestDist = llabs((long long)v - list[1]);
    for (SANE_Word i = 2; i <= list[0]; ++i) {
        long long d = llabs((long long)v - list[i]);
        // The strict comparison gives a tie to the earlier entry: 150 in a list of 100, 200
        // becomes 100.
        if (d < bestDist) { bestDist = d; best = list[i]; }
    }
    return best;
}

}  // namespace

SANE_Status sanei_constrain_value(const SANE_Option_Descriptor* opt, void* value, SANE_Word* info) {
    if (!opt || !value) return SANE_STATUS_INVAL;
    if (opt->type == SANE_TYPE_BOOL) {
        SANE_Word b = *(SANE_Word*)value;
        return (b == SANE_TRUE || b == SANE_FALSE) ? SANE_STATUS_GOOD : SANE_STATUS_INVAL;
    }
    switch (opt->constraint_type) {
    case SANE_CONSTRAINT_RANGE: {
        SANE_Word* w = (SANE_Word*)value;
        // The size is in bytes, so with four-byte words a size of 12 constrains three values.
        size_t count = opt->size > 0 ? (size_t)opt->size / sizeof(SANE_Word) : 1;
        if (count == 0) count = 1;
        for (size_t i = 0; i < count; ++i) {
            bool changed = false;
            w[i] = ConstrainRange(opt->constraint.range, w[i], &changed);
            if (changed && info) *info |= SANE_INFO_INEXACT;
        }
        return SANE_STATUS_GOOD;
    }
    case SANE_CONSTRAINT_WORD_LIST: {
        SANE_Word* w = (SANE_Word*)value;
        const SANE_Word* list = opt->constraint.word_list;
        if (!list || list[0] < 1) return SANE_STATUS_INVAL;
        SANE_Word n = NearestInList(list, *w);
        if (n != *w) {
            *w = n;
            if (info) *info |= SANE_INFO_INEXACT;
        }
        return SANE_STATUS_GOOD;
    }
    case SANE_CONSTRAINT_STRING_LIST: {
        char* s = (char*)value;
        const SANE_String_Const* list = opt->constraint.string_list;
        if (!list) return SANE_STATUS_INVAL;
        size_t len = strnlen(s, opt->size > 0 ? (size_t)opt->size : 0);
        int match = -1, count = 0;
        for (int i = 0; list[i]; ++i) {
            if (strncasecmp(s, list[i], len) != 0 || strlen(list[i]) < len) continue;
            // A full-length match wins at once, even when longer entries before it have already
            // matched as prefixes.
            if (strlen(list[i]) == len) {
                if (strcmp(s, list[i]) != 0) memcpy(s, list[i], len);  /* list's spelling */
                return SANE_STATUS_GOOD;
            }
            match = i;
            ++count;
        }
        // An empty string is a prefix of every entry, so it does not select one even from a
        // single-entry list.
        if (count == 1 && len > 0) {
            size_t full = strlen(list[match]);
            // The NUL needs a byte too: a five-letter entry fits only when the size is at least 6.
            if ((SANE_Int)full >= opt->size) return SANE_STATUS_INVAL;
            memcpy(s, list[match], full + 1);
            return SANE_STATUS_GOOD;
        }
        return SANE_STATUS_INVAL;
    }
    default:
        return SANE_STATUS_GOOD;
    }
}
