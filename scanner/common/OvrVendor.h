#pragma once
#include <cstdint>

// USB vendor id of the maker's scanners, shared by every driver build and the SANE backend.
constexpr uint16_t kOvrVendorId = 0x0638;
