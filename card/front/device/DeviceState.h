/* The device state that the ID-card, SAM and compatibility calls consult:
 * the GA 467 mode of the current device, and the front library's own
 * device exports that other parts call. */
#ifndef CARDEON_DEVICESTATE_H
#define CARDEON_DEVICESTATE_H

/* 1: the ID-card and SAM forwarders go to the GA 467 functions; the SDT
 * family takes every non-zero value for on. */
extern int GA467;

extern "C" {
long OpenDevice(const char* PortType, const char* PortPara, const char* ExtendPara);
long CloseDevice(long DevHandle);
/* The ID-card forwarders, in the terminal's commands and in GA 467. */
long IdFindCard();
long IdSelectCard();
long IdReadBaseMsg(unsigned char*, long*, unsigned char*, long*);
long IdReadBaseFpMsg(unsigned char*, long*, unsigned char*, long*, unsigned char*, long*);
long IdReadNewAppMsg(unsigned char*, long*);
long SdtFindCard(unsigned char*);
long SdtSelectCard(unsigned char*);
long SdtReadBaseMsg(unsigned char*, long*, unsigned char*, long*);
long SdtReadBaseFpMsg(unsigned char*, long*, unsigned char*, long*, unsigned char*, long*);
long SdtReadNewAppMsg(unsigned char*, long*);
}

#endif
