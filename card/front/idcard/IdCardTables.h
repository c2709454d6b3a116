/* The nationality table of resident cards and the country records of
 * foreigner's cards; names are handed out in GB18030. */
#ifndef CARDEON_IDCARDTABLES_H
#define CARDEON_IDCARDTABLES_H

constexpr int kNationCodes = 100;
constexpr int kCountryRecords = 256;

/* The name of nation code 0 to 99 (empty for the codes without a name, and
 * for numbers outside the table). */
const char* NationName(int code);
/* Copies the Chinese short name of the alpha-3 code (compared exactly) with
 * its terminator into Name: 0, or -1 and Name untouched. */
int GetChineseSName(const char* Code, char* Name);

#endif
