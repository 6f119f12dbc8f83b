/*
 * Picks a proxy for a URL from environment variables and splits it into an address and
 * credentials. The URL's scheme chooses the variable, then the URL's host is checked against the
 * direct list, and only then is the proxy entry parsed. Parsing runs from the outside in: scheme,
 * path, credentials, port. A malformed address yields no proxy, while unusable credentials are
 * dropped and the proxy is kept.
 */
#include "Platform/Linux/GetProxyForURL.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

namespace
{
/// The longest host, user name or password taken, in ASCII characters.
const size_t kMaxFieldLength = 255;

// The bytes are read as unsigned char because plain char may be signed, and then no byte would
// compare as 0x80 or more.
bool IsAscii(const std::string& text)
{
    for (unsigned char c : text)
    {
        if (c >= 0x80)
            return false;
    }
    return true;
}

// Empty text does not fit either, which is how a missing user name or host is turned away.
bool FitsField(const std::string& text)
{
    return !text.empty() && text.size() <= kMaxFieldLength && IsAscii(text);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

/// The value of the lower-case variable, else of the upper-case one; empty when neither is set.
std::string Environment(const char* lowerName, const char* upperName)
{
    // A lower-case variable that is set but empty counts as unset, so the upper-case one still
    // gets its turn.
    const char* value = getenv(lowerName);
    if (value == nullptr || *value == '\0')
        value = getenv(upperName);
    return value != nullptr ? value : "";
}

/// Cuts "scheme://" off the front; returns the scheme in lower case (empty when none).
std::string CutScheme(std::string& text)
{
    const size_t separator = text.find("://");
    if (separator == std::string::npos)
        return std::string();
    const std::string scheme = Lower(text.substr(0, separator));
    text.erase(0, separator + 3);
    return scheme;
}

/// The host of a URL without scheme: up to the path, without user and port.
std::string UrlHost(std::string rest)
{
    // The path is cut before the '@' is looked for, so an '@' inside a path or query cannot be
    // mistaken for the end of the credentials.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const size_t at = rest.rfind('@');
    if (at != std::string::npos)
        rest.erase(0, at + 1);
    // A bracketed IPv6 address holds colons of its own, so it ends at ']' and not at the first
    // ':'. For "[::1]:8080" the ']' is at 4, and the three characters from 1 on give "::1".
    if (!rest.empty() && rest[0] == '[')
        return Lower(rest.substr(1, rest.find(']') - 1));
    return Lower(rest.substr(0, rest.find(':')));
}

/// Whether "no_proxy" sends host directly: "*", the host itself or a domain it lies in.
bool IsDirect(const std::string& host)
{
    const std::string list = Environment("no_proxy", "NO_PROXY");
    size_t start = 0;
    // The bound is inclusive and the last entry sets start to size + 1, so an empty list makes one
    // harmless pass and the loop still ends.
    while (start <= list.size())
    {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = list.substr(start, end - start);
        const size_t first = entry.find_first_not_of(" \t");
        const size_t last = entry.find_last_not_of(" \t");
        entry = first == std::string::npos ? std::string() : Lower(entry.substr(first, last - first + 1));
        if (entry == "*")
            return true;
        // ".example.com" and "example.com" mean the same here: both match the domain itself and
        // the hosts below it.
        if (!entry.empty() && entry[0] == '.')
            entry.erase(0, 1);
        // The character before the matching tail must be a dot. With entry "example.com" (11
        // characters), "api.example.com" has '.' at index 3 and matches, while "badexample.com"
        // has 'd' at index 2 and does not.
        if (!entry.empty() &&
            (host == entry || (host.size() > entry.size() && host.compare(host.size() - entry.size(), entry.size(), entry) == 0 &&
                               host[host.size() - entry.size() - 1] == '.')))
            return true;
        start = end + 1;
    }
    return false;
}

/// A port of decimal digits that fits a 32-bit integer.
bool ParsePort(const std::string& text, int& port)
{
    // Ten digits are enough for INT_MAX (2147483647) and can never overflow the long long sum, so
    // the range check can wait until after the loop.
    if (text.empty() || text.size() > 10)
        return false;
    long long value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > INT_MAX)
        return false;
    port = (int)value;
    return true;
}
}

bool GetProxyForURL(const std::string& url, std::string& proxy, std::string& auth)
{
    proxy.clear();
    auth.clear();
    if (!IsAscii(url))
        return false;

    std::string rest = url;
    const std::string scheme = CutScheme(rest);
    std::string entry;
    if (scheme == "https")
        entry = Environment("https_proxy", "HTTPS_PROXY");
    else if (scheme == "http")
        entry = Environment("http_proxy", "HTTP_PROXY");
    if (entry.empty())
        entry = Environment("all_proxy", "ALL_PROXY");
    // UrlHost needs the text without its scheme, which CutScheme has already taken off rest.
    if (entry.empty() || IsDirect(UrlHost(rest)))
        return false;

    CutScheme(entry);
    entry = entry.substr(0, entry.find('/'));
    std::string user;
    std::string password;
    bool hasPassword = false;
    // The last '@' separates the credentials from the host, so a password may contain '@'.
    const size_t at = entry.rfind('@');
    if (at != std::string::npos)
    {
        const std::string credentials = entry.substr(0, at);
        entry.erase(0, at + 1);
        // The first colon ends the user name, so "u:a:b" gives user "u" and password "a:b".
        // Without a colon the whole text is the user name.
        const size_t colon = credentials.find(':');
        user = credentials.substr(0, colon);
        if (colon != std::string::npos)
        {
            password = credentials.substr(colon + 1);
            hasPassword = true;
        }
    }

    // A port is required; there is no default for an entry that names just a host.
    const size_t colon = entry.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = entry.substr(0, colon);
    int port = 0;
    if (!ParsePort(entry.substr(colon + 1), port) || !FitsField(host))
        return false;

    // The port is printed from its number, so "08080" comes out as "8080".
    proxy = host + ":" + std::to_string(port);
    if (FitsField(user))
    {
        // The colon is kept even without a password. A password that is empty, too long or not
        // ASCII leaves "user:" standing.
        auth = user + ":";
        if (hasPassword && FitsField(password))
            auth = user + ":" + password;
    }
    return !proxy.empty();
}
