/* SamGetIdStr of both variants: the SAM identity as text. */
#include "Library.h"
#include "Replies.h"

extern "C" long SamGetId(unsigned char* SamId, unsigned long* SamIdLen);

TELVANE_API long SamGetIdStr(char* SamIdStr) {
    BANNER("SamGetIdStr(SamIdStr)");
    unsigned char id[128] = {0};
    unsigned long length = 0;
    long result = SamGetId(id, &length);
    if (result != 0) return result;
    if (length < 16) return -1;
    FormatSamId(id, SamIdStr);
    return 0;
}
