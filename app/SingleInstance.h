/* One running instance per user: a record lock on a per-user lock file that
 * lives exactly as long as the process holding it. */
#ifndef VEXO_APP_SINGLEINSTANCE_H
#define VEXO_APP_SINGLEINSTANCE_H

#include <QString>

/* The lock file: in $XDG_RUNTIME_DIR when that is set, otherwise in the home
 * folder. Both belong to the user alone, so another user can neither block
 * the start nor plant a link there. */
QString LockFilePath();

/* True when this process now holds the lock. The descriptor is kept open for
 * the rest of the process. */
bool checkOnly();

#endif
