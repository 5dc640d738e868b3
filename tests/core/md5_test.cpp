/*
 * Checks the one-call Md5Hex against published digests, then uses it as the reference for the
 * stepwise Md5Init, Md5Update and Md5Final.
 */
#include "core/md5.h"

#include <gtest/gtest.h>

TEST(Md5, Rfc1321Vectors) {
    struct Case {
        const char* in;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) EXPECT_EQ(Md5Hex(c.in), c.hex) << c.in;
    // A null pointer gives the digest of the empty text.
    EXPECT_EQ(Md5Hex(static_cast<const char*>(nullptr)), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5, IncrementalUpdatesAcrossBlockBoundaries) {
    std::string text(1000, '\0');
    // The pattern runs through all 256 byte values, zero included, so hashing that stopped at a
    // zero byte would be noticed.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 + 3);
    // MD5 works on blocks of 64 bytes: splits of 63, 64 and 65 leave a block one byte short, just
    // complete, or one byte into the next.
    for (size_t split : {size_t{1}, size_t{55}, size_t{56}, size_t{63}, size_t{64}, size_t{65}, size_t{999}}) {
        Md5Context ctx;
        Md5Init(ctx);
        Md5Update(ctx, reinterpret_cast<const unsigned char*>(text.data()), split);
        Md5Update(ctx, reinterpret_cast<const unsigned char*>(text.data()) + split, text.size() - split);
        unsigned char digest[16];
        Md5Final(digest, ctx);
        char hex[33];
        // Each step writes two digits and a terminator that the next step overwrites; the last
        // terminator lands in hex[32].
        for (int i = 0; i < 16; ++i) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_EQ(std::string(hex), Md5Hex(text)) << split;
    }
}
