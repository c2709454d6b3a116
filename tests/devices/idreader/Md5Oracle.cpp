/*
 * Hashes size bytes in one OpenSSL EVP call, leaving 16 bytes in digest.
 */
#include "Md5Oracle.h"

#include <openssl/evp.h>

namespace idreader_test {

void OpensslMd5(const void* data, size_t size, unsigned char digest[16]) {
    unsigned int length = 0;
    EVP_Digest(data, size, digest, &length, EVP_md5(), nullptr);
}

}  // namespace idreader_test
