/* Reading of EMV/PBOC debit and credit applications: the mapping of the
 * callers' ICtype, the application selection with GET PROCESSING OPTIONS
 * that every contact operation runs first, and the result text
 * TagLetterList (per requested letter: the letter, the value length as
 * "%03d", the value). */
#ifndef CARDEON_CARDINFO_H
#define CARDEON_CARDINFO_H

#include <string>

/* The collecting buffer of the exported operations. */
constexpr int kResultTextSize = 40960;
/* The AIP and AFL buffer: 2 AIP bytes and AFL entries of 4 bytes. */
constexpr int kAipAflSize = 256;
/* The result of an operation whose text would not fit its buffer. */
constexpr int kResultTooLong = -17;

/* What the application selection hands back. */
struct Application {
    unsigned char aipAfl[kAipAflSize] = {0};
    int aflCount = 0;
    unsigned char logEntry[kAipAflSize] = {0};
    int logEntryLen = 0;
    unsigned char loadLogEntry[kAipAflSize] = {0};
    int loadLogEntryLen = 0;
};

extern "C" {
int Krwl_DoICType(int ICtype, int* flag);
int Krwl_IsAllFindTagList(const char* tagList);
int Krwl_R7q_InitICCardApp(int timeout, int icType, const char* AID, unsigned char* aipAfl, int* aflCount,
                           unsigned char* logEntry, int* logEntryLen, unsigned char* loadLogEntry,
                           int* loadLogEntryLen);
}

int SelectApplication(int icType, const char* AID, Application* app);
/* The TagLetterList of the request from the tag store. */
std::string LetterList(const char* tagList);
/* Copies text and a terminator into out; kResultTooLong (nothing written)
 * when that takes more than capacity bytes. */
int CopyResult(const std::string& text, char* out, size_t capacity);
/* Reads by GET DATA the requested letters that only GET DATA gives (the
 * limits and balance 9F77 to 9F79) into the tag store. */
void ReadLettersByGetData(const std::string& request);

#endif
