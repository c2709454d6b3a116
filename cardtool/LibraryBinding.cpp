/* Loading of the front library from "lib" beside the tool and the opening
 * of the reader. */
#include <QCoreApplication>

#include "CardTool.h"

QLibrary* SSReadCard = nullptr;
long ssHandle = -1;
OpenDeviceFn ssOpenDevice = nullptr;
CloseDeviceFn ssCloseDevice = nullptr;
IdReadCardFn ssIdReadCard = nullptr;
SamGetIdStrFn ssGetSamid = nullptr;
IccGetCardInfoFn ssIccGetCardInfo = nullptr;
SsseReadCardFn ssSsseReadCard = nullptr;
MagReadFn ssMagRead = nullptr;

namespace {

template <typename F>
void Bind(const char* name, F* slot) {
    *slot = reinterpret_cast<F>(SSReadCard->resolve(name));
}

}  // namespace

void OpenDevice() {
    SSReadCard = new QLibrary(QCoreApplication::applicationDirPath() + QStringLiteral("/lib/libCardeon.so"));
    if (!SSReadCard->load()) return;
    Bind("OpenDevice", &ssOpenDevice);
    if (!ssOpenDevice) return;
    // A USB reader 0400:C35A, which speaks GA 467; then the front library's own search.
    ssHandle = ssOpenDevice("USB", "0400C35A", "MI");
    if (ssHandle <= 0) ssHandle = ssOpenDevice("AUTO", "261A000C", "MC");
    if (ssHandle <= 0) return;
    Bind("CloseDevice", &ssCloseDevice);
    Bind("IdReadCard", &ssIdReadCard);
    Bind("SamGetIdStr", &ssGetSamid);
    Bind("IccGetCardInfo", &ssIccGetCardInfo);
    Bind("SsseReadCard", &ssSsseReadCard);
    Bind("MagRead", &ssMagRead);
}

void CloseDevice() {
    if (ssHandle > 0 && ssCloseDevice) ssCloseDevice(ssHandle);
}
