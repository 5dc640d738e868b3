// The four suggestion services' answer scanners on any answer body: each keeps
// to its bounds (rows, and the length of a narrow string) whatever it reads.
#include <cstdlib>

#include "net/search_api_comm.h"
#include "tests/fuzz/fuzz_text.h"

namespace {

template <typename Rows>
void CheckRowCount(const Rows& rows) {
    if (rows.size() > kServiceMaxRows) std::abort();
}

void CheckNarrow(const std::vector<std::string>& rows) {
    CheckRowCount(rows);
    for (const std::string& row : rows)
        if (row.size() >= 1000) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body = kelo_fuzz::Bytes(data, size);
    CheckNarrow(ScanBaiduAnswer(body));
    CheckNarrow(ScanTaobaoAnswer(body));
    CheckRowCount(ScanZhihuAnswer(body));
    CheckRowCount(ScanMusicAnswer(body));
    return 0;
}
