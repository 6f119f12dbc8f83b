#include "Runtime/Core/Strings/StringUtility.h"

#include <cstring>

namespace
{
const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}
}

int StrCmp(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(OrEmpty(a));
    const unsigned char* q = reinterpret_cast<const unsigned char*>(OrEmpty(b));
    while (*p != 0 && *p == *q)
    {
        ++p;
        ++q;
    }
    return (int)*p - (int)*q;
}

int StrICmp(const char* a, const char* b)
{
    return StrNICmp(a, b, (size_t)-1);
}

int StrNICmp(const char* a, const char* b, size_t n)
{
    const char* p = OrEmpty(a);
    const char* q = OrEmpty(b);
    for (size_t i = 0; i < n; ++i)
    {
        unsigned char x = (unsigned char)ToLowerAscii(p[i]);
        unsigned char y = (unsigned char)ToLowerAscii(q[i]);
        if (x != y || x == 0)
            return (int)x - (int)y;
    }
    return 0;
}

bool BeginsWith(const char* text, const char* prefix)
{
    text = OrEmpty(text);
    prefix = OrEmpty(prefix);
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool BeginsWithCaseInsensitive(const char* text, const char* prefix)
{
    prefix = OrEmpty(prefix);
    return StrNICmp(text, prefix, std::strlen(prefix)) == 0;
}

bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    if (textLength < suffixLength)
        return false;
    return suffixLength == 0 || std::memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    if (textLength < suffixLength)
        return false;
    const char* tail = text + textLength - suffixLength;
    for (size_t i = 0; i < suffixLength; ++i)
        if (ToLowerAscii(tail[i]) != ToLowerAscii(suffix[i]))
            return false;
    return true;
}

OrvelStr ConcatWithSeparator(const OrvelStr& a, const OrvelStr& separator, const OrvelStr& b)
{
    OrvelStr result(a);
    if (!a.empty() && !b.empty())
        result += separator;
    result += b;
    return result;
}

std::string Append(const char* a, const std::string& b)
{
    std::string result(OrEmpty(a));
    result += b;
    return result;
}

std::string Append(const char* a, const char* b)
{
    std::string result(OrEmpty(a));
    result += OrEmpty(b);
    return result;
}

std::string Append(const std::string& a, const char* b)
{
    std::string result(a);
    result += OrEmpty(b);
    return result;
}

std::string Trim(const std::string& text, const std::string& characters)
{
    size_t first = text.find_first_not_of(characters);
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

std::string TrimChars(const std::string& text, const std::string& characters)
{
    return Trim(text, characters);
}

namespace
{
template<class FindSeparator>
void SplitImpl(const std::string& text, FindSeparator findSeparator, std::vector<std::string>& parts, int maximumParts)
{
    size_t position = 0;
    int remaining = maximumParts;
    while (remaining != 1)
    {
        size_t separator = findSeparator(position);
        if (separator == std::string::npos)
            break;
        if (separator != position)
        {
            parts.push_back(text.substr(position, separator - position));
            if (remaining > 0)
                --remaining;
        }
        position = separator + 1;
    }
    if (position < text.size())
        parts.push_back(text.substr(position));
}
}

void Split(const std::string& text, char separator, std::vector<std::string>& parts, int maximumParts)
{
    SplitImpl(text, [&](size_t from) { return text.find(separator, from); }, parts, maximumParts);
}

void Split(const std::string& text, const char* separators, std::vector<std::string>& parts, int maximumParts)
{
    const char* set = OrEmpty(separators);
    SplitImpl(text, [&](size_t from) { return text.find_first_of(set, from); }, parts, maximumParts);
}

void EncodeStringWithNewlines(std::string& text)
{
    if (text.find_first_of("\\\r\n") == std::string::npos)
        return;
    std::string result;
    result.reserve(text.size() + 8);
    for (char c : text)
    {
        switch (c)
        {
            case '\\': result += "\\\\"; break;
            case '\r': result += "\\r"; break;
            case '\n': result += "\\n"; break;
            default: result += c; break;
        }
    }
    text.swap(result);
}

void DecodeStringWithNewlines(std::string& text)
{
    if (text.find('\\') == std::string::npos)
        return;
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size())
        {
            char next = text[i + 1];
            if (next == '\\' || next == 'n' || next == 'r')
            {
                result += next == '\\' ? '\\' : (next == 'n' ? '\n' : '\r');
                ++i;
                continue;
            }
        }
        result += c;
    }
    text.swap(result);
}
