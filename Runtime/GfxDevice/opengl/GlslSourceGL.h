#pragma once

// The texts a legacy GLSL program compiles: the stored source with the
// precision and stage defines inserted after its "#version " line.

#include <cstddef>
#include <string>

struct GlslStageSourcesGL
{
    std::string vertex;
    std::string fragment;
};

/// The defines go just after the line holding the first "#version " (after
/// its "\n"; at the end when that line has none), else at the start: first
/// the empty precision qualifiers, then "#define VERTEX" or "#define FRAGMENT".
GlslStageSourcesGL PrepareGlslStageSourcesGL(const char* code, size_t size);
