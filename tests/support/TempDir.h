/* Test helpers: a temporary folder removed at the end of the test, and small
 * file utilities. */
#ifndef VEXO_TEST_TEMPDIR_H
#define VEXO_TEST_TEMPDIR_H

#include <cstddef>
#include <string>
#include <vector>

namespace vexo_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    /* path() + "/" + name */
    std::string file(const std::string& name) const;
private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
/* Bytes as upper-case hexadecimal text, two digits each. */
std::string HexText(const unsigned char* data, size_t size);
/* A file's lines, each split into its words at white space. */
std::vector<std::vector<std::string>> ReadWordLines(const std::string& path);
bool FileExists(const std::string& path);
/* Runs a shell command, returns its standard output; exit status in *status. */
std::string RunCommand(const std::string& command, int* status = nullptr);

}  // namespace vexo_test

#endif
