/* The HSM layer beside the front library: answers from the keys of its
 * settings, checked against OpenSSL's triple DES. */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "FrontTree.h"

namespace {

using namespace cardeon_test;

typedef long HsmFn(const char* Address, const char* Request, char* Reply);

std::string TripleDes(const std::string& keyHex, const std::string& blockHex) {
    const Bytes key = FromHex(keyHex), block = FromHex(blockHex);
    unsigned char out[16];
    int n = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_des_ede_ecb(), nullptr, key.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out, &n, block.data(), 8);
    EVP_CIPHER_CTX_free(ctx);
    return ToHex(out, 8);
}

TEST(Hsm, AnswersFromTheKeyOfTheReadKeyIdentifier) {
    FrontTree tree;
    const std::string key = "0123456789ABCDEFFEDCBA9876543210", other = "00112233445566778899AABBCCDDEEFF";
    tree.Write("CardLibrary.ini", "HsmKey000A = " + key + "\nHsmKey = " + other + "\n");
    void* hsm = dlopen(tree.lib("libTelvaneHsm.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(hsm, nullptr);
    auto authentic = reinterpret_cast<HsmFn*>(dlsym(hsm, "HsmAuthenticDw"));
    ASSERT_NE(authentic, nullptr);
    const std::string b = "1122334455667788", a = "99AABBCCDDEEFF00";
    char reply[4096] = {0};
    EXPECT_EQ(authentic("", ("02|330100|3B6A0000|01|000A|" + b + "|" + a + "|").c_str(), reply), 0);
    EXPECT_EQ(std::string(reply), "00|" + TripleDes(key, a) + b + "|");
    EXPECT_EQ(authentic("", ("02|330100|3B6A0000|01|000B|" + b + "|" + a + "|").c_str(), reply), 0);
    EXPECT_EQ(std::string(reply), "00|" + TripleDes(other, a) + b + "|") << "the key for every identifier";
    for (const std::string& bad : {std::string("02|330100|"), "03|330100|3B6A0000|01|000A|" + b + "|" + a + "|",
                                   "02|330100|3B6A0000|01|000A|12|" + a + "|"}) {
        EXPECT_EQ(authentic("", bad.c_str(), reply), 0) << bad;
        EXPECT_STREQ(reply, "01|") << bad;
    }
    dlclose(hsm);
}

TEST(Hsm, WithoutAKeyTheRequestIsRefused) {
    FrontTree tree;
    void* hsm = dlopen(tree.lib("libTelvaneHsm.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(hsm, nullptr);
    char reply[4096] = {0};
    EXPECT_EQ(reinterpret_cast<HsmFn*>(dlsym(hsm, "HsmAuthenticDw"))(
                  "", "02|330100|3B6A0000|01|000A|1122334455667788|99AABBCCDDEEFF00|", reply),
              0);
    EXPECT_STREQ(reply, "01|");
    dlclose(hsm);
}

}  // namespace
