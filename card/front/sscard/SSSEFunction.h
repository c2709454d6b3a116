/* Text routines of the social-security card driver that the rest of the
 * front library uses too. Both know GB18030 double-byte characters (a lead
 * byte 0x81 to 0xFE and a trail byte 0x40 to 0xFE other than 0x7F) and never
 * cut one in two. */
#ifndef CARDEON_SSSEFUNCTION_H
#define CARDEON_SSSEFUNCTION_H

#include <string>
#include <vector>

/* Appends the pieces of Text between "|" to Parts; empty pieces between
 * separators are kept, an empty last piece is dropped. */
void ParaSplit(const char* Text, std::vector<std::string>& Parts);
/* Replaces, in place, every match of Old (n = 0, matches not overlapping) or
 * only the n-th (overlapping matches counted); 0, or -1 when there is no such
 * match or Old is empty. Text must hold the longer result. */
int str_replace(char* Text, const char* Old, const char* New, int n);

#endif
