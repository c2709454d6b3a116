/* Reader of INI settings files by section and key ("Cardeon.ini"). Each call
 * parses the whole file anew:
 * - lines (at most 10,239 bytes; a longer line is skipped) are trimmed of
 *   leading blanks and trailing blanks, CR and LF;
 * - "[name]" starts a section (name trimmed of blanks); keys before the first
 *   section belong to the section with the empty name; a section named twice
 *   continues;
 * - any other line that splits at "=" into exactly two pieces (IniParaSplit)
 *   sets key = value, both trimmed; a later setting of a key replaces an
 *   earlier one; there is no comment syntax; names compare exactly. */
#ifndef CARDEON_PROFILEREADER_H
#define CARDEON_PROFILEREADER_H

#include <string>
#include <vector>

/* Out gets the value of Key in Section, or Default when either is missing:
 * at most Size - 1 bytes and a terminator; returns the length written. -1
 * and Out untouched when the file cannot be opened. */
long GetPrivateProfileString(const char* Section, const char* Key, const char* Default, char* Out, long Size,
                             const char* FileName);
/* The value read as atoi does; Default when missing; -1 when the file cannot
 * be opened. */
int GetPrivateProfileInt(const char* Section, const char* Key, int Default, const char* FileName);
/* Pieces of Line between "=": empty pieces between two "=" are kept, an
 * empty last piece is dropped. */
void IniParaSplit(const std::string& Line, std::vector<std::string>& Parts);

#endif
