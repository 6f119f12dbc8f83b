#include "Runtime/Core/Strings/Format.h"

#include "Runtime/Core/Utilities/ScratchBuffer.h"

#include <cstdio>
#include <cstring>

namespace
{
enum { kFormatBufferSize = 10240 };
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormat(format, args);
    va_end(args);
    return result;
}

std::string VFormat(const char* format, va_list args)
{
    ScratchBuffer buffer(kFormatBufferSize);
    char* text = buffer.Get();
    if (text == nullptr || format == nullptr)
        return std::string();
    text[0] = '\0';
    if (std::vsnprintf(text, kFormatBufferSize, format, args) < 0)
        text[0] = '\0';
    text[kFormatBufferSize - 1] = '\0';
    return std::string(text);
}

int VFormatBuffer(char* buffer, int size, const char* format, va_list args)
{
    return std::vsnprintf(buffer, size > 0 ? (size_t)size : 0, format, args);
}

int VFormatLength(const char* format, va_list args)
{
    int length = std::vsnprintf(nullptr, 0, format, args);
    return length < 0 ? -1 : length;
}

OrvelStr FormatBytes(long long size)
{
    char buffer[64];
    if (size < 0)
        return OrvelStr("Unknown");
    if (size <= 511)
        std::snprintf(buffer, sizeof(buffer), "%lld B", size);
    else if (size <= 524287)
        std::snprintf(buffer, sizeof(buffer), "%01.1f KB", size / 1024.0);
    else if (size <= 0x1FFFFFFF)
        std::snprintf(buffer, sizeof(buffer), "%01.1f MB", (size / 1024) / 1024.0);
    else
        std::snprintf(buffer, sizeof(buffer), "%01.2f GB", (size / 1048576) / 1024.0);
    return OrvelStr(buffer);
}

std::string FormatOrdered(const char* format, ...)
{
    enum { kMaxArguments = 10 };
    if (format == nullptr)
        return std::string();

    const char* arguments[kMaxArguments];
    size_t argumentLengths[kMaxArguments];
    int count = 0;
    size_t total = std::strlen(format);
    va_list args;
    va_start(args, format);
    while (count < kMaxArguments)
    {
        const char* argument = va_arg(args, const char*);
        if (argument == nullptr)
            break;
        arguments[count] = argument;
        argumentLengths[count] = std::strlen(argument);
        total += argumentLengths[count];
        ++count;
    }
    va_end(args);

    if (count == 0)
        return std::string(format);

    // Built straight into the result: a placeholder may name the same argument
    // several times, so the text can outgrow the sum of the lengths.
    std::string result;
    result.reserve(total + 1);
    const char* p = format;
    while (*p != '\0')
    {
        char c = *p;
        if (c == '{' && p[1] == '{')
        {
            result += '{';
            p += 2;
        }
        else if (c == '}' && p[1] == '}')
        {
            result += '}';
            p += 2;
        }
        else if (c == '{')
        {
            char digit = p[1];
            if (digit >= '0' && digit <= '9' && digit - '0' < count)
                result.append(arguments[digit - '0'], argumentLengths[digit - '0']);
            const char* close = std::strchr(p + 1, '}');
            if (close == nullptr)
                break;
            p = close + 1;
        }
        else
        {
            result += c;
            ++p;
        }
    }
    return result;
}
