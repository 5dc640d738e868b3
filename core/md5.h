// The MD5 message digest (RFC 1321).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Md5Context {
    std::uint32_t state[4];
    std::uint32_t count[2];  // number of bits, modulo 2^64 (low word first)
    unsigned char buffer[64];
};

void Md5Init(Md5Context& ctx);
void Md5Update(Md5Context& ctx, const unsigned char* input, size_t length);
// Writes the 16-byte digest and clears the context.
void Md5Final(unsigned char digest[16], Md5Context& ctx);
void Md5Transform(std::uint32_t state[4], const unsigned char block[64]);
void Md5DecodeBlock(std::uint32_t* output, const unsigned char* input, size_t length);

// 32 lower-case hexadecimal digits of the digest of the text's bytes.
std::string Md5Hex(const char* text);
std::string Md5Hex(const std::string& bytes);
