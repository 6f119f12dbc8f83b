/*
 * Forwards a handful of legacy GL calls through entry points looked up at the moment of the call.
 * A wrapper asks the shared lookup for its function, which comes from the installed table if there
 * is one and otherwise from the context by name, and calls it only if the result is non-null. A
 * missing function therefore turns the call into a no-op, and output arguments keep the values the
 * caller gave them.
 */
#include "Runtime/GfxDevice/opengl/LegacyGL.h"

#include "Runtime/GfxDevice/gles/ApiGLES.h"

namespace
{
const legacyGL::Entries* s_InstalledLegacyEntriesGL = nullptr;

// Resolved on every call while no entries are installed: the legacy calls are
// few per frame, and the current context (with its extensions) may change.
template <typename Function>
Function LegacyEntryGL(Function legacyGL::Entries::*member, const char* name)
{
    // An installed table replaces the context completely: a null member is returned as null, with
    // no fallback to the lookup by name.
    if (s_InstalledLegacyEntriesGL != nullptr)
        return s_InstalledLegacyEntriesGL->*member;
    return reinterpret_cast<Function>(gles::GetProcAddress(name));
}
} // namespace

namespace legacyGL
{
void SetEntries(const Entries* entries)
{
    // Only the pointer is kept, so the table must outlive its installation.
    s_InstalledLegacyEntriesGL = entries;
}

void GetIntegerv(unsigned name, int* values)
{
    if (auto function = LegacyEntryGL(&Entries::getIntegerv, "glGetIntegerv"))
        function(name, values);
}

void BindFramebufferEXT(unsigned target, unsigned framebuffer)
{
    if (auto function = LegacyEntryGL(&Entries::bindFramebufferEXT, "glBindFramebufferEXT"))
        function(target, framebuffer);
}

void DeleteSync(void* sync)
{
    if (auto function = LegacyEntryGL(&Entries::deleteSync, "glDeleteSync"))
        function(sync);
}

void GenFencesAPPLE(int count, unsigned* fences)
{
    if (auto function = LegacyEntryGL(&Entries::genFencesAPPLE, "glGenFencesAPPLE"))
        function(count, fences);
}

void DeleteFencesAPPLE(int count, const unsigned* fences)
{
    if (auto function = LegacyEntryGL(&Entries::deleteFencesAPPLE, "glDeleteFencesAPPLE"))
        function(count, fences);
}

void SetFenceAPPLE(unsigned fence)
{
    if (auto function = LegacyEntryGL(&Entries::setFenceAPPLE, "glSetFenceAPPLE"))
        function(fence);
}

void FinishFenceAPPLE(unsigned fence)
{
    if (auto function = LegacyEntryGL(&Entries::finishFenceAPPLE, "glFinishFenceAPPLE"))
        function(fence);
}
} // namespace legacyGL
