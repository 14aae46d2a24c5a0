// The part of libcurl's interface the program uses, loaded from libcurl.so.4 on first use instead
// of linked: the library and the thirty it brings (TLS, name lookup, compression, directories)
// would otherwise be loaded and relocated before the first frame of every run, and only the web
// requests' thread needs them. Each function here forwards to the library's own.

#define CURL_DISABLE_TYPECHECK  // curl.h's checking macros would rename the definitions below
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

struct CurlLibrary {
    void* handle = nullptr;
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    CURLM* (*multi_init)() = nullptr;
    CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
    CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned int, int, int*) = nullptr;
    CURLMcode (*multi_wakeup)(CURLM*) = nullptr;
    CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
};

template <class F>
void bind(void* handle, F& slot, const char* name) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
}

/// The library, loaded once; its entries stay null when it cannot be loaded, and every call then
/// fails as curl's own would.
const CurlLibrary& curl() {
    static CurlLibrary lib;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        lib.handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (lib.handle == nullptr) {
            std::fprintf(stderr, "Cannot load libcurl: %s\n", dlerror());
            return;
        }
        bind(lib.handle, lib.global_init, "curl_global_init");
        bind(lib.handle, lib.easy_init, "curl_easy_init");
        bind(lib.handle, lib.easy_setopt, "curl_easy_setopt");
        bind(lib.handle, lib.easy_getinfo, "curl_easy_getinfo");
        bind(lib.handle, lib.easy_perform, "curl_easy_perform");
        bind(lib.handle, lib.easy_cleanup, "curl_easy_cleanup");
        bind(lib.handle, lib.multi_init, "curl_multi_init");
        bind(lib.handle, lib.multi_add_handle, "curl_multi_add_handle");
        bind(lib.handle, lib.multi_remove_handle, "curl_multi_remove_handle");
        bind(lib.handle, lib.multi_perform, "curl_multi_perform");
        bind(lib.handle, lib.multi_info_read, "curl_multi_info_read");
        bind(lib.handle, lib.multi_poll, "curl_multi_poll");
        bind(lib.handle, lib.multi_wakeup, "curl_multi_wakeup");
        bind(lib.handle, lib.multi_cleanup, "curl_multi_cleanup");
    });
    return lib;
}

}  // namespace

CURLcode curl_global_init(long flags) { return curl().global_init ? curl().global_init(flags) : CURLE_FAILED_INIT; }

CURL* curl_easy_init() { return curl().easy_init ? curl().easy_init() : nullptr; }

CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...) {
    if (!curl().easy_setopt) return CURLE_FAILED_INIT;
    // The option's number says the type of its one argument.
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = curl().easy_setopt(easy, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = curl().easy_setopt(easy, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        result = curl().easy_setopt(easy, option, va_arg(args, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = curl().easy_setopt(easy, option, va_arg(args, curl_off_t));
    } else {
        result = curl().easy_setopt(easy, option, va_arg(args, void*));
    }
    va_end(args);
    return result;
}

CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...) {
    if (!curl().easy_getinfo) return CURLE_FAILED_INIT;
    // Every piece of information is written through the one pointer given.
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    return curl().easy_getinfo(easy, info, out);
}

CURLcode curl_easy_perform(CURL* easy) { return curl().easy_perform ? curl().easy_perform(easy) : CURLE_FAILED_INIT; }

void curl_easy_cleanup(CURL* easy) {
    if (curl().easy_cleanup) curl().easy_cleanup(easy);
}

CURLM* curl_multi_init() { return curl().multi_init ? curl().multi_init() : nullptr; }

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
    return curl().multi_add_handle ? curl().multi_add_handle(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
    return curl().multi_remove_handle ? curl().multi_remove_handle(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    return curl().multi_perform ? curl().multi_perform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    return curl().multi_info_read ? curl().multi_info_read(multi, left) : nullptr;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int count, int timeoutMs, int* ready) {
    return curl().multi_poll ? curl().multi_poll(multi, extra, count, timeoutMs, ready) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    return curl().multi_wakeup ? curl().multi_wakeup(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    return curl().multi_cleanup ? curl().multi_cleanup(multi) : CURLM_INTERNAL_ERROR;
}
