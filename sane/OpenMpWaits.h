/* The OpenMP runtime's idle wait in the front end's process. */
#ifndef VEXO_SANE_OPENMPWAITS_H
#define VEXO_SANE_OPENMPWAITS_H

namespace ovrsane {

/* The wait setting the runtime was left with when the backend was loaded:
 * the user's ("OMP_WAIT_POLICY=active" and the like) or the backend's
 * passive policy. For the log. */
const char* IdleWaitSetting();

}  // namespace ovrsane

#endif
