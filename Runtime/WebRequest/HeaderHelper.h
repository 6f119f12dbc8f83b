#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "Runtime/WebRequest/WebError.h"

/// Orders header names byte by byte with only 'A'-'Z' folded onto 'a'-'z'.
struct HeaderNameLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};

/// The header store of requests and responses: one entry per name (compared
/// without regard to ASCII case); a stored name keeps the case it was first
/// inserted with.
class HeaderHelper
{
public:
    typedef std::map<std::string, std::string, HeaderNameLess> Map;

    const std::string* Get(const std::string& name) const;
    /// Validates name and value: 0, 32, 33 or 34.
    WebError Set(const std::string& name, const std::string& value);
    WebError SetUnvalidated(const std::string& name, const std::string& value);
    /// Parses header lines ("Name: value", CR/LF separated) into the store.
    WebError SetAllHeaders(const char* text, size_t length);
    WebError SetAllHeaders(const char* text);
    /// Every entry as "Name: value\r\n" in map order.
    std::string GetAllHeaders() const;

    const Map& GetMap() const { return m_Headers; }
    size_t Size() const { return m_Headers.size(); }
    void Clear() { m_Headers.clear(); }

private:
    Map m_Headers;
};

/// HTTP syntax rules for the headers that scripts set.
struct HttpHelper
{
    static const char kSeparatorChars[];
    static const char* const kInvalidHeaderNames[20];
    static const char* const kResponseHeadersWithComments[1];

    static const long long kFirstCode = 100;
    static const long long kLastCode = 505;
    static const long long kFirstRedirectCode = 300;
    static const long long kLastRedirectCode = 307;
    static const long long kFirstErrorCode = 400;
    static const long long kLastErrorCode = 505;

    static bool IsHeaderNameValid(const std::string& name);
    static bool IsHeaderValueValid(const std::string& value, bool commentsAllowed);
    static bool IsCommentAllowedInHeader(const std::string& name);
    /// True for 300..307 except 304 and 306.
    static bool IsRedirectCode(long long code);
};
