/* MD5 by OpenSSL, the oracle of the library's own. */
#ifndef VEXO_IDREADER_MD5_ORACLE_H
#define VEXO_IDREADER_MD5_ORACLE_H

#include <cstddef>

namespace idreader_test {

void OpensslMd5(const void* data, size_t size, unsigned char digest[16]);

}  // namespace idreader_test

#endif
