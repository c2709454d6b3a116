/* What the social-security card driver's part of the front library holds
 * for the rest of it: the HSM client library beside the front library. */
#ifndef CARDEON_SSCARDDRIVER_H
#define CARDEON_SSCARDDRIVER_H

/* Releases a loaded HSM client library, opens FileName with lazy binding and
 * looks up HsmAuthenticDw: false when the file cannot be opened. */
bool LoadTelvaneHsm(const char* FileName);
void FreeTelvaneHsm();

/* The HSM client's function: address text, request text, reply buffer (4,096
 * bytes); 0 when the HSM answered. Null without the library. */
extern long (*pHsmAuthenticDw)(const char* Address, const char* Request, char* Reply);

#endif
