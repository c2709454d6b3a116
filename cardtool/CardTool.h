/* The card-reading tool VexoReadSSCard: started with one selector argument
 * ("SS1" to "SS6"), it loads the front library from "lib" beside itself,
 * opens the reader, makes one reading call, prints one result text on
 * standard output (no line end) and ends with the exit status 1. */
#ifndef VEXO_CARDTOOL_H
#define VEXO_CARDTOOL_H

#include <QLibrary>
#include <QStringList>

/* The front library's functions as the tool calls them. */
typedef long (*OpenDeviceFn)(const char* PortType, const char* PortPara, const char* ExtendPara);
typedef long (*CloseDeviceFn)(long DevHandle);
typedef int (*IdReadCardFn)(unsigned char CardType, unsigned char InfoEncoding, char* IdCardInfo,
                            unsigned long long TimeOutMs);
typedef long (*SamGetIdStrFn)(char* SamIdStr);
typedef int (*IccGetCardInfoFn)(int ICtype, const char* AID, const char* tagList, char* infoBuf);
typedef int (*SsseReadCardFn)(int iType, char* SSCardInfo, char* ErrorInfo);
typedef long (*MagReadFn)(int Tracks, char* TrackData1, char* TrackData2, char* TrackData3, int TimeOutSec);

extern QLibrary* SSReadCard;
extern long ssHandle;
extern OpenDeviceFn ssOpenDevice;
extern CloseDeviceFn ssCloseDevice;
extern IdReadCardFn ssIdReadCard;
extern SamGetIdStrFn ssGetSamid;
extern IccGetCardInfoFn ssIccGetCardInfo;
extern SsseReadCardFn ssSsseReadCard;
extern MagReadFn ssMagRead;
/* Nation names of the social-security mode, codes 0 to 57. */
extern const QStringList nations;

/* Loads and binds the front library and opens the reader (USB first, then
 * the front library's automatic search). */
void OpenDevice();
/* Closes the reader when one was opened. */
void CloseDevice();

/* The modes; each prints exactly one reply. */
void ReadIdCard();
void ReadSSCard();
void ReadICCard();
void ReadMagCard();
void ReadIdCard2();
void ReadSamId();

#endif
