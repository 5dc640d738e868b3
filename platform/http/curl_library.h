#pragma once
// libcurl, loaded on the first exchange rather than with the program: its
// libraries (TLS, Kerberos, LDAP and more) are a third of what the program
// loads, and a start that only hands its request to the running kelo, or a
// kelo that never goes online, needs none of them. Each call behaves as the
// libcurl call of the same name; when libcurl cannot be loaded (logged once on
// stderr) the calls fail as libcurl's do when out of memory.
#include <curl/curl.h>

namespace winhttp {
namespace curl {

// True once libcurl is loaded and set up (curl_global_init), false when it
// cannot be; the first call loads it.
bool Available();

CURL* easy_init();
void easy_cleanup(CURL* easy);
// libcurl's variadic setter, null when libcurl is not there.
using SetOptionCall = CURLcode (*)(CURL*, CURLoption, ...);
SetOptionCall SetOption();
// The value goes on in the caller's type (long, pointer, function, curl_off_t),
// as libcurl reads it for the option.
template <class T>
CURLcode easy_setopt(CURL* easy, CURLoption option, T value) {
    const SetOptionCall call = SetOption();
    return call ? call(easy, option, value) : CURLE_FAILED_INIT;
}
CURLcode easy_getinfo(CURL* easy, CURLINFO info, void* out);
CURLcode easy_pause(CURL* easy, int bitmask);

CURLM* multi_init();
CURLMcode multi_cleanup(CURLM* multi);
CURLMcode multi_add_handle(CURLM* multi, CURL* easy);
CURLMcode multi_remove_handle(CURLM* multi, CURL* easy);
CURLMcode multi_perform(CURLM* multi, int* running);
CURLMsg* multi_info_read(CURLM* multi, int* left);
CURLMcode multi_poll(CURLM* multi, curl_waitfd* fds, unsigned int count, int timeoutMs, int* ready);
CURLMcode multi_wakeup(CURLM* multi);

curl_slist* slist_append(curl_slist* list, const char* text);
void slist_free_all(curl_slist* list);

CURLU* url();
void url_cleanup(CURLU* u);
CURLUcode url_set(CURLU* u, CURLUPart part, const char* text, unsigned int flags);
CURLUcode url_get(CURLU* u, CURLUPart part, char** text, unsigned int flags);
void free(void* p);

}  // namespace curl
}  // namespace winhttp
