/*
 * Binds libcurl at run time and forwards to it through a table of function pointers. The first
 * call of a wrapper that needs the library opens it, looks up every entry and runs its global
 * set-up, once per process; the outcome, good or bad, is kept for all later calls. Each wrapper
 * asks Available() before it touches the table and otherwise returns a failure value of its own
 * return type, so callers handle a missing library like any failed libcurl call.
 */
#include "platform/http/curl_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace winhttp {
namespace curl {

namespace {

// The soname of libcurl 4, the interface these declarations are compiled against.
constexpr const char* kLibrary = "libcurl.so.4";

// The pointers may be called only while loaded is true. Their types have to match libcurl's own
// declarations, since the lookup by name checks no signature.
struct Library {
    bool loaded = false;
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    CURLcode (*easy_pause)(CURL*, int);
    CURLM* (*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM*);
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned int, int, int*);
    CURLMcode (*multi_wakeup)(CURLM*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLU* (*url)();
    void (*url_cleanup)(CURLU*);
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
    CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
    void (*free)(void*);
};

// F is deduced from the field passed in, so the looked-up address is cast to exactly that field's
// type.
template <class F>
bool Resolve(void* handle, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    return slot != nullptr;
}

// Threads that arrive during the first load wait in call_once until it is over. A return from the
// lambda after a failure counts as done too, so loading is not tried again and the message is
// printed once.
const Library& Lib() {
    static Library lib;
    static std::once_flag once;
    std::call_once(once, [] {
        // RTLD_NOW makes unresolved symbols fail here, where it can be reported, and not in the
        // middle of a transfer; RTLD_LOCAL keeps libcurl's symbols out of the lookups of libraries
        // loaded later.
        void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "kelo: %s cannot be loaded, so nothing goes online: %s\n", kLibrary, dlerror());
            return;
        }
        Library l;
        // The chain stops at the first name not found, so the dlerror() text printed below is
        // about that name. A new table field needs its line here, or it would be called unset.
        bool all = Resolve(handle, "curl_global_init", l.global_init) &&
                   Resolve(handle, "curl_easy_init", l.easy_init) &&
                   Resolve(handle, "curl_easy_cleanup", l.easy_cleanup) &&
                   Resolve(handle, "curl_easy_setopt", l.easy_setopt) &&
                   Resolve(handle, "curl_easy_getinfo", l.easy_getinfo) &&
                   Resolve(handle, "curl_easy_pause", l.easy_pause) &&
                   Resolve(handle, "curl_multi_init", l.multi_init) &&
                   Resolve(handle, "curl_multi_cleanup", l.multi_cleanup) &&
                   Resolve(handle, "curl_multi_add_handle", l.multi_add_handle) &&
                   Resolve(handle, "curl_multi_remove_handle", l.multi_remove_handle) &&
                   Resolve(handle, "curl_multi_perform", l.multi_perform) &&
                   Resolve(handle, "curl_multi_info_read", l.multi_info_read) &&
                   Resolve(handle, "curl_multi_poll", l.multi_poll) &&
                   Resolve(handle, "curl_multi_wakeup", l.multi_wakeup) &&
                   Resolve(handle, "curl_slist_append", l.slist_append) &&
                   Resolve(handle, "curl_slist_free_all", l.slist_free_all) &&
                   Resolve(handle, "curl_url", l.url) && Resolve(handle, "curl_url_cleanup", l.url_cleanup) &&
                   Resolve(handle, "curl_url_set", l.url_set) && Resolve(handle, "curl_url_get", l.url_get) &&
                   Resolve(handle, "curl_free", l.free);
        if (!all) {
            std::fprintf(stderr, "kelo: %s lacks a call it needs, so nothing goes online: %s\n", kLibrary, dlerror());
            return;
        }
        // Global set-up has to succeed before any other libcurl call, so loaded is set only after
        // it.
        if (l.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            std::fprintf(stderr, "kelo: %s cannot be set up, so nothing goes online\n", kLibrary);
            return;
        }
        l.loaded = true;
        // The shared table is filled in one step at the very end; on every earlier return its
        // loaded flag is still false. The library handle stays open because these pointers lead
        // into it.
        lib = l;
    });
    return lib;
}

}  // namespace

bool Available() { return Lib().loaded; }

CURL* easy_init() { return Available() ? Lib().easy_init() : nullptr; }
void easy_cleanup(CURL* easy) {
    // Testing the pointer first means that cleaning up a null handle does not load libcurl.
    if (easy && Available()) Lib().easy_cleanup(easy);
}
// A variadic call cannot be passed on by a plain wrapper, so the function itself is handed out and
// the header's easy_setopt template calls it with the value's own type.
SetOptionCall SetOption() { return Available() ? Lib().easy_setopt : nullptr; }
// out has to point to the type that libcurl writes for this info, such as a curl_off_t for
// CURLINFO_CONTENT_LENGTH_DOWNLOAD_T; void* hides a mismatch from the compiler.
CURLcode easy_getinfo(CURL* easy, CURLINFO info, void* out) {
    return Available() ? Lib().easy_getinfo(easy, info, out) : CURLE_FAILED_INIT;
}
CURLcode easy_pause(CURL* easy, int bitmask) {
    return Available() ? Lib().easy_pause(easy, bitmask) : CURLE_FAILED_INIT;
}

CURLM* multi_init() { return Available() ? Lib().multi_init() : nullptr; }
CURLMcode multi_cleanup(CURLM* multi) { return Available() ? Lib().multi_cleanup(multi) : CURLM_BAD_HANDLE; }
CURLMcode multi_add_handle(CURLM* multi, CURL* easy) {
    return Available() ? Lib().multi_add_handle(multi, easy) : CURLM_BAD_HANDLE;
}
CURLMcode multi_remove_handle(CURLM* multi, CURL* easy) {
    return Available() ? Lib().multi_remove_handle(multi, easy) : CURLM_BAD_HANDLE;
}
CURLMcode multi_perform(CURLM* multi, int* running) {
    return Available() ? Lib().multi_perform(multi, running) : CURLM_BAD_HANDLE;
}
// The message belongs to libcurl and does not outlive the removal of its easy handle, so its
// result must be read before that.
CURLMsg* multi_info_read(CURLM* multi, int* left) { return Available() ? Lib().multi_info_read(multi, left) : nullptr; }
CURLMcode multi_poll(CURLM* multi, curl_waitfd* fds, unsigned int count, int timeoutMs, int* ready) {
    return Available() ? Lib().multi_poll(multi, fds, count, timeoutMs, ready) : CURLM_BAD_HANDLE;
}
// Meant for use from another thread: it ends a multi_poll that is waiting on the same handle, as
// Transfer::Cancel does.
CURLMcode multi_wakeup(CURLM* multi) { return Available() ? Lib().multi_wakeup(multi) : CURLM_BAD_HANDLE; }

// Null means failure and leaves the old list with the caller, who loses it by assigning the result
// straight over the only pointer to it.
curl_slist* slist_append(curl_slist* list, const char* text) {
    return Available() ? Lib().slist_append(list, text) : nullptr;
}
void slist_free_all(curl_slist* list) {
    if (list && Available()) Lib().slist_free_all(list);
}

CURLU* url() { return Available() ? Lib().url() : nullptr; }
void url_cleanup(CURLU* u) {
    if (u && Available()) Lib().url_cleanup(u);
}
CURLUcode url_set(CURLU* u, CURLUPart part, const char* text, unsigned int flags) {
    return Available() ? Lib().url_set(u, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}
// On success the text is allocated by libcurl and has to be released with this namespace's free,
// not the C library's.
CURLUcode url_get(CURLU* u, CURLUPart part, char** text, unsigned int flags) {
    return Available() ? Lib().url_get(u, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}
void free(void* p) {
    if (p && Available()) Lib().free(p);
}

}  // namespace curl
}  // namespace winhttp
