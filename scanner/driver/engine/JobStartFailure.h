/* The three ways a job start fails, thrown by its steps and turned into the
 * item's status and the log lines by StartJob. */
#ifndef OVRDRV_ENGINE_JOBSTARTFAILURE_H
#define OVRDRV_ENGINE_JOBSTARTFAILURE_H

#include <cstdint>
#include <string>

namespace ovrdrv {

/* A device command failed: the transport's status becomes dwStatus. */
struct TransportFailure {};
/* A step failed with its own code. */
struct CodedFailure {
    int32_t code;
};
/* A buffer or pipe could not be made (-2006); the text tells which. */
struct AllocationFailure {
    std::string what;
};

}  // namespace ovrdrv

#endif
