#pragma once
// The progress bar's timetable: a count from 0 to 100 with pauses chosen by two
// random marks A and B (0 to 100).
#include <functional>

#include "platform/win32/types.h"

// A generator of 15-bit numbers (0 to 32767), whatever the C library's RAND_MAX.
class Random15 {
public:
    explicit Random15(unsigned seed) : state_(seed) {}
    int Next();

private:
    unsigned state_;
};

// The pause after step i for the marks a and b, in milliseconds.
win::DWORD ProgressPause(int i, int a, int b);
// A mark from a 15-bit number: 0 to 100.
int ProgressMark(int random15);

// Tests: the marks' source (by default a generator seeded with the tick count).
void SetProgressRandom(std::function<int()> next15);
int NextProgressRandom();
