#pragma once

#include <string>

/// A shared library of the system opened by its fixed soname with RTLD_NOW | RTLD_LOCAL, for a feature that
/// loads its library when first used instead of the player mapping it at start (a game that never makes a web
/// request, plays a movie or hosts a WebSocket never pays for libcurl, libtheora or libwebsockets). The soname is
/// always a constant of the caller's code. The library is never closed: the functions taken from it stay valid
/// for the rest of the process. Not thread-safe by itself: each caller opens its library once, behind a
/// function-local static.
class SystemLibrary
{
public:
    explicit SystemLibrary(const char* soname);

    /// True when the library was opened and every Resolve so far found its symbol.
    bool IsLoaded() const { return m_Handle != nullptr && m_Error.empty(); }

    /// Sets function to the library's symbol of that name; false, with function null and the error set, when the
    /// library was not opened or has no such symbol.
    template <typename Function>
    bool Resolve(const char* name, Function& function)
    {
        function = reinterpret_cast<Function>(Find(name));
        return function != nullptr;
    }

    /// Why the library or a symbol could not be loaded, naming the library (and the symbol); empty while loaded.
    const std::string& GetError() const { return m_Error; }

private:
    void* Find(const char* name);

    std::string m_Soname;
    void* m_Handle;
    std::string m_Error;
};
