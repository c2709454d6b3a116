/* The error codes of the social-security interface with their texts: the
 * reader and library codes (0 to -15), the interface's own codes, and card
 * status words SW1 SW2 as -(SW1 x 256 + SW2). */
#ifndef CARDEON_ERRORCODES_H
#define CARDEON_ERRORCODES_H

#include <map>
#include <string>

/* Code -> GB18030 text; filled once when the library is loaded. */
extern std::map<long, std::string> ErrorCodeInfoMap;

/* Inserts the 75 entries into Map (an entry of the same code is replaced). */
void init_error_code_map(std::map<long, std::string>& Map);
/* The text of a code, empty when the table has none. */
std::string ErrorCodeText(long code);

/* The text of the last failure of MakeErrMsg and the session set-up. */
extern char LAST_ERROR_INFO[512];
/* -(SW1 x 256 + SW2) of the two status bytes at sw; LAST_ERROR_INFO (and
 * out) get the table's text, or the status word as 4 hexadecimal digits
 * when the table has none. */
long MakeErrMsg(const unsigned char* sw);
long MakeErrMsg(const unsigned char* sw, std::string& out);

#endif
