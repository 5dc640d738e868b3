/*
 * Holds one opener for the whole process, which SetMemoOpener replaces and OpenMemoWithText calls.
 */
#include "query/memo_opener.h"

#include <mutex>

#include "core/log.h"

namespace {

std::mutex& OpenerLock() {
    static std::mutex lock;
    return lock;
}

MemoOpener& Opener() {
    static MemoOpener opener;
    return opener;
}

}  // namespace

void SetMemoOpener(MemoOpener opener) {
    std::lock_guard<std::mutex> guard(OpenerLock());
    Opener() = std::move(opener);
}

bool OpenMemoWithText(CApp* app, const std::wstring& text) {
    // Copied under the lock but called outside it, so an opener that takes long or installs
    // another one does not block on it.
    MemoOpener opener;
    {
        std::lock_guard<std::mutex> guard(OpenerLock());
        opener = Opener();
    }
    if (!opener) {
        LogError(L"No memo window can be opened: the memo windows are not available");
        return false;
    }
    opener(app, text);
    return true;
}
