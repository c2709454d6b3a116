/* The last-card store: the three raw messages of the last ID-card read, the
 * card kind and the output encoding that the read chose for the getters. */
#ifndef CARDEON_IDCARDSTORE_H
#define CARDEON_IDCARDSTORE_H

#include "FrontLibrary.h"

/* Largest message the store hands out (the size callers of
 * IdCardGetRawInfo and IdCardGetFPBuffer provide per message). The buffers
 * themselves take what the protocol library may write; a read that reports a
 * longer message is refused. */
constexpr long kIdMessageMax = 2048;

extern unsigned char pucCHMsg[kIdMessagePartMax];
extern long puiCHMsgLen;
extern unsigned char pucPHMsg[kIdMessagePartMax];
extern long puiPHMsgLen;
extern unsigned char pucFPMsg[kIdMessagePartMax];
extern long puiFPMsgLen;

/* 0 none, 1 resident ID card, 2 foreigner's permanent residence card, 3
 * residence permit for residents of Hong Kong, Macao and Taiwan. */
extern unsigned char IdCardType;
/* 1 GB18030, 2 UTF-16LE, 3 UTF-8; 0 until the first read. */
extern unsigned char NeedEncoding;

constexpr long kKindByte = 248;

/* Empties the messages, their lengths and the card kind. */
void ClearIdCardStore();
/* The kind that byte 248 of the text message gives. */
unsigned char CardKindOfText();

extern "C" int GetInfo(const unsigned char* Raw, long Len, unsigned char* Out);

#endif
