/*
 * Splits, joins, flattens and encodes path names as plain byte strings, keeping no state between
 * calls. The engine and platform variants mostly pass their separator to one shared
 * implementation, and string overloads wrap the pointer versions, whose results point into the
 * caller's text and live no longer than it. Flattening first strips drive, network and mount
 * prefixes, then resolves the components in one pass. Encoding loses case, the length of slash
 * runs and whatever follows a "?", so decoding does not restore the original path.
 */
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include "Runtime/Core/Strings/StringUtility.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace
{
const char kEngineSeparator = '/';
const char kPlatformSeparator = '/';
// The address, not the content, means "no extension": the string overload of GetPathNameExtension
// compares pointers with it, so every such return must use this one array.
const char kEmptyText[] = "";

inline bool IsSeparatorIn(char c, const char* separators)
{
    // strchr also finds the terminator, so without the first test a zero byte inside a path would
    // count as a separator.
    return c != '\0' && std::strchr(separators, c) != nullptr;
}

inline bool IsSafeNameCharacter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

inline int HexNibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Any other character counts as zero, so "%g1" in EncodePath becomes byte 1 and is written as
    // "_01".
    return 0;
}

void AppendEscape(std::string& out, unsigned char c)
{
    // Room for "_", two hex digits and the terminator; an unsigned char never needs a third digit,
    // so exactly three characters are appended.
    char escape[4];
    std::snprintf(escape, sizeof(escape), "_%02x", (unsigned)c);
    out.append(escape, 3);
}

// Erases everything before the second "/" found at or after from; before the
// first when there is no second; the first fallback characters when there is none.
void EraseBeforeSecondSlash(std::string& path, size_t from, size_t fallback)
{
    // For "//server/share/x" searched from 3, the slashes found are at 8 and 14, and "/x" remains.
    // The slash itself stays, so the rest still reads as a rooted path.
    size_t first = path.find('/', from);
    if (first == std::string::npos)
    {
        path.erase(0, fallback);
        return;
    }
    size_t second = path.find('/', first + 1);
    path.erase(0, second != std::string::npos ? second : first);
}
}

void AppendPathNameImpl(const std::string& a, const std::string& b, char separator, std::string& result)
{
    if (a.empty())
    {
        result = b;
        return;
    }
    if (b.empty())
    {
        result = a;
        return;
    }
    // The result is emptied before a is copied, so it must be a different string from a and b.
    result.clear();
    result.reserve(a.size() + b.size() + 1);
    result = a;
    const bool aHasSeparator = a.back() == separator;
    const bool bHasSeparator = b.front() == separator;
    // Copying b from index 1 drops one separator and no more: "a/" and "/b" give "a/b", while
    // "a//" and "/b" give "a//b".
    if (aHasSeparator && bHasSeparator)
        result.append(b, 1, std::string::npos);
    else
    {
        if (!aHasSeparator && !bHasSeparator)
            result += separator;
        result += b;
    }
}

std::string AppendPathName(const std::string& a, const std::string& b)
{
    std::string result;
    AppendPathNameImpl(a, b, kEngineSeparator, result);
    return result;
}

std::string PlatformAppendPathName(const std::string& a, const std::string& b)
{
    std::string result;
    AppendPathNameImpl(a, b, kPlatformSeparator, result);
    return result;
}

std::string AppendPathNameExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    std::string result;
    result.reserve(path.size() + extension.size() + 1);
    result = path;
    result += '.';
    result += extension;
    return result;
}

const char* GetPathNameExtension(const char* path, size_t length)
{
    // Going backwards, a "/" met before a dot ends the search, so the dot in "a.b/c" is not an
    // extension. For "a." the result points just behind the dot, at the end of the given length.
    for (size_t i = length; i > 0; --i)
    {
        const char c = path[i - 1];
        if (c == '/')
            return kEmptyText;
        if (c == '.')
            return path + i;
    }
    return kEmptyText;
}

std::string GetPathNameExtension(const std::string& path)
{
    const char* extension = GetPathNameExtension(path.c_str(), path.size());
    // The static text lies outside path, so a range from it to the end of path would be invalid;
    // it has to be caught before the string is built.
    if (extension == kEmptyText)
        return std::string();
    return std::string(extension, path.c_str() + path.size());
}

std::string DeletePathNameExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path;
    const size_t slash = path.rfind('/');
    // A dot before the last "/" belongs to a folder: in "a.b/c" the dot is at 1 and the slash at
    // 3, so nothing is cut. A name such as ".x" has its dot at 0 and becomes empty.
    if (slash != std::string::npos && dot < slash)
        return path;
    return path.substr(0, dot);
}

std::vector<std::string> FindSeparatedPathComponents(const char* text, size_t length, char separator)
{
    std::vector<std::string> components;
    if (text == nullptr)
        return components;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        // The loop runs one step past the text so that the last piece is flushed too; testing i ==
        // length first keeps text[length] from being read.
        if (i == length || text[i] == separator)
        {
            // Doubled, leading and trailing separators leave i equal to start and add nothing:
            // "a//b" gives "a" at i = 1, nothing at 2 and "b" at 4.
            if (i > start)
                components.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return components;
}

std::string DeleteLastPathNameComponentImpl(const std::string& path, const char* separators)
{
    // The last character of the last component.
    size_t i = path.size();
    while (i > 0 && IsSeparatorIn(path[i - 1], separators))
        --i;
    if (i == 0)
        return std::string();
    // The separator before that component.
    while (i > 0 && !IsSeparatorIn(path[i - 1], separators))
        --i;
    if (i == 0)
        return std::string();
    // The end of the parent, skipping doubled separators.
    while (i > 0 && IsSeparatorIn(path[i - 1], separators))
        --i;
    // Only separators stood before the last component, so the parent is the root; "/a" and "//a"
    // both give a single "/".
    if (i == 0)
        return std::string(1, kEngineSeparator);
    // For "/a//b/" the three loops move i from 6 to 5, then 4, then 2, leaving "/a".
    return path.substr(0, i);
}

std::string DeleteLastPathNameComponent(const std::string& path)
{
    static const char kSeparators[] = { kEngineSeparator, '\0' };
    return DeleteLastPathNameComponentImpl(path, kSeparators);
}

std::string PlatformDeleteLastPathNameComponent(const std::string& path)
{
    static const char kSeparators[] = { kPlatformSeparator, '\0' };
    return DeleteLastPathNameComponentImpl(path, kSeparators);
}

std::string DeleteLastPathNameComponentWithAnySlash(const std::string& path)
{
    static const char kSeparators[] = { kEngineSeparator, kPlatformSeparator, '\0' };
    return DeleteLastPathNameComponentImpl(path, kSeparators);
}

const char* GetLastPathNameComponent(const char* path, size_t length)
{
    if (path == nullptr)
        return kEmptyText;
    for (size_t i = length; i > 0; --i)
    {
        // A trailing "/" is not skipped here, unlike in DeleteLastPathNameComponentImpl: "a/b/"
        // gives the empty text behind it.
        if (path[i - 1] == kEngineSeparator)
            return path + i;
    }
    return path;
}

std::string GetLastPathNameComponent(const std::string& path)
{
    const char* last = GetLastPathNameComponent(path.c_str(), path.size());
    return std::string(last, path.c_str() + path.size());
}

std::string PlatformGetLastPathNameComponent(const std::string& path)
{
    const size_t slash = path.rfind(kPlatformSeparator);
    if (slash == std::string::npos)
        return path;
    return path.substr(slash + 1);
}

std::string DeleteFirstPathNameComponent(const std::string& path)
{
    const size_t slash = path.find('/');
    if (slash == std::string::npos)
        return std::string();
    // A leading "/" ends an empty first component, so "/a/b" gives "a/b".
    return path.substr(slash + 1);
}

std::string StandardizePathName(const std::string& path)
{
    if (path.size() >= 2 && path[0] == '/' && path[1] != '/')
        return path.substr(1);
    return path;
}

bool IsPathNameVisible(const std::string& path)
{
    if (path.empty())
        return false;
    size_t position = 0;
    for (;;)
    {
        // The position is always the first character of a component here, so "a.b" passes and
        // "a/.b" fails at position 2.
        if (path[position] == '.')
            return false;
        const size_t slash = path.find('/', position);
        // Stopping at a final "/" also keeps the next position inside the string.
        if (slash == std::string::npos || slash + 1 == path.size())
            return true;
        position = slash + 1;
    }
}

void ConvertSeparatorsToOrvel(char* path)
{
    if (path == nullptr)
        return;
    for (; *path; ++path)
    {
        // One byte replaces one byte, so the text keeps its length and can be changed in place.
        if (*path == '\\')
            *path = '/';
    }
}

void ConvertSeparatorsToPlatform(char*)
{
}

void ConvertSeparatorsToPlatform(std::string&)
{
}

std::string RemoveMountpoint(const std::string& input)
{
    std::string path = input;
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }

    // Extended-length prefix: "//?/C:/..." or "//?/UNC/server/share/...".
    if (path.compare(0, 4, "//?/") == 0)
    {
        // "//?/" takes four characters and "UNC/" four more; the search starts one character into
        // what follows. "//?/C:/a" is cut at the slash at 6 and gives "/a";
        // "//?/UNC/server/share/x" is cut at its second slash, at 20, and gives "/x".
        const bool unc = path.compare(4, 4, "UNC/") == 0;
        const size_t searchStart = unc ? 9 : 5;
        const bool hasColon = path.find(':', 4) != std::string::npos;
        const size_t slash = path.find('/', searchStart);
        if (slash == std::string::npos)
            path.erase(0, unc ? 8 : 4);
        else if (hasColon)
            path.erase(0, slash);
        else
            EraseBeforeSecondSlash(path, searchStart, 0);
    }

    // Device prefix: "//./Device/...".
    if (path.compare(0, 4, "//./") == 0)
    {
        // "//./Dev/x" has its next slash at 7 and gives "/x"; without one, only the four prefix
        // characters go and "//./Dev" gives "Dev".
        const size_t slash = path.find('/', 5);
        path.erase(0, slash != std::string::npos ? slash : 4);
    }

    // Network prefix: "//server/share/...".
    if (path.compare(0, 2, "//") == 0)
        EraseBeforeSecondSlash(path, 3, 2);

    // Drive letter or mount point.
    const size_t colon = path.find(':');
    // Only the first ":" counts: "C:/a" gives "/a", "archive:a/b" gives "a/b" and "a:b:c" gives
    // "b:c".
    if (colon != std::string::npos)
        path.erase(0, colon + 1);
    return path;
}

std::string FlattenRelativePathAndRemoveMountpoint(const std::string& input, bool removeLeading)
{
    const std::string path = RemoveMountpoint(input);
    if (path.empty())
        return path;
    // The spans below hold no slashes, so the outer ones are remembered here, after the prefix is
    // gone: "C:/a/" counts as starting with "/".
    const char first = path.front();
    const char last = path.back();

    // One pass over the components with a stack of the kept ones (offset and
    // length in path); doubled "/" separate nothing.
    struct Span
    {
        size_t start;
        size_t length;
        bool IsParent(const std::string& text) const { return length == 2 && text[start] == '.' && text[start + 1] == '.'; }
    };
    std::vector<Span> kept;
    for (size_t i = 0; i < path.size();)
    {
        if (path[i] == '/')
        {
            ++i;
            continue;
        }
        // Without another slash, find returns npos, the largest size_t, and min turns it into the
        // end of the path.
        const size_t end = std::min(path.find('/', i), path.size());
        const Span component = {i, end - i};
        i = end;
        if (component.length == 1 && path[component.start] == '.')
            continue;
        if (component.IsParent(path))
        {
            // A ".." cancels the ordinary name before it; at the front it goes
            // with the flag and stays without; after a kept ".." it stays.
            if (!kept.empty() && !kept.back().IsParent(path))
            {
                kept.pop_back();
                continue;
            }
            if (kept.empty() && removeLeading)
                continue;
        }
        // For "a/../../b" the first ".." removes "a"; the second is kept without removeLeading,
        // giving "../b", and dropped with it, giving "b".
        kept.push_back(component);
    }

    std::string result;
    // Returning before the slashes are restored makes "/" and "a/../" empty instead of "/".
    if (kept.empty())
        return result;
    if (first == '/' && !removeLeading)
        result += '/';
    for (size_t c = 0; c < kept.size(); ++c)
    {
        if (c > 0)
            result += '/';
        result.append(path, kept[c].start, kept[c].length);
    }
    // This looks at the input's last character, not the last component: "a/b/../" gives "a/", but
    // "a/b/.." gives "a".
    if (last == '/')
        result += '/';
    return result;
}

const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool mustStartWith)
{
    if (path == nullptr)
        return kEmptyText;
    if (prefix == nullptr)
    {
        // strnlen below needs a real pointer; an empty prefix matches at the start in both modes.
        prefix = kEmptyText;
        prefixLength = 0;
    }
    // The prefix ends at its terminator even when the length says more.
    prefixLength = strnlen(prefix, prefixLength);
    const char* position = path;
    if (mustStartWith)
    {
        if (std::strncmp(path, prefix, prefixLength) == 0)
            position = path + prefixLength;
    }
    else
    {
        const std::string_view text(path);
        const size_t found = text.find(std::string_view(prefix, prefixLength));
        if (found != std::string_view::npos)
            position = path + found + prefixLength;
    }
    // The match is by characters, not components: prefix "ab" leaves "c/d" of "abc/d". Slashes go
    // afterwards, so "/data" leaves "x" of "/data//x".
    while (*position == '/')
        ++position;
    return position;
}

bool StartsWithPath(const std::string& path, const std::string& base)
{
    const size_t baseLength = base.size();
    if (path.size() < baseLength)
        return false;
    for (size_t i = 0; i < baseLength; ++i)
    {
        if (ToLowerAscii(path[i]) != ToLowerAscii(base[i]))
            return false;
    }
    if (path.size() == baseLength || baseLength == 0)
        return true;
    // Equal characters are not enough: "/data/ab" is not inside "/data/a". A base that ends in "/"
    // already brings its own boundary.
    return path[baseLength] == '/' || base[baseLength - 1] == '/';
}

std::string EncodePath(const std::string& path)
{
    std::string out;
    const size_t length = path.size();
    size_t i = 0;
    while (i < length)
    {
        while (i < length && IsSafeNameCharacter((unsigned char)path[i]))
            out += ToLowerAscii(path[i++]);
        if (i >= length)
            break;

        const unsigned char c = (unsigned char)path[i];
        if (c == '?')
            break;
        if (c == '/')
        {
            // The whole run becomes one "-", so "a//b" and "a/b" encode alike.
            while (i < length && path[i] == '/')
                ++i;
            out += '-';
            continue;
        }
        // Both digits must be present; otherwise the "%" is escaped as an ordinary byte and "a%2"
        // becomes "a_252".
        if (c == '%' && i + 2 < length)
        {
            // "%41" gives 4 * 16 + 1 = 65, "A", which is lowered to "a"; the test below therefore
            // needs no upper-case range.
            const char decoded = ToLowerAscii((char)(HexNibble(path[i + 1]) * 16 + HexNibble(path[i + 2])));
            const unsigned char byte = (unsigned char)decoded;
            // A decoded byte is treated as part of the name: "%2f" becomes "-" like a plain slash,
            // but "%3f" becomes "_3f" and does not end the name as a plain "?" does.
            if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == ' ')
                out += decoded;
            else if (byte == '/')
                out += '-';
            else
                AppendEscape(out, byte);
            i += 3;
            continue;
        }
        // "_" and "-" are escaped too, as "_5f" and "_2d", so they cannot be confused with the
        // escape mark or with the "-" that stands for slashes.
        AppendEscape(out, c);
        ++i;
    }
    return out;
}

std::string DecodePath(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    const size_t length = name.size();
    size_t i = 0;
    while (i < length)
    {
        if (name[i] != '_')
        {
            out += name[i++];
            continue;
        }
        // Zero-filled and one longer than an escape, so sscanf gets a terminated text even when
        // the name ends early.
        char escape[4] = { 0, 0, 0, 0 };
        const size_t escapeLength = length - i < 3 ? length - i : 3;
        std::memcpy(escape, name.c_str() + i, escapeLength);
        // The value stays 32, a space, when no hex digit follows the "_": "_zz" decodes to one
        // space and all three characters are consumed.
        unsigned int value = 32;
        std::sscanf(escape, "_%x", &value);
        out += (char)(value & 0xFF);
        i += escapeLength;
    }
    return out;
}

bool IsGearVRApplication()
{
    return false;
}
