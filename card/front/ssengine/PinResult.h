/* The code and text of a refused PIN command: 63 Cx tells the tries left
 * (-51), 69 83 a blocked PIN (-52), anything else the error table's text. */
#ifndef CARDEON_PINRESULT_H
#define CARDEON_PINRESULT_H

#include <string>

/* change: the text of CHANGE PIN ("PIN修改失败") instead of VERIFY's. */
long PinFailure(const unsigned char* sw, bool change, std::string& message);

#endif
