// The input classifier and the calculator: whatever the user types or pastes.
#include "core/info.h"
#include "query/calculator.h"
#include "query/classifier.h"
#include "query/query_handler.h"
#include "tests/fuzz/fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CQueryHandler* handler = new CQueryHandler;  // its address table is built once
    const std::wstring text = kelo_fuzz::Wide(data, size);
    user_in record;
    ClassifyInput(text.c_str(), record, *handler);
    CalculateText(text);
    return 0;
}
