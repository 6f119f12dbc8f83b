// Fuzz entry of the proxy look-up: the input is "<proxy variable>\n<no_proxy>\n<url>";
// the proxy variable is offered under each of the names the look-up reads.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/Linux/GetProxyForURL.h"

namespace
{
std::string NextLine(const std::string& text, size_t& start)
{
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
        end = text.size();
    std::string line = text.substr(start, end - start);
    start = end < text.size() ? end + 1 : end;
    return line;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0')); // environment values end at a zero byte
    size_t start = 0;
    const std::string proxyValue = NextLine(text, start);
    const std::string noProxy = NextLine(text, start);
    const std::string url = text.substr(start);

    const char* const names[] = {"http_proxy", "https_proxy", "ALL_PROXY"};
    for (const char* name : names)
    {
        unsetenv("http_proxy");
        unsetenv("https_proxy");
        unsetenv("ALL_PROXY");
        setenv(name, proxyValue.c_str(), 1);
        setenv("no_proxy", noProxy.c_str(), 1);
        std::string proxy;
        std::string auth;
        const bool found = GetProxyForURL(url, proxy, auth);
        if (found == proxy.empty() || (!found && !auth.empty()))
            std::abort();
    }
    return 0;
}
