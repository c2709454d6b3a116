/* The slot code last selected on each open device. Every card function
 * switches the terminal to its slot code first. */
#ifndef TELVANE_APDU_SLOTMAP_H
#define TELVANE_APDU_SLOTMAP_H

#include <map>

constexpr long kNoSlot = -1;
constexpr long kIdSlot = 0x13;  // ID card and SAM
constexpr long kM1Slot = 0x15;

extern std::map<long, long> handle_slot_map;

extern "C" long mSelectSlot(unsigned char High, unsigned char Low);
extern "C" long mSlotPowerOnOff(unsigned char OnOff);

/* Selects slotCode on the current device (skipped when it already is and no
 * power-on is asked) and powers the slot on when asked: 0x9000, a failing
 * status, or -3 when the device has no slot entry. */
long SwitchSlot(long slotCode, bool power);
/* The current device has no slot selected any more. */
void ForgetSlot();

#endif
