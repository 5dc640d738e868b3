// One named task parameter of a worker: a type code and a pointer. The type code
// says how the registry releases an owned value when the task is removed.
#pragma once

constexpr int TYPED_BORROWED = 0;  // kept by the starter: never released
constexpr int TYPED_INT = 4;       // an int made with new
constexpr int TYPED_NARROW = 10;   // a std::string made with new
constexpr int TYPED_WIDE = 20;     // a std::wstring made with new

struct TypedValue {
    int type = TYPED_BORROWED;
    void* pointer = nullptr;
};
