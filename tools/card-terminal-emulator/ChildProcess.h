/* Runs a program with extra environment and waits for it (the runner shared
 * by the USB device emulators). */
#ifndef VEXO_CARD_EMU_CHILD_PROCESS_H
#define VEXO_CARD_EMU_CHILD_PROCESS_H

#include "ChildRun.h"

namespace vexo_card_emu {

using vexo_usbfs::RunChild;

}  // namespace vexo_card_emu

#endif
