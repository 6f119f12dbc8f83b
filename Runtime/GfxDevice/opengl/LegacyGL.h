#pragma once

// Thin wrappers over the GL calls of the legacy device that other areas make
// (the context bookkeeping and the shell's scaled back buffer): each one calls
// the GL function of the same name. The entry points come from the current
// context; tests install scripted ones.

#include <cstdint>

namespace legacyGL
{
struct Entries
{
    void (*getIntegerv)(unsigned name, int* values);
    void (*bindFramebufferEXT)(unsigned target, unsigned framebuffer);
    void (*deleteSync)(void* sync);
    void (*genFencesAPPLE)(int count, unsigned* fences);
    void (*deleteFencesAPPLE)(int count, const unsigned* fences);
    void (*setFenceAPPLE)(unsigned fence);
    void (*finishFenceAPPLE)(unsigned fence);
};

/// Installs entries (tests); null returns to the current context's.
void SetEntries(const Entries* entries);

void GetIntegerv(unsigned name, int* values);
void BindFramebufferEXT(unsigned target, unsigned framebuffer);
void DeleteSync(void* sync);
void GenFencesAPPLE(int count, unsigned* fences);
void DeleteFencesAPPLE(int count, const unsigned* fences);
void SetFenceAPPLE(unsigned fence);
void FinishFenceAPPLE(unsigned fence);
} // namespace legacyGL
