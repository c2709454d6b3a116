/* Steps shared between the export families of the flat interface. */
#ifndef OVRLLD_OVRAPI_INTERNAL_H
#define OVRLLD_OVRAPI_INTERNAL_H

#include <cstdint>

#include "NvmRecord.h"

namespace ovrlld {

/* The start of the selected device: inquiry, clock, accessory state, NVM,
 * endorser and ultrasonic sensors. 1/0 with the status pair. */
uint32_t InternalInitializeScanner();
/* Sends the local time (data type 0xA8) inside the caller's device claim. */
bool Internal_SendDateTime();
/* The local time as the device records take it: the year big-endian in
 * yearBytes (2 or 4), then month (1-12), day, hour, minute and second. */
void PutLocalDateTime(uint8_t* record, int yearBytes);
/* The lamp status byte (data type 0xA0); on failure the transport's short
 * status and long code go to the outputs and the result is 0. */
uint32_t Internal_GetLightStatus(uint8_t* light, uint32_t* shortStatus, uint32_t* longCode);
/* One calibration poll (data type 0x6D), started by a 0x60 send when `send`;
 * the device stays claimed while it is busy. */
uint32_t Internal_DoCalibrationData(uint8_t* busy, bool send, uint32_t* shortStatus, uint32_t* longCode);
/* The NVM operations' view of the selected device. */
NvmDevice CurrentNvmDevice();

}  // namespace ovrlld

#endif
