/* The APDU variant's transport and its per-handle slot codes. */
#include <map>

#include "Commands.h"
#include "Library.h"
#include "SlotMap.h"

const long kStatusOk = cmd::kOk;

std::map<long, long> handle_slot_map;

PortBinding* CreateTransport(const std::string& dir) { return new ProtocolTransmit(dir); }

void ResetSlotEntry(long handle) { handle_slot_map[handle] = kNoSlot; }

void EraseSlotEntry(long handle) { handle_slot_map.erase(handle); }

long SwitchSlot(long slotCode, bool power) {
    auto it = handle_slot_map.find(CurrentHandle);
    if (it == handle_slot_map.end()) return -3;
    if (it->second == slotCode && !power) return cmd::kOk;
    long status = mSelectSlot((unsigned char)((slotCode >> 8) & 0xFF), (unsigned char)(slotCode & 0xFF));
    if (status != cmd::kOk) return status;
    if (power) {
        status = mSlotPowerOnOff(0);
        if (status != cmd::kOk) return status;
    }
    it->second = slotCode;
    return cmd::kOk;
}

void ForgetSlot() {
    auto it = handle_slot_map.find(CurrentHandle);
    if (it != handle_slot_map.end()) it->second = kNoSlot;
}
