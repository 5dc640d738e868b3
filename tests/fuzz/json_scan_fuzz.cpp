// The stream reader of a JSON array against the parsed document: for any text
// both give the same result and the same members of the same elements (where
// the stream reader says it is unsure, the fallback must give them).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/core/json_scan_reference.h"
#include "tests/fuzz/fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the path and the depth bound, the rest is the text.
    static const std::vector<std::vector<std::string>> paths = {{"r", "l"}, {"r"}, {}, {"", "l"}};
    static const std::vector<std::string> wanted = {"s", "v", "s", ""};
    const std::vector<std::string>& path = paths[data[0] % paths.size()];
    const int maxDepth = (data[0] & 0x40) ? 3 : 256;
    const std::string text = kelo_fuzz::Bytes(data + 1, size - 1);
    const std::string parsed = kelo_test::ParsedRecord(text, path, wanted, maxDepth);
    const std::string streamed = kelo_test::StreamRecord(text, path, wanted, maxDepth);
    const std::string scanned = kelo_test::ScanRecord(text, path, wanted, maxDepth);
    if ((streamed != parsed && streamed != "unsure") || scanned != parsed) {
        std::fprintf(stderr, "parsed: %s\nstreamed: %s\nscanned: %s\n", parsed.c_str(), streamed.c_str(),
                     scanned.c_str());
        std::abort();
    }
    return 0;
}
