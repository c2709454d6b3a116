/* Shared pieces of the NVM operations: the device claim around a command
 * sequence and big-endian byte access. */
#ifndef OVRLLD_NVMIO_H
#define OVRLLD_NVMIO_H

#include <cstdint>

#include "IoObject.h"

namespace ovrlld {

/* Claims the device for its lifetime; a failed claim (or no transport)
 * throws false. */
class IoClaim {
public:
    explicit IoClaim(IoObject* io) : io_(io) {
        if (!io_ || !io_->IoLockStart()) throw false;
    }
    ~IoClaim() { io_->IoLockEnd(); }
    IoClaim(const IoClaim&) = delete;
    IoClaim& operator=(const IoClaim&) = delete;

private:
    IoObject* io_;
};

inline void PutBE16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

inline void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    PutBE16(p + 2, v);
}

/* Fails the current export with the parameter error 151/2005. */
[[noreturn]] inline void RejectParameter() { ThrowStatus(151, kLongParameterError); }

}  // namespace ovrlld

#endif
