/*
 * Provides the function pointers behind a fake GL: calls are recorded as text in the live
 * RecordingGL, and queries are answered from its fields. Resolve is the way in. It applies the
 * scripted lists of missing and provided names, then returns a hand-written fake from kTyped if
 * the name has one, or else a generic stub from StubFor. The fakes reach their recorder through
 * RecordingGL::current without a null check, so they may be called only while a recorder exists;
 * the generic stubs do check.
 */
#include "Runtime/GfxDevice/Tests/RecordingGL.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Runtime/GfxDevice/gles/ApiGLES.h"

// Set by the constructor and null again after the destructor, so only one recorder should be alive
// at a time.
RecordingGL* RecordingGL::current = nullptr;

namespace
{
// Generic stubs, recording only the name they were resolved under. Each GL
// entry point of the device gets stubs of its own pointer type (a call through
// another function type is undefined), a few per entry, since one entry may be
// resolved under its core name and under vendor names.
enum StubEntry
{
// The entry list is included twice, here to number the entries and below to fill kStubEntries, so
// an enum value is also the index of its table row.
#define GLES_ENTRY(member, type, core) kStubEntry_##member,
#include "Runtime/GfxDevice/gles/ApiGLESEntries.inc"
#undef GLES_ENTRY
    kStubEntryCount
};
// Limits how many different names one entry can be resolved under; StubFor returns null for a
// ninth.
const int kNamesPerEntry = 8;
// An empty string marks a free slot. StubFor fills the slots, and they outlive the recorder, so a
// name keeps its stub from one recorder to the next.
std::string s_StubNames[kStubEntryCount][kNamesPerEntry];

// Left undefined on purpose of the specialization below: an entry type that is not a plain
// function pointer fails to compile.
template <typename Function, int Entry, int Name>
struct TypedStub;

// Entry and Name take no part in the signature. They give each slot a function of its own, which
// is how a call finds the name it was resolved under.
template <typename Result, typename... Args, int Entry, int Name>
struct TypedStub<Result (*)(Args...), Entry, Name>
{
    static Result APIENTRY Call(Args...)
    {
        // A stub may still be called after its recorder is gone; it then records nothing and just
        // returns.
        if (RecordingGL::current != nullptr && !s_StubNames[Entry][Name].empty())
            RecordingGL::current->calls.push_back(s_StubNames[Entry][Name]);
        // Gives zero or null, and is also valid when Result is void. Output pointers among the
        // arguments are left unwritten, so a query that must answer needs a hand-written fake.
        return Result();
    }
};

typedef std::array<void*, kNamesPerEntry> EntryStubs;

// The sequence 0 to 7 expands into eight stub addresses, one per name slot, with the slot number
// as array index.
template <typename Function, int Entry, int... Name>
EntryStubs MakeEntryStubs(std::integer_sequence<int, Name...>)
{
    return EntryStubs{{reinterpret_cast<void*>(&TypedStub<Function, Entry, Name>::Call)...}};
}

struct StubEntryInfo
{
    const char* member;
    EntryStubs stubs;
};
// Rows follow the order of StubEntry because both come from the same list; StubFor relies on that.
const StubEntryInfo kStubEntries[] = {
#define GLES_ENTRY(member, type, core) \
    {#member, MakeEntryStubs<type, kStubEntry_##member>(std::make_integer_sequence<int, kNamesPerEntry>())},
#include "Runtime/GfxDevice/gles/ApiGLESEntries.inc"
#undef GLES_ENTRY
};

// Declared separately to carry the format attribute, which lets the compiler check the arguments
// against the format string.
void Rec(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Rec(const char* format, ...)
{
    // Longer text is cut to 511 characters plus the terminator.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    RecordingGL::current->calls.emplace_back(buffer);
}

// Needs a live recorder: current is dereferenced unchecked.
RecordingGL& G() { return *RecordingGL::current; }

const GLubyte* APIENTRY FakeGetString(GLenum name)
{
    Rec("glGetString(%u)", name);
    // Static so that the returned pointer outlives the call. The next GL_EXTENSIONS query rewrites
    // it; the other answers point straight into the recorder's strings.
    static std::string all;
    switch (name)
    {
        case GL_VENDOR: return (const GLubyte*)G().vendor.c_str();
        case GL_RENDERER: return (const GLubyte*)G().renderer.c_str();
        case GL_VERSION: return (const GLubyte*)G().version.c_str();
        case GL_EXTENSIONS:
            // Builds the list joined by blanks: "GL_A" and "GL_B" give "GL_A GL_B", with no blank
            // at either end.
            all.clear();
            for (size_t i = 0; i < G().extensions.size(); ++i)
                all += (i ? " " : "") + G().extensions[i];
            return (const GLubyte*)all.c_str();
        default: return nullptr;
    }
}
// Serves the list whatever string name is asked for, and gives null past its end. Not recorded.
const GLubyte* APIENTRY FakeGetStringi(GLenum, GLuint index)
{
    return index < G().extensions.size() ? (const GLubyte*)G().extensions[index].c_str() : nullptr;
}
void APIENTRY FakeGetIntegerv(GLenum name, GLint* value)
{
    // Taken from the list itself, so the count agrees with FakeGetStringi; an entry for this name
    // in integers is ignored.
    if (name == GL_NUM_EXTENSIONS)
    {
        *value = (GLint)G().extensions.size();
        return;
    }
    auto it = G().integers.find(name);
    *value = it != G().integers.end() ? it->second : 0;
}
void APIENTRY FakeBindTexture(GLenum t, GLuint n) { Rec("glBindTexture(%u,%u)", t, n); }
// Records the unit index and not the enum: GL_TEXTURE0 + 3 appears as glActiveTexture(3).
void APIENTRY FakeActiveTexture(GLenum u) { Rec("glActiveTexture(%u)", u - GL_TEXTURE0); }
void APIENTRY FakeUseProgram(GLuint p) { Rec("glUseProgram(%u)", p); }
void APIENTRY FakeBindBuffer(GLenum t, GLuint b) { Rec("glBindBuffer(%u,%u)", t, b); }
void APIENTRY FakeBindFramebuffer(GLenum t, GLuint f) { Rec("glBindFramebuffer(%u,%u)", t, f); }
void APIENTRY FakeEnable(GLenum c) { Rec("glEnable(%u)", c); }
void APIENTRY FakeDisable(GLenum c) { Rec("glDisable(%u)", c); }
void APIENTRY FakeCullFace(GLenum m) { Rec("glCullFace(%u)", m); }
void APIENTRY FakeClearStencil(GLint s) { Rec("glClearStencil(%d)", s); }
// The color is left out of the text, as is the depth in the two calls below, so tests can see only
// that the value was set.
void APIENTRY FakeClearColor(GLfloat, GLfloat, GLfloat, GLfloat) { Rec("glClearColor"); }
void APIENTRY FakeClearDepthf(GLfloat) { Rec("glClearDepthf"); }
void APIENTRY FakeClearDepth(GLdouble) { Rec("glClearDepth"); }
void APIENTRY FakeClear(GLbitfield m) { Rec("glClear(%u)", m); }
void APIENTRY FakeStencilFuncSeparate(GLenum f, GLenum fn, GLint r, GLuint m) { Rec("glStencilFuncSeparate(%u,%u,%d,%u)", f, fn, r, m); }
void APIENTRY FakeStencilOpSeparate(GLenum f, GLenum a, GLenum b, GLenum c) { Rec("glStencilOpSeparate(%u,%u,%u,%u)", f, a, b, c); }
void APIENTRY FakeStencilMask(GLuint m) { Rec("glStencilMask(%u)", m); }
void APIENTRY FakeGetTexParameteriv(GLenum, GLenum name, GLint* v)
{
    *v = name == GL_TEXTURE_IMMUTABLE_FORMAT ? G().textureImmutable : name == GL_NUM_SPARSE_LEVELS_ARB ? G().sparseLevels : 0;
}
void APIENTRY FakeTexStorage2D(GLenum, GLsizei levels, GLenum f, GLsizei w, GLsizei h) { Rec("glTexStorage2D(%d,%u,%d,%d)", levels, f, w, h); }
void APIENTRY FakeTexImage2D(GLenum t, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void* p)
{
    Rec("glTexImage2D(%u)", t);
    // Only the address is kept, null included. The pixels are not copied, so the list serves for
    // comparing pointers, not for reading data later.
    G().pixels.push_back(p);
}
void APIENTRY FakeTexSubImage2D(GLenum t, GLint level, GLint, GLint, GLsizei w, GLsizei h, GLenum, GLenum, const void* p)
{
    Rec("glTexSubImage2D(%u,%d,%d,%d)", t, level, w, h);
    G().pixels.push_back(p);
}
// Unlike the two uploads above, this adds nothing to pixels.
void APIENTRY FakeCompressedTexImage2D(GLenum t, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*) { Rec("glCompressedTexImage2D(%u)", t); }
void APIENTRY FakeTexParameteri(GLenum, GLenum p, GLint v) { Rec("glTexParameteri(%u,%d)", p, v); }
// Textures, framebuffers, renderbuffers, buffers, samplers, vertex arrays, shaders and programs
// all draw from the one nextName counter, so no two of them share a name. With the default start
// of 100, the first object made is 100 and the second 101, whatever their kinds.
void APIENTRY FakeGenTextures(GLsizei, GLuint* n) { *n = G().nextName++; Rec("glGenTextures"); }
void APIENTRY FakeGenFramebuffers(GLsizei, GLuint* n) { *n = G().nextName++; Rec("glGenFramebuffers"); }
void APIENTRY FakeDeleteProgram(GLuint p) { Rec("glDeleteProgram(%u)", p); }
void APIENTRY FakeDeleteShader(GLuint p) { Rec("glDeleteShader(%u)", p); }
void APIENTRY FakeGetShaderiv(GLuint, GLenum name, GLint* v)
{
    switch (name)
    {
        case GL_COMPILE_STATUS: *v = G().compileStatus; break;
        case GL_INFO_LOG_LENGTH: *v = (GLint)G().infoLog.size(); break;
        // Counts the terminator, as GL does: "abc" answers 4, and no source answers 0.
        case GL_SHADER_SOURCE_LENGTH: *v = G().shaderSource.empty() ? 0 : (GLint)G().shaderSource.size() + 1; break;
        // The answer is the same for every shader, whatever type it was created with.
        case GL_SHADER_TYPE: *v = GL_FRAGMENT_SHADER; break;
        default: *v = 0;
    }
}
// The log length includes the terminator, so "bad" answers 4 and an empty log 0. Names not handled
// here answer 0.
void APIENTRY FakeGetProgramiv(GLuint, GLenum name, GLint* v)
{
    *v = name == GL_LINK_STATUS ? G().linkStatus
       : name == GL_INFO_LOG_LENGTH ? (GLint)G().infoLog.size() + (G().infoLog.empty() ? 0 : 1)
       : name == GL_GEOMETRY_INPUT_TYPE ? G().geometryInputType : 0;
}
// snprintf cuts the log to fit and terminates it: a size of 4 holds "bad" whole. The length output
// is not written.
void APIENTRY FakeGetProgramInfoLog(GLuint, GLsizei size, GLsizei*, GLchar* log) { std::snprintf(log, (size_t)size, "%s", G().infoLog.c_str()); }
void APIENTRY FakeGetShaderSource(GLuint, GLsizei size, GLsizei*, GLchar* text) { std::snprintf(text, (size_t)size, "%s", G().shaderSource.c_str()); }
GLenum APIENTRY FakeCheckFramebufferStatus(GLenum) { Rec("glCheckFramebufferStatus"); return G().framebufferStatus; }
// Every name other than the X page size gets the Y page size.
void APIENTRY FakeGetInternalformativ(GLenum, GLenum, GLenum name, GLsizei, GLint* v) { *v = name == GL_VIRTUAL_PAGE_SIZE_X_ARB ? G().pageSizeX : G().pageSizeY; }
void APIENTRY FakeDebugMessageControl(GLenum, GLenum type, GLenum severity, GLsizei, const GLuint*, GLboolean enabled)
{
    Rec("glDebugMessageControl(%u,%u,%d)", type, severity, enabled);
    // Only disabling calls are listed in debugControls; enabling ones show up in the call text
    // alone.
    if (!enabled)
        G().debugControls.emplace_back(type, severity);
}
void APIENTRY FakeDebugMessageCallback(GLDEBUGPROC, const void*) { Rec("glDebugMessageCallback"); }
// Hands out the scripted errors one per call, oldest first, then GL_NO_ERROR. With two errors
// queued the third call reports none, so a loop that drains errors comes to an end. Not recorded.
GLenum APIENTRY FakeGetError()
{
    if (G().errors.empty())
        return GL_NO_ERROR;
    GLenum e = G().errors.front();
    G().errors.erase(G().errors.begin());
    return e;
}
void APIENTRY FakeVertexAttribPointer(GLuint i, GLint s, GLenum t, GLboolean n, GLsizei st, const void* p)
{
    Rec("glVertexAttribPointer(%u,%d,%u,%d,%d)", i, s, t, n, st);
    // With a buffer bound, GL takes this pointer as a byte offset. It is kept here because the
    // call text leaves it out.
    G().attribOffsets[i] = (unsigned long)(uintptr_t)p;
}
void APIENTRY FakeVertexAttribIPointer(GLuint i, GLint s, GLenum t, GLsizei st, const void* p)
{
    Rec("glVertexAttribIPointer(%u,%d,%u,%d)", i, s, t, st);
    G().attribOffsets[i] = (unsigned long)(uintptr_t)p;
}
void APIENTRY FakeBindAttribLocation(GLuint, GLuint location, const GLchar* name) { Rec("glBindAttribLocation(%u,%s)", location, name); }
// Shows the first float only, whatever the count; FakeUniform4iv and FakeUniform4fv likewise show
// just the first vector.
void APIENTRY FakeUniform1fv(GLint l, GLsizei, const GLfloat* v) { Rec("glUniform1fv(%d,%g)", l, v[0]); }
void APIENTRY FakeUniform4iv(GLint l, GLsizei, const GLint* v) { Rec("glUniform4iv(%d,%d,%d,%d,%d)", l, v[0], v[1], v[2], v[3]); }
void APIENTRY FakeUniformMatrix4fv(GLint l, GLsizei, GLboolean, const GLfloat*) { Rec("glUniformMatrix4fv(%d)", l); }
void APIENTRY FakeDrawArrays(GLenum m, GLint first, GLsizei count) { Rec("glDrawArrays(%u,%d,%d)", m, first, count); }
void APIENTRY FakeGenRenderbuffers(GLsizei, GLuint* n) { *n = G().nextName++; Rec("glGenRenderbuffers(%u)", *n); }
void APIENTRY FakeReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p)
{
    Rec("glReadPixels(%d,%d,%d,%d,%u,%u)", x, y, w, h, f, t);
    // The destination joins the same list as the upload pointers, in call order. Nothing is
    // written through it, so the caller's buffer keeps its contents.
    G().pixels.push_back(p);
}
void APIENTRY FakeMemoryBarrier(GLbitfield bits) { Rec("glMemoryBarrier(%u)", bits); }
GLuint APIENTRY FakeCreateShader(GLenum) { Rec("glCreateShader"); return G().nextName++; }
void APIENTRY FakeDisableVertexAttribArray(GLuint i) { Rec("glDisableVertexAttribArray(%u)", i); }

void* APIENTRY FakeMapBufferRange(GLenum, GLintptr offset, GLsizeiptr length, GLbitfield)
{
    Rec("glMapBufferRange(%ld,%ld)", (long)offset, (long)length);
    // An empty mapped plays a failed map. Otherwise the caller writes straight into the vector, so
    // a test must size it to cover offset plus length beforehand and not resize it while the
    // pointer is in use.
    return G().mapped.empty() ? nullptr : G().mapped.data() + offset;
}

void APIENTRY FakeGenBuffers(GLsizei, GLuint* n) { *n = G().nextName++; Rec("glGenBuffers(%u)", *n); }
void APIENTRY FakeDeleteBuffers(GLsizei, const GLuint* n) { Rec("glDeleteBuffers(%u)", *n); }
void APIENTRY FakeBufferData(GLenum t, GLsizeiptr size, const void*, GLenum usage) { Rec("glBufferData(%u,%ld,%u)", t, (long)size, usage); }
void APIENTRY FakeBufferSubData(GLenum t, GLintptr offset, GLsizeiptr size, const void*) { Rec("glBufferSubData(%u,%ld,%ld)", t, (long)offset, (long)size); }
void APIENTRY FakeBindImageTexture(GLuint unit, GLuint t, GLint level, GLboolean layered, GLint layer, GLenum access, GLenum format)
{
    Rec("glBindImageTexture(%u,%u,%d,%u,%d,%u,%u)", unit, t, level, (unsigned)layered, layer, access, format);
}
void APIENTRY FakeBindBufferBase(GLenum t, GLuint index, GLuint b) { Rec("glBindBufferBase(%u,%u,%u)", t, index, b); }
void APIENTRY FakeGenSamplers(GLsizei, GLuint* n) { *n = G().nextName++; Rec("glGenSamplers(%u)", *n); }
void APIENTRY FakeUniform4fv(GLint l, GLsizei, const GLfloat* v) { Rec("glUniform4fv(%d,%g,%g,%g,%g)", l, v[0], v[1], v[2], v[3]); }
void APIENTRY FakeViewport(GLint x, GLint y, GLsizei w, GLsizei h) { Rec("glViewport(%d,%d,%d,%d)", x, y, w, h); }
void APIENTRY FakeScissor(GLint x, GLint y, GLsizei w, GLsizei h) { Rec("glScissor(%d,%d,%d,%d)", x, y, w, h); }
GLuint APIENTRY FakeCreateProgram() { Rec("glCreateProgram"); return G().nextName++; }
// Keeps the first string, read up to its terminator; the count and the lengths are not used.
void APIENTRY FakeShaderSource(GLuint, GLsizei, const GLchar* const* text, const GLint*) { G().shaderSources.emplace_back(text[0]); Rec("glShaderSource"); }
void APIENTRY FakeFramebufferTexture2D(GLenum, GLenum point, GLenum target, GLuint t, GLint level) { Rec("glFramebufferTexture2D(%u,%u,%u,%d)", point, target, t, level); }
void APIENTRY FakeDeleteFramebuffers(GLsizei, const GLuint* n) { Rec("glDeleteFramebuffers(%u)", *n); }
void APIENTRY FakeGenVertexArrays(GLsizei, GLuint* n) { *n = G().nextName++; Rec("glGenVertexArrays(%u)", *n); }
void APIENTRY FakeDepthFunc(GLenum f) { Rec("glDepthFunc(%u)", f); }
void APIENTRY FakeDepthMask(GLboolean m) { Rec("glDepthMask(%d)", m); }
void APIENTRY FakeFrontFace(GLenum m) { Rec("glFrontFace(%u)", m); }
void APIENTRY FakeColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) { Rec("glColorMask(%d,%d,%d,%d)", r, g, b, a); }
void APIENTRY FakePolygonOffset(GLfloat slope, GLfloat bias) { Rec("glPolygonOffset(%g,%g)", slope, bias); }
void APIENTRY FakeBlendFuncSeparate(GLenum a, GLenum b, GLenum c, GLenum d) { Rec("glBlendFuncSeparate(%u,%u,%u,%u)", a, b, c, d); }
void APIENTRY FakeObjectLabel(GLenum kind, GLuint name, GLsizei length, const GLchar* text)
{
    Rec("glObjectLabel(%u,%u)", kind, name);
    // A negative length means the text is null-terminated; otherwise exactly that many characters
    // are taken. The label appears in labels and not in the call text.
    G().labels[{kind, name}] = length < 0 ? std::string(text) : std::string(text, (size_t)length);
}
// An object without a label reads as an empty string. The query is not recorded.
void APIENTRY FakeGetObjectLabel(GLenum kind, GLuint name, GLsizei size, GLsizei* length, GLchar* text)
{
    auto it = G().labels.find({kind, name});
    const std::string label = it != G().labels.end() ? it->second : std::string();
    // Leaves room for the terminator: "target" with a size of 4 gives "tar" and a length of 3. A
    // size of 0 writes no text and reports 0.
    const size_t n = size > 0 ? std::min(label.size(), (size_t)size - 1) : 0;
    if (size > 0)
    {
        std::memcpy(text, label.data(), n);
        text[n] = 0;
    }
    if (length != nullptr)
        *length = (GLsizei)n;
}
// Sync objects are numbered from 1 in the order the device makes them.
GLsync APIENTRY FakeFenceSync(GLenum, GLbitfield)
{
    // Counting before use makes the first handle 1, so no sync is null, which in GL would mean
    // failure. The handle is just this number in pointer form and must not be dereferenced.
    const unsigned id = ++G().syncsMade;
    Rec("glFenceSync(%u)", id);
    return reinterpret_cast<GLsync>((uintptr_t)id);
}
// Reports every sync as already signaled, so waiting code goes on at once. The text holds the sync
// and the flags but not the timeout.
GLenum APIENTRY FakeClientWaitSync(GLsync sync, GLbitfield flags, GLuint64)
{
    Rec("glClientWaitSync(%u,%u)", (unsigned)reinterpret_cast<uintptr_t>(sync), flags);
    return GL_ALREADY_SIGNALED;
}
void APIENTRY FakeDeleteSync(GLsync sync) { Rec("glDeleteSync(%u)", (unsigned)reinterpret_cast<uintptr_t>(sync)); }

// Pairs a GL name with its fake. The void* drops the type, so a fake's signature must match the
// pointer type the name is loaded into.
struct Typed
{
    const char* name;
    void* fn;
};
// Matched by exact name and ahead of the generic stubs. A fake left out of this table is never
// reached, and its name falls through to a stub that records the bare name without arguments. A
// vendor-suffixed variant of a listed name gets a stub too.
const Typed kTyped[] = {
    {"glGetString", (void*)&FakeGetString}, {"glGetStringi", (void*)&FakeGetStringi}, {"glGetIntegerv", (void*)&FakeGetIntegerv},
    {"glBindTexture", (void*)&FakeBindTexture}, {"glActiveTexture", (void*)&FakeActiveTexture}, {"glUseProgram", (void*)&FakeUseProgram},
    {"glBindBuffer", (void*)&FakeBindBuffer}, {"glBindFramebuffer", (void*)&FakeBindFramebuffer}, {"glEnable", (void*)&FakeEnable},
    {"glDisable", (void*)&FakeDisable}, {"glCullFace", (void*)&FakeCullFace}, {"glClearStencil", (void*)&FakeClearStencil},
    {"glClearColor", (void*)&FakeClearColor}, {"glClearDepthf", (void*)&FakeClearDepthf}, {"glClearDepth", (void*)&FakeClearDepth},
    {"glClear", (void*)&FakeClear}, {"glStencilFuncSeparate", (void*)&FakeStencilFuncSeparate},
    {"glStencilOpSeparate", (void*)&FakeStencilOpSeparate}, {"glStencilMask", (void*)&FakeStencilMask},
    {"glGetTexParameteriv", (void*)&FakeGetTexParameteriv}, {"glTexStorage2D", (void*)&FakeTexStorage2D},
    {"glTexImage2D", (void*)&FakeTexImage2D}, {"glTexSubImage2D", (void*)&FakeTexSubImage2D}, {"glCompressedTexImage2D", (void*)&FakeCompressedTexImage2D},
    {"glTexParameteri", (void*)&FakeTexParameteri}, {"glGenTextures", (void*)&FakeGenTextures},
    {"glGenFramebuffers", (void*)&FakeGenFramebuffers}, {"glDeleteProgram", (void*)&FakeDeleteProgram},
    {"glDeleteShader", (void*)&FakeDeleteShader}, {"glGetShaderiv", (void*)&FakeGetShaderiv}, {"glGetProgramiv", (void*)&FakeGetProgramiv},
    {"glGetProgramInfoLog", (void*)&FakeGetProgramInfoLog}, {"glGetShaderSource", (void*)&FakeGetShaderSource},
    {"glCheckFramebufferStatus", (void*)&FakeCheckFramebufferStatus}, {"glGetInternalformativ", (void*)&FakeGetInternalformativ},
    {"glDebugMessageControl", (void*)&FakeDebugMessageControl}, {"glDebugMessageCallback", (void*)&FakeDebugMessageCallback},
    {"glGetError", (void*)&FakeGetError}, {"glVertexAttribPointer", (void*)&FakeVertexAttribPointer},
    {"glVertexAttribIPointer", (void*)&FakeVertexAttribIPointer}, {"glMapBufferRange", (void*)&FakeMapBufferRange},
    {"glGenBuffers", (void*)&FakeGenBuffers}, {"glDeleteBuffers", (void*)&FakeDeleteBuffers}, {"glBufferData", (void*)&FakeBufferData},
    {"glBufferSubData", (void*)&FakeBufferSubData}, {"glBindBufferBase", (void*)&FakeBindBufferBase}, {"glBindImageTexture", (void*)&FakeBindImageTexture},
    {"glDepthFunc", (void*)&FakeDepthFunc}, {"glDepthMask", (void*)&FakeDepthMask}, {"glFrontFace", (void*)&FakeFrontFace},
    {"glColorMask", (void*)&FakeColorMask}, {"glPolygonOffset", (void*)&FakePolygonOffset},
    {"glBlendFuncSeparate", (void*)&FakeBlendFuncSeparate}, {"glGenSamplers", (void*)&FakeGenSamplers},
    {"glUniform4fv", (void*)&FakeUniform4fv}, {"glViewport", (void*)&FakeViewport}, {"glScissor", (void*)&FakeScissor},
    {"glFramebufferTexture2D", (void*)&FakeFramebufferTexture2D}, {"glDeleteFramebuffers", (void*)&FakeDeleteFramebuffers},
    {"glGenVertexArrays", (void*)&FakeGenVertexArrays}, {"glObjectLabel", (void*)&FakeObjectLabel},
    {"glGetObjectLabel", (void*)&FakeGetObjectLabel}, {"glDisableVertexAttribArray", (void*)&FakeDisableVertexAttribArray},
    {"glBindAttribLocation", (void*)&FakeBindAttribLocation}, {"glCreateShader", (void*)&FakeCreateShader}, {"glMemoryBarrier", (void*)&FakeMemoryBarrier}, {"glReadPixels", (void*)&FakeReadPixels}, {"glGenRenderbuffers", (void*)&FakeGenRenderbuffers},
    {"glUniformMatrix4fv", (void*)&FakeUniformMatrix4fv}, {"glDrawArrays", (void*)&FakeDrawArrays}, {"glUniform1fv", (void*)&FakeUniform1fv}, {"glUniform4iv", (void*)&FakeUniform4iv},
    {"glCreateProgram", (void*)&FakeCreateProgram}, {"glShaderSource", (void*)&FakeShaderSource},
    {"glFenceSync", (void*)&FakeFenceSync}, {"glClientWaitSync", (void*)&FakeClientWaitSync}, {"glDeleteSync", (void*)&FakeDeleteSync},
};

const char* const kVendorSuffixes[] = {"ARB", "EXT", "OES", "KHR", "NV", "IMG", "APPLE", "AMD", "INTEL"};

bool HasVendorSuffix(const std::string& name)
{
    for (const char* s : kVendorSuffixes)
    {
        const size_t n = std::strlen(s);
        // The strict size test keeps a name that is nothing but a suffix from matching.
        if (name.size() > n && name.compare(name.size() - n, n, s) == 0)
            return true;
    }
    return false;
}

// Drops one suffix at most, so "glFooEXT" becomes "glFoo"; a name without one comes back
// unchanged.
std::string WithoutVendorSuffix(const std::string& name)
{
    for (const char* s : kVendorSuffixes)
    {
        const size_t n = std::strlen(s);
        if (name.size() > n && name.compare(name.size() - n, n, s) == 0)
            return name.substr(0, name.size() - n);
    }
    return name;
}
} // namespace

RecordingGL::RecordingGL()
{
    // Set before the resolver is installed, since Resolve answers null to every name without a
    // recorder.
    current = this;
    gles::SetProcAddressResolver(&RecordingGL::Resolve);
}

RecordingGL::~RecordingGL()
{
    // The reverse of the constructor: the resolver is withdrawn first, then the recorder.
    gles::SetProcAddressResolver(nullptr);
    current = nullptr;
}

// Matches text, not whole names: "glClear" also counts glClearColor and glClearStencil, while
// "glClear(" counts only the clears. An empty prefix counts every call.
int RecordingGL::Count(const std::string& prefix) const
{
    int n = 0;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

std::string RecordingGL::Joined() const
{
    std::string all;
    for (const std::string& c : calls)
        all += (all.empty() ? "" : " ") + c;
    return all;
}

// The text is not parsed, so the caller must pass numbers that agree with it. Integers other than
// these two stay as they were.
void RecordingGL::SetVersion(int major, int minor, const std::string& text)
{
    integers[GL_MAJOR_VERSION] = major;
    integers[GL_MINOR_VERSION] = minor;
    version = text;
}

// Finds the entry, then a name slot in it. The same name gets the same pointer each time, and two
// names of one entry get different ones. The missing and provided lists are not consulted here;
// Resolve does that.
void* RecordingGL::StubFor(const char* name)
{
    // The entry whose member the name is loaded into: its own name, the name
    // without a vendor suffix, or the one name the device loads into another.
    std::string member(name);
    // Stripping the suffix would give glDiscardFramebuffer, which is not the member this name is
    // loaded into, so it is mapped before the search.
    if (member == "glDiscardFramebufferEXT")
        member = "glInvalidateFramebuffer";
    int entry = -1;
    // The first pass tries the name as given, so an entry whose own name ends in a suffix is
    // found; the second tries it stripped.
    for (int pass = 0; pass < 2 && entry < 0; ++pass)
    {
        for (int e = 0; e < kStubEntryCount && entry < 0; ++e)
            if (member == kStubEntries[e].member)
                entry = e;
        if (entry < 0)
            member = WithoutVendorSuffix(member);
    }
    if (entry < 0)
        return nullptr; // the device loads no such name
    for (int n = 0; n < kNamesPerEntry; ++n)
    {
        // Slots fill from the front, so reaching an empty one means the name is new to this entry.
        // It claims the slot, and the comparison below then succeeds. The full name is stored, so
        // a call made through "glFooEXT" is recorded as such and not as "glFoo".
        if (s_StubNames[entry][n].empty())
            s_StubNames[entry][n] = name;
        if (s_StubNames[entry][n] == name)
            return kStubEntries[entry].stubs[n];
    }
    // All eight slots hold other names.
    return nullptr;
}

void* RecordingGL::Resolve(const char* name)
{
    if (current == nullptr || name == nullptr)
        return nullptr;
    const std::string n(name);
    // Checked first, so a name listed here is null even if it has a fake or is also in provided.
    if (current->missing.count(n) != 0)
        return nullptr;
    // Vendor names are opt-in: "glFooEXT" resolves only if a test has put that exact name in
    // provided. This lets a test choose which variant the device finds.
    if (HasVendorSuffix(n) && current->provided.count(n) == 0)
        return nullptr;
    for (const Typed& t : kTyped)
        if (n == t.name)
            return t.fn;
    return StubFor(name);
}
