/*
 * Stores HTTP headers in a map whose ordering ignores ASCII case, and holds the syntax rules that
 * decide which names and values are accepted. Set runs a header through those rules and the list
 * of refused names before SetUnvalidated does the actual storing. SetAllHeaders cuts raw text into
 * lines and goes straight to SetUnvalidated, so the rules do not apply to parsed text.
 * GetAllHeaders writes the map back out in the same line form.
 */
#include "Runtime/WebRequest/HeaderHelper.h"

#include <cstring>

namespace
{
// Folds ASCII letters only, so the result does not vary with the C locale: 'K' (75) becomes 'k'
// (107), and bytes from 128 up stay as they are.
inline unsigned char FoldAZ(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? (unsigned char)(c + ('a' - 'A')) : c;
}

bool EqualsFolded(const std::string& a, const char* b)
{
    size_t n = strlen(b);
    // Checking lengths first keeps the loop inside both strings and stops a name with an embedded
    // NUL from matching on its leading part.
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        if (FoldAZ((unsigned char)a[i]) != FoldAZ((unsigned char)b[i]))
            return false;
    }
    return true;
}

inline bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

inline bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}
}

// Names that differ only in ASCII case are equivalent keys, since neither sorts before the other.
// If one name is a prefix of the other, the shorter comes first. Any change must keep this a
// strict weak ordering, which std::map relies on.
bool HeaderNameLess::operator()(const std::string& a, const std::string& b) const
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        unsigned char ca = FoldAZ((unsigned char)a[i]);
        unsigned char cb = FoldAZ((unsigned char)b[i]);
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

// The pointer refers to the stored value itself: it survives inserts of other names, shows later
// changes to this one, and dangles after Clear.
const std::string* HeaderHelper::Get(const std::string& name) const
{
    Map::const_iterator it = m_Headers.find(name);
    return it == m_Headers.end() ? nullptr : &it->second;
}

WebError HeaderHelper::Set(const std::string& name, const std::string& value)
{
    // The empty name needs its own test because IsHeaderNameValid finds nothing to reject in it.
    // An empty value is valid and is stored as such.
    if (name.empty() || !HttpHelper::IsHeaderNameValid(name))
        return kWebErrorHeaderNameContainsInvalidCharacters;
    if (!HttpHelper::IsHeaderValueValid(value, false))
        return kWebErrorHeaderValueContainsInvalidCharacters;
    for (const char* refused : HttpHelper::kInvalidHeaderNames)
    {
        if (EqualsFolded(name, refused))
            return kWebErrorCannotOverrideSystemHeaders;
    }
    return SetUnvalidated(name, value);
}

WebError HeaderHelper::SetUnvalidated(const std::string& name, const std::string& value)
{
    Map::iterator it = m_Headers.find(name);
    if (it != m_Headers.end())
        it->second = value;
    else
        m_Headers.emplace(name, value);
    return kWebErrorOK;
}

WebError HeaderHelper::SetAllHeaders(const char* text)
{
    return SetAllHeaders(text, text ? strlen(text) : 0);
}

WebError HeaderHelper::SetAllHeaders(const char* text, size_t length)
{
    if (length == 0 || text == nullptr)
        return kWebErrorOK;
    bool allWhite = true;
    for (size_t i = 0; i < length && allWhite; ++i)
        allWhite = IsWhiteSpace(text[i]);
    if (allWhite)
        return kWebErrorOK;

    size_t pos = 0;
    while (pos < length)
    {
        // Find the colon on the current line; a line without one is skipped.
        size_t colon = pos;
        while (colon < length && text[colon] != ':' && !IsLineBreak(text[colon]))
            ++colon;
        if (colon < length && IsLineBreak(text[colon]))
        {
            pos = colon;
            while (pos < length && IsLineBreak(text[pos]))
                ++pos;
            continue;
        }
        size_t nameStart = pos;
        while (nameStart < colon && IsLineBreak(text[nameStart]))
            ++nameStart;
        if (colon >= length)
            break; // the name runs to the end of the text: no value
        size_t lineEnd = colon + 1;
        while (lineEnd < length && !IsLineBreak(text[lineEnd]))
            ++lineEnd;
        size_t valueStart = colon + 1;
        // The bound at lineEnd matters because IsWhiteSpace also matches CR and LF; without it an
        // empty value would swallow the start of the next line. Trailing blanks stay in the value.
        while (valueStart < lineEnd && IsWhiteSpace(text[valueStart]))
            ++valueStart;
        SetUnvalidated(std::string(text + nameStart, colon - nameStart),
                       std::string(text + valueStart, lineEnd - valueStart));
        pos = lineEnd;
        while (pos < length && IsLineBreak(text[pos]))
            ++pos;
    }
    return kWebErrorOK;
}

std::string HeaderHelper::GetAllHeaders() const
{
    std::string result;
    for (const auto& entry : m_Headers)
    {
        result += entry.first;
        result += ": ";
        result += entry.second;
        result += "\r\n";
    }
    return result;
}

const char HttpHelper::kSeparatorChars[] = "()<>@,;:\\\"/[]?={}";

// The bound must equal the number of names: a larger one would leave null entries, which Set would
// hand to EqualsFolded and so to strlen.
const char* const HttpHelper::kInvalidHeaderNames[20] = {
    "Accept-Charset", "Accept-Encoding", "Access-Control-Request-Headers", "Access-Control-Request-Method",
    "Connection", "Content-Length", "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin", "Referer", "TE",
    "Trailer", "Transfer-Encoding", "Upgrade", "User-Agent", "Via", "X-Orvel-Version",
};

const char* const HttpHelper::kResponseHeadersWithComments[1] = { "User-Agent" };

bool HttpHelper::IsHeaderNameValid(const std::string& name)
{
    for (unsigned char c : name)
    {
        if (c < 33 || c > 126)
            return false;
        // A zero byte would match the terminator in strchr, but the range test above has already
        // rejected it.
        if (strchr(kSeparatorChars, c) != nullptr)
            return false;
    }
    return true;
}

bool HttpHelper::IsHeaderValueValid(const std::string& value, bool commentsAllowed)
{
    bool quoted = false;
    int depth = 0;
    const size_t n = value.size();
    for (size_t i = 0; i < n; ++i)
    {
        unsigned char c = (unsigned char)value[i];
        if (c == '\\')
        {
            if (!quoted)
                return false;
            ++i; // the escaped byte is taken as it is
            continue;
        }
        if (c == '"')
        {
            quoted = !quoted;
            continue;
        }
        if (c == '\r')
        {
            // A CR passes here only as part of a folded line, CR LF followed by a space or tab. In
            // "a\r\n b" the index jumps from 1 to 3, and the loop then goes on at 'b'.
            if (i + 2 < n && value[i + 1] == '\n' && (value[i + 2] == ' ' || value[i + 2] == '\t'))
            {
                i += 2;
                continue;
            }
            return false;
        }
        if (!quoted && (c == '(' || c == ')'))
        {
            if (!commentsAllowed)
                return false;
            // Comments may nest: "(a(b))" takes depth through 1, 2, 1 and 0. A ')' at depth 0 has
            // no opener and fails.
            if (c == '(')
                ++depth;
            else if (depth-- == 0)
                return false;
            continue;
        }
        if (c < 32 || c >= 127)
            return false;
    }
    return !quoted && depth == 0;
}

bool HttpHelper::IsCommentAllowedInHeader(const std::string& name)
{
    // Only entry 0 is compared, so a name added to the array would need a loop here.
    return EqualsFolded(name, kResponseHeadersWithComments[0]);
}

bool HttpHelper::IsRedirectCode(long long code)
{
    return code >= kFirstRedirectCode && code <= kLastRedirectCode && code != 304 && code != 306;
}
