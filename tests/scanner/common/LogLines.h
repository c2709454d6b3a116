/* The lines of a driver log: CR LF ends each one; a last line without it is
 * marked "<unterminated>". */
#ifndef OVRSHARED_TESTS_LOGLINES_H
#define OVRSHARED_TESTS_LOGLINES_H

#include <string>
#include <vector>

namespace ovrshared_test {

inline std::vector<std::string> LogLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back("<unterminated>" + text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

}  // namespace ovrshared_test

#endif
