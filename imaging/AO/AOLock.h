/* The orientation engine's lock. A run of the pipeline and the template
 * store share the template block and the signature set's match lists, so
 * runs on several threads (and a termination during a run) take turns. */
#ifndef AO_LOCK_H
#define AO_LOCK_H

#include <mutex>

namespace imva {

std::recursive_mutex& AOEngineLock();

}  // namespace imva

#endif
