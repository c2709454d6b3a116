/* The scanner model objects as far as the device manager and the transport
 * need them: the base class with its feature test, and the model of the one
 * device table row. */
#ifndef OVRLLD_CSCANNER_H
#define OVRLLD_CSCANNER_H

#include <cstdint>

#include "ovrobj.h"

namespace ovrlld {

class CScanner : public OvrObj {
public:
    virtual ~CScanner() = default;
    /* Non-zero when the model has the feature. */
    virtual uint32_t GetFeature(uint32_t) { return 0; }
};

class CRm140 : public CScanner {
public:
    static CScanner* Create() { return new CRm140(); }
};

}  // namespace ovrlld

#endif
