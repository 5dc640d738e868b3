// The objects of one kind of window that still live on the calling thread (each
// is made, ended and handled on the thread that made it), so that the program's
// end can end the ones still open: once the message loop has ended, nothing would
// handle their closes, and their objects would never be freed.
#pragma once

#include <set>
#include <vector>

template <class Window>
class LiveWindows {
public:
    static void Add(Window* window) { Set().insert(window); }
    static void Remove(Window* window) { Set().erase(window); }
    // The ones living now (a copy: handling one may end others).
    static std::vector<Window*> All() { return std::vector<Window*>(Set().begin(), Set().end()); }
    // Each one leaves the set as the end of its window deletes it.
    static void EndAll() {
        for (Window* window : All()) window->EndNow();
    }

private:
    static std::set<Window*>& Set() {
        static thread_local std::set<Window*> live;
        return live;
    }
};
