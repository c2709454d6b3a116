/* The bank-card module's command layer: slots, power, APDU exchanges with
 * the single follow-up of 61xx (GET RESPONSE) and 6Cxx (resend with Le), and
 * the EMV commands. An exchange result is 0 or the forwarder's code; a
 * command result is the card's status word (36864 for 90 00) or the
 * exchange's non-zero code. Every response buffer holds kResponseSize bytes:
 * an answer longer than that is refused with the exchange result -1. The
 * trailing time-out of each call is accepted and not used. */
#ifndef CARDEON_CARDCOMMANDS_H
#define CARDEON_CARDCOMMANDS_H

constexpr int kSwOk = 0x9000;
constexpr int kSwBlocked = 0x6283;
constexpr int kCommandMax = 1024;
/* The size of the module's response buffers: more than the longest answer a
 * card gives (256 data bytes and the status word). */
constexpr int kResponseSize = 1024;

/* Interface codes: contact slot 1, the contactless type A card, and "contact
 * first, then contactless" (before power-on only). */
constexpr int kContact = 0;
constexpr int kContactless = 255;
constexpr int kEitherInterface = 2;

/* The interface currently in use. */
extern int ssICType;

extern "C" {
int Krwl_R7q_ICC_Poweron(int icType, int* icOut, int timeout);
int Krwl_R7q_ICC_Poweroff(int icType, int timeout);
int Krwl_R7q_APDUBuf(int icType, const unsigned char* cmd, int len, unsigned char* resp, int* respLen, int timeout);
int Krwl_R7q_APDUHexstr(int icType, const char* hex, unsigned char* resp, int* respLen, int timeout);
int Krwl_R7q_ICC_APDULcData(int icType, const unsigned char* header, const unsigned char* data, int lc,
                            unsigned char* resp, int* respLen, int timeout);
int Krwl_R7q_ICC_Comm_Read_Record(int icType, int record, int sfi, unsigned char* resp, int* respLen, int timeout);
int Krwl_R7q_ICC_Select_Aid(int icType, const unsigned char* aid, int len, unsigned char* resp, int* respLen,
                            int timeout);
int Krwl_R7q_ICC_SetGPO(int icType, const unsigned char* pdolData, int n, unsigned char* resp, int* respLen,
                        int timeout);
int Krwl_R7q_ICC_Generate_Ac(int icType, int p1, const unsigned char* cdolData, int len, unsigned char* resp,
                             int* respLen, int timeout);
int Krwl_R7q_External_Authenticate(int icType, const unsigned char* data, int len, unsigned char* resp,
                                   int* respLen, int timeout);
int Krwl_R7q_Put_Data(int icType, const unsigned char* tag, const unsigned char* data, int len, unsigned char* resp,
                      int* respLen, int timeout);
int Krwl_R7q_Exec_Script(int icType, const unsigned char* cmd, int len, unsigned char* resp, int* respLen,
                         int timeout);
int Krwl_R7q_ICC_GetData(int icType, const unsigned char* tag, unsigned char* out, int timeout);
}

/* SW1 x 256 + SW2 of an answer of at least two bytes, else 0. */
int StatusWord(const unsigned char* resp, int respLen);

#endif
