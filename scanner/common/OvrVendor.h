// The scanner maker's USB vendor id, shared by both drivers' device tables.
#pragma once
#include <cstdint>
constexpr uint16_t kOvrVendorId = 0x0638;
