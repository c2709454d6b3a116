/*
 * Turns the numeric value type, constraint type and unit of an option descriptor into constant
 * texts, through three independent switches that share no state. The results are string literals,
 * so callers may keep them and must not free them. A number without a case yields an empty text
 * rather than null, so a caller can print the result unchecked.
 */
#include "VexoSaneNames.h"

#include <sane/sane.h>

const char* PrintType(int type) {
    switch (type) {
        case SANE_TYPE_BOOL: return "SANE_TYPE_BOOL";
        case SANE_TYPE_INT: return "SANE_TYPE_INT";
        case SANE_TYPE_FIXED: return "SANE_TYPE_FIXED";
        case SANE_TYPE_STRING: return "SANE_TYPE_STRING";
        case SANE_TYPE_BUTTON: return "SANE_TYPE_BUTTON";
        case SANE_TYPE_GROUP: return "SANE_TYPE_GROUP";
        default: return "";
    }
}

const char* PrintConstraintType(int constraint) {
    switch (constraint) {
        case SANE_CONSTRAINT_NONE: return "NONE";
        case SANE_CONSTRAINT_RANGE: return "RANGE";
        case SANE_CONSTRAINT_WORD_LIST: return "WORD_LIST";
        case SANE_CONSTRAINT_STRING_LIST: return "STRING_LIST";
        default: return "";
    }
}

const char* PrintSuffix(int unit) {
    switch (unit) {
        case SANE_UNIT_NONE: return "   ";
        case SANE_UNIT_PIXEL: return "pel";
        case SANE_UNIT_BIT: return "bit";
        case SANE_UNIT_MM: return "mm ";
        case SANE_UNIT_DPI: return "dpi";
        case SANE_UNIT_PERCENT: return "%  ";
        case SANE_UNIT_MICROSECOND: return "us ";
        default: return "";
    }
}
