#pragma once

#include <curl/curl.h>

/// The functions of libcurl that the web transports call, one row each (the name after "curl_").
#define ORVEL_CURL_FUNCTIONS(X) \
    X(global_init)              \
    X(global_cleanup)           \
    X(easy_init)                \
    X(easy_cleanup)             \
    X(easy_setopt)              \
    X(easy_perform)             \
    X(easy_getinfo)             \
    X(slist_append)             \
    X(slist_free_all)

/// libcurl, opened from "libcurl.so.4" by the first web request instead of being mapped at start: the library
/// and what it needs (TLS, HTTP/2, Kerberos, LDAP) cost a few milliseconds of every launch. The members are
/// the functions of the same name with "curl_" dropped (curl_easy_setopt is a checking macro in the header).
struct CurlLibrary
{
#define ORVEL_CURL_MEMBER(name) decltype(&::curl_##name) name;
    ORVEL_CURL_FUNCTIONS(ORVEL_CURL_MEMBER)
#undef ORVEL_CURL_MEMBER
};

/// Opens libcurl and resolves its functions on the first call (thread-safe); null when that failed, after one
/// error in the log naming the library. Its global init is the web request manager's (GetCurl).
const CurlLibrary* GetCurlLibrary();

/// The library when a GetCurlLibrary call already loaded it, else null; never loads it.
const CurlLibrary* GetCurlLibraryIfLoaded();

/// The error a web request or download ends with when libcurl could not be loaded.
extern const char* const kCurlLibraryMissingError;
