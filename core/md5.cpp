/*
 * Computes MD5 digests, piece by piece or for a whole string at once. A context goes through
 * Md5Init, any number of Md5Update calls and one Md5Final, which clears it, so it needs Md5Init
 * before another use. Md5Update gathers input into 64-byte blocks and hands full ones to
 * Md5Transform, which folds them into the four state words; a remainder waits in the context's
 * buffer. Words are read and written low byte first, whatever the machine's own order.
 */
#include "core/md5.h"

#include <cstdio>
#include <cstring>

namespace {

// n must stay within 1 to 31, as the entries of kShift (4 to 23) do: n = 0 would shift right by
// 32, which is undefined.
inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); }
inline std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & z) | (y & ~z); }
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
inline std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// The sine table of RFC 1321: floor(abs(sin(i + 1)) * 2^32).
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// length counts bytes and must be a multiple of 4, as each pass writes four: 0x67452301 goes out
// as 01 23 45 67.
void Encode(unsigned char* output, const std::uint32_t* input, size_t length) {
    for (size_t i = 0, j = 0; j < length; ++i, j += 4) {
        output[j] = static_cast<unsigned char>(input[i] & 0xff);
        output[j + 1] = static_cast<unsigned char>((input[i] >> 8) & 0xff);
        output[j + 2] = static_cast<unsigned char>((input[i] >> 16) & 0xff);
        output[j + 3] = static_cast<unsigned char>((input[i] >> 24) & 0xff);
    }
}

}  // namespace

void Md5DecodeBlock(std::uint32_t* output, const unsigned char* input, size_t length) {
    for (size_t i = 0, j = 0; j < length; ++i, j += 4) {
        output[i] = static_cast<std::uint32_t>(input[j]) | (static_cast<std::uint32_t>(input[j + 1]) << 8) |
                    (static_cast<std::uint32_t>(input[j + 2]) << 16) | (static_cast<std::uint32_t>(input[j + 3]) << 24);
    }
}

void Md5Transform(std::uint32_t state[4], const unsigned char block[64]) {
    std::uint32_t x[16];
    Md5DecodeBlock(x, block, 64);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = F(b, c, d);
            g = i;
        } else if (i < 32) {
            f = G(b, c, d);
            // Each round reads all 16 words once, in its own order; here steps 16, 17 and 18 take
            // words 1, 6 and 11.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = H(b, c, d);
            g = (3 * i + 5) % 16;
        } else {
            f = I(b, c, d);
            g = (7 * i) % 16;
        }
        std::uint32_t tmp = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + kSine[i] + x[g], kShift[i]);
        a = tmp;
    }
    // The result is added to the old state modulo 2^32, which chains this block to the ones before
    // it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    std::memset(x, 0, sizeof x);
}

void Md5Init(Md5Context& ctx) {
    ctx.count[0] = ctx.count[1] = 0;
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
    std::memset(ctx.buffer, 0, sizeof ctx.buffer);
}

void Md5Update(Md5Context& ctx, const unsigned char* input, size_t length) {
    // Bytes already waiting in the buffer, worked out from the bit count: 880 bits are 110 bytes,
    // so 46 are waiting.
    size_t index = (ctx.count[0] >> 3) & 0x3F;
    std::uint64_t bits = (static_cast<std::uint64_t>(ctx.count[1]) << 32 | ctx.count[0]) +
                         (static_cast<std::uint64_t>(length) << 3);
    ctx.count[0] = static_cast<std::uint32_t>(bits);
    ctx.count[1] = static_cast<std::uint32_t>(bits >> 32);
    size_t partLen = 64 - index;
    size_t i = 0;
    // With 10 bytes waiting and 100 arriving, 54 complete the buffer, no further whole block fits,
    // and the last 46 go to its start. Input too short to complete the buffer is only added behind
    // the waiting bytes.
    if (length >= partLen) {
        std::memcpy(&ctx.buffer[index], input, partLen);
        Md5Transform(ctx.state, ctx.buffer);
        for (i = partLen; i + 63 < length; i += 64) Md5Transform(ctx.state, &input[i]);
        index = 0;
    }
    if (length > i) std::memcpy(&ctx.buffer[index], &input[i], length - i);
}

void Md5Final(unsigned char digest[16], Md5Context& ctx) {
    static const unsigned char kPadding[64] = {0x80};
    unsigned char bits[8];
    // Taken before the padding goes in, because Md5Update would count the padding bits too.
    Encode(bits, ctx.count, 8);
    size_t index = (ctx.count[0] >> 3) & 0x3f;
    // Pads to 56 bytes modulo 64, leaving 8 for the length: 3 waiting bytes take 53 more, while 56
    // take 64 and spill into a second block. The result is 1 to 64, so the 0x80 byte always goes
    // in and kPadding is long enough.
    size_t padLen = index < 56 ? 56 - index : 120 - index;
    Md5Update(ctx, kPadding, padLen);
    Md5Update(ctx, bits, 8);
    Encode(digest, ctx.state, 16);
    std::memset(&ctx, 0, sizeof ctx);
}

std::string Md5Hex(const std::string& bytes) {
    Md5Context ctx;
    Md5Init(ctx);
    Md5Update(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    unsigned char digest[16];
    Md5Final(digest, ctx);
    static const char kHex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    return out;
}

// Null hashes like the empty text. Bytes after the first NUL are not seen, whereas the std::string
// form hashes them.
std::string Md5Hex(const char* text) { return Md5Hex(std::string(text ? text : "")); }
