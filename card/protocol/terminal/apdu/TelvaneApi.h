/* Exported functions of the APDU variant (besides DeviceApi.h): the command layer and the terminal interface. */
#ifndef TELVANE_APDU_TELVANEAPI_H
#define TELVANE_APDU_TELVANEAPI_H

#include "DeviceApi.h"

extern "C" {

long mSetPacketCutting(long, unsigned char, unsigned char);
long mTerminalGetVersion(char* Version);
long mTerminalHeartBeat();
long mTerminalGetUserData(unsigned char* UserData, unsigned long* UserDataLen);
long mTerminalSetUserData(long UserDataLen, const unsigned char* UserData);
long mTerminalGetSSCardDriverSn(unsigned char* Sn, unsigned long* SnLen);
long mSelectSlot(unsigned char High, unsigned char Low);
long mSlotPowerOnOff(unsigned char OnOff);
long mCardPowerOn();
long mGetCardATRS(unsigned char* ATRS, unsigned long* ATRSLen);
long mSamGetStatus();
long mSamGetId(unsigned char* SamId, unsigned long* SamIdLen);
long mM1Authentication(unsigned char KeyCommand, unsigned char Block, const unsigned char* Key);
long mM1ReadBlock(unsigned char Block, unsigned char* BlockData, unsigned long* BlockDataLen);
long mM1WriteBlock(unsigned char Block, long BlockDataLen, const unsigned char* BlockData);
long mCpuApdu(long SendApduLen, const unsigned char* SendApdu, unsigned char* RecvApdu, unsigned long* RecvApduLen);
long mIdReadBaseMsg(unsigned char* Msg, unsigned long* MsgLen);
long mIdReadBaseFpMsg(unsigned char* Msg, unsigned long* MsgLen);
long mIdReadNewAppMsg(unsigned char* Msg, unsigned long* MsgLen);
long mIdReadMngInfo(unsigned char* Info, unsigned long* InfoLen);
long mMagSetWorkMode(unsigned char Mode, unsigned char Value);
long mMagGetTrackData(unsigned char* Data, unsigned long* DataLen);
long mQrSetTimeOut(const unsigned char* TimeOut2);
long mQrGetQrData(unsigned char* Data, unsigned long* DataLen);
long TerminalGetModel(char* TerminalModel);
long TerminalGetSSCardDriverSn(char* SSCardDriverSn);
long SamGetStatus();
long SamGetId(unsigned char* SamId, unsigned long* SamIdLen);
long M1FindCard(unsigned char* UID, unsigned long* UIDLen);
long M1Authentication(unsigned char KeyType, unsigned char SecAddr, const unsigned char* Key, const unsigned char* UID);
long M1Halt();
long IdFindCard();
long IdSelectCard();
long IdReadSn(unsigned char* SN, unsigned long* SNLen);
long SdtFindCard(unsigned char* pucManaInfo);
long SdtSelectCard(unsigned char* pucManaMsg);
long SdtReadBaseMsg(unsigned char*, unsigned long*, unsigned char*, unsigned long*);
long SdtReadBaseFpMsg(unsigned char*, unsigned long*, unsigned char*, unsigned long*, unsigned char*, unsigned long*);
long SdtReadNewAppMsg(unsigned char*, unsigned long*);
long CpuPowerOn(unsigned char Slot, unsigned char* ATRS, unsigned long* ATRSLen);
long CpuApdu(unsigned char Slot, long SendApduLen, const unsigned char* SendApdu, unsigned char* RecvApdu, unsigned long* RecvApduLen);
long CpuPowerOff(unsigned char Slot);
long MagRead(unsigned char Tracks, char* TrackData1, char* TrackData2, char* TrackData3, unsigned char TimeOutSec);
long MagWrite(unsigned char Tracks, const char*, const char*, const char*, unsigned char TimeOutSec);
long MagCancel();
long QrRead(char* QrData, unsigned char TimeOutSec);
long QrCancel();
long M0FindCard(unsigned char*, unsigned long*);
long M0Authentication(const unsigned char*);
long M0ReadBlock(unsigned char BlockAddr, unsigned char*, unsigned long*);
long M0WriteBlock(unsigned char BlockAddr, long BlockDataLen, const unsigned char*);
long M0Halt();

}

#endif
