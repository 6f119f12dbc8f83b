/*
 * Decides which GL functions callers may obtain for the current context. CGLGetProcAddress finds
 * the name in a fixed table, and Granted compares the entry with the context's version and
 * extensions. Those facts are read from the driver once per context by ReadContextInfo and kept in
 * the context record until CGLDestroyProcInfo frees them.
 */
#include <EGL/egl.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "Platform/CGL/CGLContextObject.h"

// Mesa's loader answers eglGetProcAddress with a dispatch stub for any name, so
// a function is handed out only when the current context's version or one of
// its extensions provides it.

namespace
{
// A version is written as major * 10 + minor, and 0 means that no core version grants the
// function. `extensions` is a space-separated list in which one match is enough.
struct ProcEntry
{
    const char* name;
    int desktopVersion;
    int esVersion;
    const char* extensions;
};

const ProcEntry kProcs[] = {
#define GL_PROC(name, desktop, es, extensions) {#name, desktop, es, extensions},
#include "Platform/CGL/GLProcTable.inc"
#undef GL_PROC
};

typedef unsigned char GLubyteT;
typedef const GLubyteT* (*GetStringFn)(unsigned);
typedef const GLubyteT* (*GetStringiFn)(unsigned, unsigned);
typedef void (*GetIntegervFn)(unsigned, int*);

const unsigned kGL_VERSION = 0x1F02, kGL_EXTENSIONS = 0x1F03, kGL_NUM_EXTENSIONS = 0x821D;

// Queries the driver, so `context` must be the one current on this thread.
void ReadContextInfo(CGLContextObj context)
{
    auto* extensions = new std::set<std::string>();
    context->extensions = extensions;
    // Set before the early returns, so a failed read is not repeated. The version then stays 0 and
    // the set empty, and Granted refuses every entry.
    context->infoRead = true;
    auto getString = (GetStringFn)eglGetProcAddress("glGetString");
    if (getString == nullptr)
        return;
    const char* version = (const char*)getString(kGL_VERSION);
    if (version == nullptr)
        return;
    int major = 0, minor = 0;
    context->es = std::strncmp(version, "OpenGL ES", 9) == 0;
    const char* numbers = version;
    // Skips the text before the number: "OpenGL ES 3.1 Mesa" is read from the 3 and gives 31, "4.5
    // (Core Profile)" gives 45.
    while (*numbers != 0 && (*numbers < '0' || *numbers > '9'))
        ++numbers;
    std::sscanf(numbers, "%d.%d", &major, &minor);
    context->version = major * 10 + minor;

    // Core profiles reject the single extension string, so from 3.0 on the names are fetched one
    // by one.
    if (major >= 3)
    {
        auto getIntegerv = (GetIntegervFn)eglGetProcAddress("glGetIntegerv");
        auto getStringi = (GetStringiFn)eglGetProcAddress("glGetStringi");
        int count = 0;
        if (getIntegerv != nullptr && getStringi != nullptr)
        {
            getIntegerv(kGL_NUM_EXTENSIONS, &count);
            for (int i = 0; i < count; ++i)
                if (const char* name = (const char*)getStringi(kGL_EXTENSIONS, (unsigned)i))
                    extensions->insert(name);
        }
    }
    else if (const char* all = (const char*)getString(kGL_EXTENSIONS))
    {
        std::string text(all);
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find(' ', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                extensions->insert(text.substr(start, end - start));
            start = end + 1;
        }
    }
}

bool Granted(const ProcEntry& entry, CGLContextObj context)
{
    const int core = context->es ? entry.esVersion : entry.desktopVersion;
    if (core != 0 && context->version >= core)
        return true;
    const auto* extensions = static_cast<const std::set<std::string>*>(context->extensions);
    const char* list = entry.extensions;
    while (*list != 0)
    {
        // Each name is compared in full, so one that is merely the beginning of a longer extension
        // name does not match.
        const char* end = std::strchr(list, ' ');
        const size_t length = end != nullptr ? (size_t)(end - list) : std::strlen(list);
        if (extensions->count(std::string(list, length)) != 0)
            return true;
        list += length;
        while (*list == ' ')
            ++list;
    }
    return false;
}
} // namespace

// For a record about to be deleted: infoRead stays set, so the set would not be read again.
void CGLDestroyProcInfo(CGLContextObj context)
{
    delete static_cast<std::set<std::string>*>(context->extensions);
    context->extensions = nullptr;
}

void* CGLGetProcAddress(const char* name)
{
    CGLContextObj context = CGLGetCurrentContext();
    if (name == nullptr || context == nullptr)
        return nullptr;
    if (!context->infoRead)
        ReadContextInfo(context);
    for (const ProcEntry& entry : kProcs)
    {
        if (std::strcmp(entry.name, name) != 0)
            continue;
        // The first entry with the name decides; later ones are not looked at.
        if (!Granted(entry, context))
            return nullptr;
        return (void*)eglGetProcAddress(name);
    }
    return nullptr;
}
