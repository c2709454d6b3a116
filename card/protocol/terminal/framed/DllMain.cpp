/* The framed variant's transport and its per-handle slot map. */
#include <map>

#include "Commands.h"
#include "Library.h"
#include "SlotMap.h"

const long kStatusOk = cmd::kOk;

std::map<long, SlotInfo> handle_slot_map;

PortBinding* CreateTransport(const std::string& dir) { return new ProtocolTransmit(dir); }

void ResetSlotEntry(long handle) { handle_slot_map[handle] = SlotInfo{}; }

void EraseSlotEntry(long handle) { handle_slot_map.erase(handle); }

SlotInfo* CurrentSlot() {
    auto it = handle_slot_map.find(CurrentHandle);
    return it == handle_slot_map.end() ? nullptr : &it->second;
}
