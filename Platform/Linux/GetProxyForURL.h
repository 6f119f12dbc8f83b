#pragma once

#include <string>

/// The proxy to use for url: proxy becomes "host:port", auth "user:" or
/// "user:password" when the proxy names them. Both start empty; true exactly
/// when a proxy was found. The proxy comes from the environment:
/// "https_proxy" for https URLs, "http_proxy" for http URLs, then "all_proxy"
/// (each lower case first, then upper case), in the form
/// [scheme://][user[:password]@]host:port; a host that "no_proxy" names is
/// reached directly.
bool GetProxyForURL(const std::string& url, std::string& proxy, std::string& auth);
