/* The social-security card driver's interface functions share this: their
 * process-wide state, the card session with its set-up steps and release,
 * the sessions that the security-module (HSM) step families leave open
 * between their calls, and the bounded output texts. */
#ifndef CARDEON_SSCARDDRIVER_H
#define CARDEON_SSCARDDRIVER_H

#include <map>
#include <string>
#include <vector>

#include "FrontLibrary.h"
#include "SSSE.h"
#include "SSSEFunction.h"

#define SSCARD_API extern "C" __attribute__((visibility("default")))

/* Releases a loaded HSM client library, opens FileName with lazy binding and
 * looks up HsmAuthenticDw: false when the file cannot be opened. */
bool LoadTelvaneHsm(const char* FileName);
void FreeTelvaneHsm();
/* The HSM client's function: address text, request text, reply buffer (4,096
 * bytes); 0 when the HSM answered. Null without the library. */
extern long (*pHsmAuthenticDw)(const char* Address, const char* Request, char* Reply);

/* Every text output of the interface (pOutInfo) is written within this many
 * bytes, its terminator included; callers give buffers at least this large.
 * SsseReadCard's record and error text have their own sizes. */
constexpr size_t kOutInfoSize = 16384;
constexpr size_t kSsCardInfoSize = 10240, kErrorInfoSize = 1024;
/* Copies text (cut to capacity - 1 bytes, never inside a GB18030
 * character) and a terminator into out. */
void PutText(char* out, const std::string& text, size_t capacity = kOutInfoSize);
/* A UTF-8 text of the driver in GB18030. */
std::string Gb(const char* utf8);

/* State kept between calls and between the steps of the HSM families. */
extern char BZ_GFBB[32];
extern unsigned char iReadCardBas_HSM_Step_Now, iReadCard_HSM_Step_Now, iWriteCard_HSM_Step_Now,
    iReloadPIN_HSM_Step_Now, iUnblockPIN_HSM_Step_Now, iDoDebit_HSM_Step_Now;
extern long internal_auth_rlen;
extern unsigned char internal_auth_rbuffer[256];
extern long atrlen;
extern unsigned char atr[256];
extern std::string file_name_outer, file_name;
extern int which_record;
extern unsigned char ic_keyid;
extern std::vector<FileDataItems> fileAddr;
extern char zdjbh[64], jyje[64], sfbs[64];
extern std::map<std::string, std::string> card_info_map;

/* 0 with the card powered and IC_SLOT set; -14, -2 or -4 with the text in
 * LAST_ERROR_INFO. */
long UserCardPowerOn(int iType, long* atrLength, unsigned char* atrBytes);
/* Reads the card's identity, settles its version (BZ_GFBB) and algorithm
 * environment and loads the engine's tables; terminal (optional) receives
 * the PSAM's terminal number and sets the region flags. Buffers of 128. */
long ConfirmAlgorithmEnvir(char* code, char* version, char* number, char* terminal);
/* Both cards off; the user card's result. */
long PowerOff();

/* The status word of a reply as code and text (MakeErrMsg). */
long StatusError(const ss::Reply& r, std::string& out);

/* The fields of pCardInfo: identification code (32) and card number (9). */
bool SplitCardInfo(const char* pCardInfo, std::string* code, std::string* number);

/* Stores each TLV record of buf (tag, length, value) under its tag as two
 * hexadecimal digits, by the tag's coding in the engine's data item table
 * (0 text up to its first zero byte, 1 hexadecimal; others and unknown
 * tags are not stored). A record cut by the end of buf ends the walk. */
long SsseConvertTlvToMap(long len, const unsigned char* buf, std::map<std::string, std::string>& map);

/* The HSM step families and their open session. */
enum class HsmFamily { None, ReadCardBas, ReadCard, WriteCard, ReloadPin, UnblockPin, DoDebit };
/* Ends an open HSM session that has waited longer than the time-out (the
 * cards are powered off, the reader closed, every step counter reset). */
void ExpireHsmSession();
/* Ends an open HSM session now. */
void EndHsmSession();
/* A later step of family may go on: its counter is `needed` and the open
 * session is that family's. */
bool HsmStepReady(HsmFamily family, unsigned char counter, unsigned char needed);
/* Step 1 of family succeeded: the session stays open for its next step. */
void OpenHsmSession(HsmFamily family);
/* A middle step succeeded: the time-out starts again. */
void TouchHsmSession();
/* The last step (or a failed one) releases the family's session: both
 * cards off, the reader closed; the step counters stay as the step set them. */
void ReleaseHsmSession(const std::string& out, long result);

/* Step 2 of the PIN reload (callerPin: the new PIN the caller gives, else
 * it comes from the PIN pad) or of the unblock (family UnblockPin). */
long PinHsmStep2(HsmFamily family, const char* pKey, const char* callerPin, char* pOutInfo);

/* One card session of an interface function: the set-up steps in the order
 * the function calls them and the release when it goes out of scope (after
 * the reader was opened), unless Keep() leaves it open for a next step.
 * Every step answers 0, or its code with the text in out. */
class Session {
public:
    explicit Session(std::string& out) : out_(out) {}
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    enum class Psam { Required, Kept, Ignored };
    long Connect();                                     // step 1
    long PsamPowerOn(Psam mode);                        // step 2
    long UserCard(int iType);                           // step 3
    long Identify(bool withTerminal, bool tolerant);    // step 4
    long SelectPsamApplication();                       // step 5
    long CheckCard(const std::string& code, const std::string& number);  // step 6
    long InternalAuthentication();                      // step 7
    long ExternalAuthenticationV3();                    // step 8, with step 7's factors
    long EnterAndVerifyPin(bool hsmRead);               // step 9
    long SelectMaster();
    /* The release now (power off, close, closing log line). */
    void Release();
    void Keep() { kept_ = true; }
    /* The function succeeded: the closing log line gives its output's length only. */
    void Succeeded() { result_ = 0; }
    bool psamOn() const { return psamOn_; }

    long atrLength = 0;
    unsigned char atrBytes[256] = {};
    char code[128] = {}, version[128] = {}, number[128] = {}, terminal[128] = {};

private:
    std::string& out_;
    bool opened_ = false, kept_ = false, released_ = false, psamOn_ = false;
    /* The dispersion factors that step 7 read from the card. */
    unsigned char f1_[8] = {}, f2_[8] = {}, f3_[8] = {};
    long result_ = -1;
};

/* The closing log line: an error text in full, a result only by its length
 * (it holds the holder's data). */
void LogOutInfo(long result, const std::string& out, const char* name = "pOutInfo");

#endif
