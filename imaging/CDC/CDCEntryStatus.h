/* The library's status pairs for the engine's results: a status (-10xx,
 * written through plStatus) and a return code (-40xx). */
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

}  // namespace imva

#endif
