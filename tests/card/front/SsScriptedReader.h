/* A card reader of scripted replies in place of the front library's
 * ICC_Reader calls, for tests that drive the social-security command layer
 * and engine without a terminal. */
#ifndef TESTS_CARDEON_SSSCRIPTEDREADER_H
#define TESTS_CARDEON_SSSCRIPTEDREADER_H

#include <deque>
#include <string>
#include <vector>

namespace scripted {

/* The replies to the next exchanges, hex, in order; "fail" makes the
 * reader fail that exchange, and so does an empty script. */
extern std::deque<std::string> replies;
/* Every command sent, hex. */
extern std::vector<std::string> sent;
/* What the power-on answers: an ATR length (the ATR is 3B 3C ...) or its failure. */
extern long powerOnAnswer;

}  // namespace scripted

#endif
