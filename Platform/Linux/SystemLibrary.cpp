#include "Platform/Linux/SystemLibrary.h"

#include <dlfcn.h>

SystemLibrary::SystemLibrary(const char* soname) : m_Soname(soname), m_Handle(nullptr)
{
    // RTLD_NOW: a library that lacks a function fails here, not in the middle of a call; RTLD_LOCAL: its
    // symbols never stand in for another library's.
    m_Handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (m_Handle == nullptr)
    {
        const char* reason = dlerror();
        m_Error = m_Soname + " could not be loaded (" + (reason != nullptr ? reason : "no reason given") + ")";
    }
}

void* SystemLibrary::Find(const char* name)
{
    if (m_Handle == nullptr)
        return nullptr;
    dlerror();
    void* symbol = dlsym(m_Handle, name);
    if (symbol == nullptr && m_Error.empty())
        m_Error = m_Soname + " has no function " + name;
    return symbol;
}
