/* What is selected on each open device, so that card functions skip the
 * select command when the wanted slot or card type already is. */
#ifndef TELVANE_FRAMED_SLOTMAP_H
#define TELVANE_FRAMED_SLOTMAP_H

#include <map>

constexpr unsigned char kNone = 255;

struct SlotInfo {
    unsigned char ContactSlot = kNone;  // 1 to 5 contact, 17 to 21 SAM
    unsigned char RfCardType = kNone;   // 'A' or 'B'
};

extern std::map<long, SlotInfo> handle_slot_map;

/* The entry of CurrentHandle, or null when it has none. */
SlotInfo* CurrentSlot();

#endif
