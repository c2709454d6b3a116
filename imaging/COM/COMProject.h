/* Release of blocks that the shared routines hand out. */
#ifndef COM_PROJECT_H
#define COM_PROJECT_H

namespace imva {

/* Releases a block of the module; null is ignored. */
void ImvaCOMFreeMemory(void* block);

}  // namespace imva

#endif
