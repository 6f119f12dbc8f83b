#pragma once

// A recording GL behind the GL core device's resolver: every call is recorded
// by name (with its arguments for the calls that tests look at), and the
// answers of glGetString, glGetStringi, glGetIntegerv and a few object queries
// are scripted.

#include <map>
#include <set>
#include <string>
#include <vector>

class RecordingGL
{
public:
    /// Installs itself as the resolver; the destructor restores the platform one.
    RecordingGL();
    ~RecordingGL();

    std::vector<std::string> calls;
    std::string vendor = "Fake Vendor";
    std::string renderer = "Fake Renderer";
    std::string version = "4.5 (Core Profile) Fake";
    std::vector<std::string> extensions;
    /// glGetIntegerv answers; missing names answer 0.
    std::map<unsigned, int> integers;
    /// Names with a vendor suffix the fake provides (others resolve to null).
    std::set<std::string> provided;
    /// Unsuffixed names the fake lacks.
    std::set<std::string> missing;
    int textureImmutable = 0;
    int compileStatus = 1, linkStatus = 1;
    std::string infoLog, shaderSource;
    unsigned framebufferStatus = 0x8CD5; // GL_FRAMEBUFFER_COMPLETE
    int pageSizeX = 16, pageSizeY = 16;
    std::vector<unsigned> errors;
    std::vector<std::pair<unsigned, unsigned>> debugControls; // (type, severity) disabled
    unsigned nextName = 100;
    unsigned syncsMade = 0; ///< glFenceSync calls so far (each sync is named by its count)
    std::vector<std::string> shaderSources; ///< texts given to glShaderSource
    std::vector<unsigned char> mapped; ///< what glMapBufferRange hands out
    /// Pixel pointers given to glTexImage2D and glTexSubImage2D, in call order.
    std::vector<const void*> pixels;
    int sparseLevels = 0; ///< GL_NUM_SPARSE_LEVELS_ARB answer
    int geometryInputType = 0x0004; ///< GL_GEOMETRY_INPUT_TYPE answer (GL_TRIANGLES)
    /// The last byte offset given per vertex attribute.
    std::map<unsigned, unsigned long> attribOffsets;
    /// Object labels by (GL object kind, name), set by glObjectLabel and read by glGetObjectLabel.
    std::map<std::pair<unsigned, unsigned>, std::string> labels;

    /// Calls whose text starts with the prefix.
    int Count(const std::string& prefix) const;
    /// The recorded calls since the last Reset, joined by blanks.
    std::string Joined() const;
    void Reset() { calls.clear(); }
    /// Sets the caps' version integers from a "M.m" pair.
    void SetVersion(int major, int minor, const std::string& text);

    static RecordingGL* current;
    /// The resolver the fake installs.
    static void* Resolve(const char* name);
    /// The generic stub a name resolves to (to compare with loaded members), typed as the
    /// device entry the name is loaded into; null for a name the device never loads.
    static void* StubFor(const char* name);
};
