/* The library's status pairs for the engine's results: a status (-10xx,
 * written through plStatus) and a return code (-40xx); and the entries'
 * level-2 lines that dump their arguments and outputs. */
#ifndef CDC_ENTRY_STATUS_H
#define CDC_ENTRY_STATUS_H

namespace imva {

struct CdcStatusPair {
    long status;
    long result;
};

/* The pair of a strip or output core result. A page without a document
 * ("too small", "no edge") is a remark (-1024 with return 0), never a
 * success, so that callers can tell it from a document that fills the strip. */
CdcStatusPair cdcStripStatus(int core);

/* One "In: name=value" line (or "Out: ...", as `what` says) under the
 * entry's own source and function name. */
void cdcLogEntryValue(const char* src, const char* function, const char* what, const char* name, long value);
void cdcLogEntryPointer(const char* src, const char* function, const char* what, const char* name,
                        const void* value);

}  // namespace imva

#endif
