#pragma once
// What the sanitizer builds must not count against us: the font and drawing
// libraries keep caches for the life of the process (no leak of ours) and guard
// them with their own once-only set-up, which the thread sanitizer cannot see
// (pango hands fontconfig's first load to a thread of its own; Xlib unlocks
// its display from the thread that finds the connection lost). A race whose
// every frame is in kelo's code is never matched by these lines.
#define KELO_LIBRARY_LEAK_SUPPRESSIONS "leak:libfontconfig\nleak:libpango\n"
#define KELO_LIBRARY_RACE_SUPPRESSIONS \
    "race:libfontconfig.so\n"          \
    "race:libpango-1.0.so\n"           \
    "race:libpangoft2-1.0.so\n"        \
    "race:libpangocairo-1.0.so\n"      \
    "race:libglib-2.0.so\n"            \
    "race:libgobject-2.0.so\n"         \
    "race:libcairo.so\n"               \
    "race:libharfbuzz.so\n"            \
    "race:libfreetype.so\n"            \
    "called_from_lib:libfontconfig.so.1\n" \
    "mutex:libpangoft2-1.0.so\n"        \
    "mutex:libglib-2.0.so\n"           \
    "mutex:libX11.so\n"
