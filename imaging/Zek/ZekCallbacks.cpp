/*
 * Keeps two process-wide function pointers that start at the default writers; the setters turn
 * null into the default, so the getters never give null.
 */
#include "ZekCallbacks.h"

#include "core/ImvaDebug.h"
#include "Zek.h"

namespace imva {

namespace {
ZekImageWriter g_imageWriter = ZekSaveDebugImage;
ZekMessageWriter g_messageWriter = ZekDefaultMessageWriter;
}  // namespace

void ZekDefaultMessageWriter(const char* text) { MDBG(1, "", "", "%s", text); }

ZekImageWriter ZekSetImageCallback(ZekImageWriter writer) {
    // The new writer is returned, not the previous one; to restore a writer later, read
    // ZekImageCallback before this call.
    g_imageWriter = writer ? writer : ZekSaveDebugImage;
    return g_imageWriter;
}

ZekMessageWriter ZekSetMessageCallback(ZekMessageWriter writer) {
    g_messageWriter = writer ? writer : ZekDefaultMessageWriter;
    return g_messageWriter;
}

ZekImageWriter ZekImageCallback() { return g_imageWriter; }
ZekMessageWriter ZekMessageCallback() { return g_messageWriter; }

}  // namespace imva
