/*
 * Resolves the GL entry points, sets up the gateway's initial state and answers questions about
 * the driver. Construction nulls the entry points and zeroes the binding cache. Init then records
 * the level, loads the functions, has the caps filled and initialises the translation tables, in
 * that order, because later steps build on earlier ones. Load takes core names first and, with few
 * exceptions, puts extension names only into members that are still null. Extension queries need
 * both the loaded entry points and the level in the graphics caps.
 */
#include "Runtime/GfxDevice/gles/ApiGLES.h"

#include <cstring>

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/DebugGLES.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"

// Null until Init runs on a gateway; the pointer does not own the object.
ApiGLES* gGL = nullptr;

// Entry n belongs to level n + 1, so level 1 is the first text. The order must follow the level
// values.
const char* const kGfxDeviceLevelNames[14] = {
    " <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>", " <OpenGL 2.1 (deprecated)>",
    " <OpenGL 3.2>", " <OpenGL 3.3>", " <OpenGL 4.0>", " <OpenGL 4.1>", " <OpenGL 4.2>", " <OpenGL 4.3>",
    " <OpenGL 4.4>", " <OpenGL 4.5>", nullptr};
// Same order as the table above, so one index serves both.
const char* const kGfxDeviceLevelClampedNames[14] = {
    " <OpenGL ES 2.0 (no extensions)>", " <OpenGL ES 3.0 (no extensions)>", " <OpenGL ES 3.1 (no extensions)>",
    " <OpenGL ES 3.1 AEP (no extensions)>", " <OpenGL 2.1 (deprecated)>", " <OpenGL 3.2 (no extensions)>",
    " <OpenGL 3.3 (no extensions)>", " <OpenGL 4.0 (no extensions)>", " <OpenGL 4.1 (no extensions)>",
    " <OpenGL 4.2 (no extensions)>", " <OpenGL 4.3 (no extensions)>", " <OpenGL 4.4 (no extensions)>",
    " <OpenGL 4.5 (no extensions)>", nullptr};

namespace
{
// Shared by all lookups. It has to be set before Load runs, because Load stores the addresses it
// gets and a later change does not reach them.
gles::ProcAddressResolver s_Resolver = nullptr;
}

void* gles::GetProcAddress(const char* name)
{
    // An installed resolver has the last word: a null from it is not retried with CGL.
    return s_Resolver != nullptr ? s_Resolver(name) : CGLGetProcAddress(name);
}

void* gles::GetProcAddress_core(const char* name)
{
    // Core names take the same route as the others, so an installed resolver sees both kinds.
    return GetProcAddress(name);
}

void gles::SetProcAddressResolver(ProcAddressResolver resolver)
{
    s_Resolver = resolver;
}

ApiGLES::ApiGLES()
{
// The list is expanded with a macro that assigns null to each member. LoadIfNull and the null
// tests before GL calls rely on it, as an uninitialised pointer would look like a loaded one.
#define GLES_ENTRY(member, type, core) member = nullptr;
#include "Runtime/GfxDevice/gles/ApiGLESEntries.inc"
#undef GLES_ENTRY
    translate = new TranslateGLES();
    std::memset(static_cast<void*>(translate), 0, sizeof(TranslateGLES));
    // The helper receives this object before the cache members below are set, so its constructor
    // must not read them.
    debug = new DebugGLES(*this);

    m_Program = 0;
    m_ProgramHasTessellation = false;
    std::memset(m_Framebuffer, 0, sizeof(m_Framebuffer));
    std::memset(m_Buffer, 0, sizeof(m_Buffer));
    std::memset(m_UniformBuffer, 0, sizeof(m_UniformBuffer));
    std::memset(m_TransformFeedbackBuffer, 0, sizeof(m_TransformFeedbackBuffer));
    std::memset(m_ShaderStorageBuffer, 0, sizeof(m_ShaderStorageBuffer));
    std::memset(m_AtomicCounterBuffer, 0, sizeof(m_AtomicCounterBuffer));
    m_VertexArray = 0;
    m_DefaultVertexArray = 0;
    // m_Attribute needs no line here, because its elements zero themselves in their default
    // constructor.
    m_EnabledAttributes = 0;
    m_CullMode = 0;
    m_PatchVertices = 0;
    m_StencilState = nullptr;
    m_StencilRef = 0;
    m_EnabledCaps = 0;
    m_Wireframe = false;
    m_ActiveTextureUnit = 0;
    for (int i = 0; i < kMaxTextureUnits; ++i)
    {
        m_Texture[i] = 0;
        m_TextureDimension[i] = kTexDim2D;
        m_Sampler[i] = 0;
    }
    // Init records the context again, since another one may be current by then.
    m_Context = gl::GetCurrentContext();
    m_Thread = Thread::GetCurrentThreadID();
    // The values above were assigned here and not read from GL, so the cache starts as not valid.
    m_CacheValid = false;
}

ApiGLES::~ApiGLES()
{
    // Both helpers were allocated by the constructor and belong to this object.
    delete translate;
    translate = nullptr;
    delete debug;
    debug = nullptr;
}

void ApiGLES::Init(const GraphicsContextGL*, GfxDeviceLevelGL& level)
{
    m_Context = gl::GetCurrentContext();
    gGL = this;
    GraphicsCaps& caps = GetGraphicsCaps();
    // Must come before Load, because QueryExtension chooses its GL calls by this value.
    caps.gles.level = level;
    Load(level);
    // Needs the loaded entry points. level is passed by reference, so a change made here reaches
    // both translate->Init below and the caller of Init.
    gles::InitCaps(this, &caps, level);
    translate->Init(caps, level);
    gles::InitRenderTextureFormatSupport(this, &caps);
    if (caps.gles.hasDebugOutput)
        debug->Init(*this);
}

template <typename T>
static void LoadInto(T& member, const char* name)
{
    // Replaces whatever the member held, with null too when the name cannot be resolved.
    member = (T)gles::GetProcAddress(name);
}
template <typename T>
static void LoadIfNull(T& member, const char* name)
{
    // The first name found wins, so the order of the calls for one member is its order of
    // preference.
    if (member == nullptr)
        member = (T)gles::GetProcAddress(name);
}
template <typename T>
static void LoadCoreInto(T& member, const char* name)
{
    member = (T)gles::GetProcAddress_core(name);
}

// Needs a current context and the level already stored in the graphics caps. Entries without a
// core name are passed over by the first pass and wait for the extension names. A second run looks
// the core names up anew, while members filled only through LoadIfNull keep their old address.
void ApiGLES::Load(GfxDeviceLevelGL level)
{
    // Core names, whatever the level; then the tessellation patch names of the extensions.
#define GLES_ENTRY(member, type, core) if (core != nullptr) LoadCoreInto(member, core);
#include "Runtime/GfxDevice/gles/ApiGLESEntries.inc"
#undef GLES_ENTRY
    LoadIfNull(glPatchParameteri, "glPatchParameteriOES");
    LoadIfNull(glPatchParameteri, "glPatchParameteriEXT");
    LoadIfNull(glPatchParameterfv, "glPatchParameterfvOES");
    LoadIfNull(glPatchParameterfv, "glPatchParameterfvEXT");

    // Buffer storage.
    LoadInto(glBufferStorage, "glBufferStorage");
    LoadIfNull(glBufferStorage, "glBufferStorageEXT");

    // The EXT multisample storage replaces the core one when it exists.
    if (void* ext = gles::GetProcAddress("glRenderbufferStorageMultisampleEXT"))
        glRenderbufferStorageMultisample = (PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC)ext;

    // Vendor multisample names.
    LoadIfNull(glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT");
    // The vendor names count only when neither the core name nor the EXT name above gave an
    // address.
    LoadIfNull(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG");
    LoadIfNull(glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG");
    LoadIfNull(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
    LoadIfNull(glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE");
    LoadIfNull(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");

    // Debug entry points by level: the KHR names on ES, the plain names on desktop core.
    const char* suffix = nullptr;
    // Both tests rely on the order of the level values. A level outside the two ranges leaves
    // suffix null and skips this block.
    if (level >= kGfxLevelES2 && level <= kGfxLevelES31AEP)
        suffix = "KHR";
    else if (level >= kGfxLevelCore32 && level <= kGfxLevelCore45)
        suffix = "";
    if (suffix != nullptr)
    {
        // The suffix makes glObjectLabelKHR on ES and glObjectLabel on desktop core. The joined
        // strings live until the end of each call, long enough for the lookup.
        const std::string s(suffix);
        LoadIfNull(glDebugMessageControl, ("glDebugMessageControl" + s).c_str());
        LoadIfNull(glDebugMessageCallback, ("glDebugMessageCallback" + s).c_str());
        LoadIfNull(glDebugMessageInsert, ("glDebugMessageInsert" + s).c_str());
        LoadIfNull(glObjectLabel, ("glObjectLabel" + s).c_str());
        LoadIfNull(glGetObjectLabel, ("glGetObjectLabel" + s).c_str());
        LoadIfNull(glPushDebugGroup, ("glPushDebugGroup" + s).c_str());
        LoadIfNull(glPopDebugGroup, ("glPopDebugGroup" + s).c_str());
    }

    // ARB debug output and the EXT markers and labels, on every level.
    LoadIfNull(glDebugMessageControl, "glDebugMessageControlARB");
    LoadIfNull(glDebugMessageCallback, "glDebugMessageCallbackARB");
    LoadIfNull(glDebugMessageInsert, "glDebugMessageInsertARB");
    LoadIfNull(glPushGroupMarkerEXT, "glPushGroupMarkerEXT");
    LoadIfNull(glPopGroupMarkerEXT, "glPopGroupMarkerEXT");
    LoadIfNull(glLabelObjectEXT, "glLabelObjectEXT");
    LoadIfNull(glGetObjectLabelEXT, "glGetObjectLabelEXT");

    // Query fallbacks.
    LoadIfNull(glGenQueries, "glGenQueriesEXT");
    LoadIfNull(glDeleteQueries, "glDeleteQueriesEXT");
    LoadIfNull(glBeginQuery, "glBeginQueryEXT");
    LoadIfNull(glEndQuery, "glEndQueryEXT");
    LoadIfNull(glQueryCounter, "glQueryCounterEXT");
    LoadIfNull(glGetQueryObjectui64v, "glGetQueryObjectui64vEXT");
    LoadIfNull(glGetQueryObjectuiv, "glGetQueryObjectuivEXT");
    LoadIfNull(glQueryCounter, "glQueryCounterNV");
    LoadIfNull(glGetQueryObjectui64v, "glGetQueryObjectui64vNV");

    // Fallbacks that need their extension.
    if (QueryExtension("GL_OES_texture_3D"))
    {
        // Functions from an extension go into the core-named members, so callers use one name
        // whichever source provided the address.
        LoadIfNull(glTexImage3D, "glTexImage3DOES");
        LoadIfNull(glTexSubImage3D, "glTexSubImage3DOES");
    }
    if (QueryExtension("GL_OES_vertex_array_object"))
    {
        LoadIfNull(glBindVertexArray, "glBindVertexArrayOES");
        LoadIfNull(glDeleteVertexArrays, "glDeleteVertexArraysOES");
        LoadIfNull(glGenVertexArrays, "glGenVertexArraysOES");
    }
    if (QueryExtension("GL_EXT_disjoint_timer_query"))
        LoadIfNull(glGenQueries, "glGenQueriesEXT");
    // The NV name is tried only when the EXT extension is not reported, not when its function
    // fails to resolve. The other either-or pairs below work the same way.
    if (QueryExtension("GL_EXT_draw_buffers"))
        LoadIfNull(glDrawBuffers, "glDrawBuffersEXT");
    else if (QueryExtension("GL_NV_draw_buffers"))
        LoadIfNull(glDrawBuffers, "glDrawBuffersNV");
    if (QueryExtension("GL_NV_read_buffer"))
        LoadIfNull(glReadBuffer, "glReadBufferNV");
    if (QueryExtension("GL_NV_framebuffer_blit"))
        LoadIfNull(glBlitFramebuffer, "glBlitFramebufferNV");
    // glDiscardFramebufferEXT takes the same parameters as glInvalidateFramebuffer (a target, a
    // count and a list of attachments), so the one member can hold either.
    if (QueryExtension("GL_EXT_discard_framebuffer"))
        LoadIfNull(glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (QueryExtension("GL_EXT_map_buffer_range"))
    {
        LoadIfNull(glMapBufferRange, "glMapBufferRangeEXT");
        LoadIfNull(glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
        LoadIfNull(glUnmapBuffer, "glUnmapBufferOES");
        LoadIfNull(glUnmapBuffer, "glUnmapBufferEXT");
    }
    if (QueryExtension("GL_OES_map_buffer"))
    {
        LoadIfNull(glMapBuffer, "glMapBufferOES");
        LoadIfNull(glUnmapBuffer, "glUnmapBufferOES");
    }
    if (QueryExtension("GL_OES_get_program_binary"))
    {
        LoadIfNull(glGetProgramBinary, "glGetProgramBinaryOES");
        LoadIfNull(glProgramBinary, "glProgramBinaryOES");
    }
    if (QueryExtension("GL_OES_draw_elements_base_vertex"))
    {
        LoadIfNull(glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
        LoadIfNull(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (QueryExtension("GL_EXT_draw_elements_base_vertex"))
    {
        LoadIfNull(glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
        LoadIfNull(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
    }
    if (QueryExtension("GL_ARB_sparse_texture"))
        LoadIfNull(glTexPageCommitment, "glTexPageCommitmentARB");
    else if (QueryExtension("GL_EXT_sparse_texture"))
        LoadIfNull(glTexPageCommitment, "glTexPageCommitmentEXT");
    if (QueryExtension("GL_EXT_texture_storage"))
    {
        LoadIfNull(glTexStorage2D, "glTexStorage2DEXT");
        LoadIfNull(glTexStorage3D, "glTexStorage3DEXT");
    }
    if (QueryExtension("GL_KHR_blend_equation_advanced"))
        LoadIfNull(glBlendBarrier, "glBlendBarrierKHR");
    else if (QueryExtension("GL_NV_blend_equation_advanced"))
        LoadIfNull(glBlendBarrier, "glBlendBarrierNV");
}

bool ApiGLES::QueryExtension(const char* name) const
{
    // With this argument each extension looks absent, so Load skips the fallbacks guarded by this
    // query. Names that Load tries without asking are still loaded.
    if (HasARGV(kArgNoExtensions))
        return false;
    if (GetGraphicsCaps().gles.level == kGfxLevelES2)
    {
        if (glGetString == nullptr)
            return false;
        const char* all = (const char*)glGetString(GL_EXTENSIONS);
        if (all == nullptr)
            return false;
        const char* match = std::strstr(all, name);
        if (match == nullptr)
            return false;
        const char next = match[std::strlen(name)];
        return next == 0 || next == ' ';
    }
    // ES 2.0 offers its extensions as one string, while desktop core profiles dropped that form;
    // outside ES 2.0 the names are therefore fetched one by one.
    if (glGetIntegerv == nullptr || glGetStringi == nullptr)
        return false;
    // Starts at 0, so a query that fails leaves nothing to loop over.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = (const char*)glGetStringi(GL_EXTENSIONS, (GLuint)i);
        // The whole name must be equal: GL_EXT_texture does not match an entry
        // GL_EXT_texture_storage.
        if (extension != nullptr && std::strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

// On ES 2.0 this is the driver's own string. On other levels it is built with a space before each
// name, so two extensions A and B give " A B" with a leading space. Without the needed entry
// points or a driver string the result is empty.
std::string ApiGLES::GetExtensionString() const
{
    std::string result;
    if (GetGraphicsCaps().gles.level == kGfxLevelES2)
    {
        const char* all = glGetString != nullptr ? (const char*)glGetString(GL_EXTENSIONS) : nullptr;
        return all != nullptr ? all : "";
    }
    if (glGetIntegerv == nullptr || glGetStringi == nullptr)
        return result;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        result += ' ';
        if (const char* extension = (const char*)glGetStringi(GL_EXTENSIONS, (GLuint)i))
            result += extension;
    }
    return result;
}

const char* ApiGLES::GetDriverString(gl::DriverQuery query) const
{
    // GL numbers vendor, renderer, version and extensions consecutively from 0x1F00, and
    // DriverQuery repeats that order: kDriverQueryVersion is 2 and gives 0x1F02, GL_VERSION.
    return glGetString != nullptr ? (const char*)glGetString(0x1F00 + query) : nullptr;
}

void ApiGLES::Submit(gl::SubmitMode mode)
{
    // A flush only gets the queued commands started, while a finish blocks until GL has completed
    // them. Another mode does nothing.
    if (mode == gl::kSubmitFlush)
        glFlush();
    else if (mode == gl::kSubmitFinish)
        glFinish();
}

bool ApiGLES::Check(uint32_t, const char*, int) const
{
    // Looks only at the context and the level, not at the arguments or GL's error state. Levels
    // start at 1, so 0 means that none has been set.
    return m_Context == gl::GetCurrentContext() && GetGraphicsCaps().gles.level != 0;
}

bool ApiGLES::Verify()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int level = caps.gles.level;
    const bool core = level >= kGfxLevelCore32 && level <= kGfxLevelCore45;
    // The returned state is dropped. Asking about a capability the context does not know raises a
    // GL error, which is why the questions below are grouped by level and caps.
    auto ask = [&](gl::EnabledCap cap) { glIsEnabled(TranslateGLES::Enable(cap)); };
    if (caps.gles.hasDebugOutput)
    {
        ask(gl::kDebugOutput);
        ask(gl::kDebugOutputSynchronous);
    }
    if (caps.hasGPUSkinning)
        ask(gl::kRasterizerDiscard);
    if (core)
        for (gl::EnabledCap cap : {gl::kColorLogicOp, gl::kDepthClamp, gl::kFramebufferSRGB, gl::kLineSmooth, gl::kMultisample,
                                   gl::kPolygonOffsetLine, gl::kPolygonOffsetPoint, gl::kPolygonSmooth, gl::kPrimitiveRestart,
                                   gl::kSampleAlphaToOne, gl::kSampleShading, gl::kTextureCubeMapSeamless, gl::kProgramPointSize})
            ask(cap);
    // Sample masks are asked about on ES 3.1 and from desktop 4.0 up, a different range from core
    // above, so this needs its own test.
    if (level == kGfxLevelES31 || level == kGfxLevelES31AEP || (level >= kGfxLevelCore40 && level <= kGfxLevelCore45))
        ask(gl::kSampleMask);
    // These are asked on all levels, without a condition.
    for (gl::EnabledCap cap : {gl::kBlend, gl::kCullFace, gl::kDepthTest, gl::kDither, gl::kPolygonOffsetFill, gl::kSampleAlphaToCoverage,
                               gl::kSampleCoverage, gl::kScissorTest, gl::kStencilTest})
        ask(cap);
    return true;
}
