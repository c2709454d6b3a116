/* Exported functions that both variants share: devices, handshake, SAM id text and the functions whose work is the same. */
#ifndef TELVANE_DEVICEAPI_H
#define TELVANE_DEVICEAPI_H

extern "C" {

long mOpenDevice(const char* PortType, const char* PortPara, char* ExtendPara);
long mSetCurrentDevice(long DevHandle);
long mGetCurrentDevice();
long mCloseDevice();
long mGetLastRecvData(unsigned char* LastRecvData);
long OpenDevice(const char* PortType, const char* PortPara, const char* ExtendPara);
long SetCurrentDevice(long DevHandle);
long GetCurrentDevice();
long CloseDevice();
long SetJNIEnv(void* env);
long Authentic(int KeyIndex, int Levels, const unsigned char* Factor1, const unsigned char* Factor2, const unsigned char* Factor3, const unsigned char* Challenge, unsigned char* Answer);
long SamGetIdStr(char* SamIdStr);
long TerminalHeartBeat();
long TerminalGetUserData(unsigned char* UserData, unsigned long* UserDataLen);
long TerminalSetUserData(long UserDataLen, const unsigned char* UserData);
long M1ReadBlock(unsigned char BlockAddr, unsigned char* BlockData, unsigned long* BlockDataLen);
long M1WriteBlock(unsigned char BlockAddr, long BlockDataLen, const unsigned char* BlockData);
long IdReadBaseMsg(unsigned char* pucCHMsg, unsigned long* puiCHMsgLen, unsigned char* pucPHMsg, unsigned long* puiPHMsgLen);
long IdReadBaseFpMsg(unsigned char* pucCHMsg, unsigned long* puiCHMsgLen, unsigned char* pucPHMsg, unsigned long* puiPHMsgLen, unsigned char* pucFPMsg, unsigned long* puiFPMsgLen);
long IdReadNewAppMsg(unsigned char* pucAppMsg, unsigned long* puiAppMsgLen);

}

#endif
