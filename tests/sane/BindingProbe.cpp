/* Compiled, not linked, by the binding test against the one declaration of
 * each bound interface. Case 0 must compile: definitions and calls as
 * declared. Every other case changes one signature, on the line after its
 * #elif, and must fail to compile there: a driver's or the image library's
 * definition that differs from its declaration, or a backend call with the
 * types the backend passed while it declared the interfaces a second time. */
#include "Binding.h"

using namespace ovrsane;

/* The page call-back as the driver declares it, and as the backend typed it. */
long CallBack(DWORD, void*, void*, DWORD, long, long, void*) { return 0; }
long OldCallBack(long, uint32_t*, uint8_t*, uint32_t, long, long, STATUSLIST_VER200*) { return 0; }

#if PROBE_CASE == 0
extern "C" long OvrStopScan(DWORD, int*, long) { return 0; }
extern "C" uint32_t StartScan() { return 1; }
extern "C" long DeskewCrop(const uint8_t*, uint8_t**, NIDATA*, LDOCUMENTINFO*, long*) { return 0; }
long Stop(int* handle) { return g_OvrStopScan(191145, handle, 0); }
long Start(int* handle) { return g_OvrStartScan(191145, handle, CallBack, 0); }
#elif PROBE_CASE == 1
extern "C" long OvrStopScan(DWORD, int*, int) { return 0; }
#elif PROBE_CASE == 2
extern "C" int StartScan() { return 1; }
#elif PROBE_CASE == 3
extern "C" long DeskewCrop(const uint8_t*, uint8_t**, NIDATA*, void*, long*) { return 0; }
#elif PROBE_CASE == 4
long Stop(uint32_t* handle) { return g_OvrStopScan(191145, handle, 0); }
#elif PROBE_CASE == 5
long Start(int* handle) { return g_OvrStartScan(191145, handle, OldCallBack, 0); }
#endif
