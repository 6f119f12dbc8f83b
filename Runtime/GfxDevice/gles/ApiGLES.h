/*
 * Declares the gateway through which the device reaches GL: function pointers, a cache of the
 * bound state, and operations on GL objects. One list of entry points is expanded with different
 * macros to declare, null and load the pointers, so the three stay in step. A gateway is
 * constructed first and made usable by Init, which also publishes it as gGL. The inline getters
 * answer from the cache without calling GL, so they are right only while changes to GL state also
 * reach the cache.
 */
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/gles/GLTypesGLES.h"
#include "Runtime/GfxDevice/gles/TranslateGLES.h"

class DebugGLES;
class ApiGLES;
struct GraphicsCaps;
struct GraphicsContextGL;
struct _CGLContextObject;

namespace gl
{
// The values are added to GL's first string name in GetDriverString, so they must keep GL's order
// and start at 0.
enum DriverQuery : int32_t { kDriverQueryVendor = 0, kDriverQueryRenderer = 1, kDriverQueryVersion = 2, kDriverQueryExtensions = 3 };
enum SubmitMode : int32_t { kSubmitFlush = 0, kSubmitFinish = 1 };
enum VertexArrayAttribKind : int32_t { kVertexArrayAttribFloat = 0, kVertexArrayAttribNormalized = 1, kVertexArrayAttribInteger = 2, kVertexArrayAttribThird = 3 };
} // namespace gl

/// Texts of the GL levels, 13 entries (levels 1 to 13) and a null.
extern const char* const kGfxDeviceLevelNames[14];
// The variants for a run without extensions, with the same indexing as the table above.
extern const char* const kGfxDeviceLevelClampedNames[14];

namespace gles
{
/// Resolves a GL function name to its address, or null.
typedef void* (*ProcAddressResolver)(const char* name);
/// The address of a GL function the current context provides, or null.
void* GetProcAddress(const char* name);
// Gives the same result as GetProcAddress; Load uses it for the core names of the entry list.
void* GetProcAddress_core(const char* name);
/// Replaces the resolver (tests install a recording GL); null restores the platform one.
void SetProcAddressResolver(ProcAddressResolver resolver);

// Init calls this after Load, with the gateway's entry points in place. level is a reference and
// may come back changed.
void InitCaps(ApiGLES* api, GraphicsCaps* caps, GfxDeviceLevelGL& level);
int GetShaderTargetLevel(GfxDeviceLevelGL level);
// Runs in Init after the caps and the translation tables have been set up.
void InitRenderTextureFormatSupport(ApiGLES* api, GraphicsCaps* caps);
} // namespace gles

/// The GL core device's gateway to GL: the entry points, the cache of what is
/// bound, and the object operations built on it.
class ApiGLES
{
public:
    // All 32 bits set, which differs from 0, GL's own name for no object.
    static constexpr uint32_t kInvalidValue = 0xFFFFFFFFu;
    // Sizes the texture, dimension and sampler arrays of the cache, so valid units are 0 to 31.
    static constexpr int kMaxTextureUnits = 32;
    // Sizes m_Attribute, so valid attribute indices are 0 to 10.
    static constexpr int kMaxAttributes = 11;

// Each entry becomes one function pointer named after its GL function. A new entry in the list is
// therefore declared here, nulled in the constructor and, when it has a core name, loaded by Load,
// with no further edit.
#define GLES_ENTRY(member, type, core) type member;
#include "Runtime/GfxDevice/gles/ApiGLESEntries.inc"
#undef GLES_ENTRY

    // Owned: both helpers are allocated in the constructor and deleted in the destructor.
    // translate is zeroed memory until Init fills it.
    TranslateGLES* translate;
    DebugGLES* debug;

    /// The last pointer set per vertex attribute.
    struct VertexArray
    {
        // Zeroes the record, which is what gives the cache's attribute array its initial state.
        VertexArray() : pointer(0), stride(0), buffer(0), format(0) {}
        VertexArray(ApiGLES& api, uint32_t buffer, int size, int format, uint32_t stride, const void* pointer, int kind);
        // Held as an integer, because with a buffer bound GL reads the pointer argument as a byte
        // offset into that buffer.
        uint64_t pointer;
        uint32_t stride;
        uint32_t buffer;
        uint8_t format;
    };

    // Calls no GL function through the entry points, which are all null at this stage. It records
    // the current context and thread.
    ApiGLES();
    ~ApiGLES();

    // Requires a current context; that one is recorded, whatever context is passed. level is read
    // first and may be changed while the caps are set up.
    void Init(const GraphicsContextGL* context, GfxDeviceLevelGL& level);
    // Addresses can depend on the context, so it must be current here. Names that cannot be
    // resolved leave null members, which have to be tested before a call.
    void Load(GfxDeviceLevelGL level);
    // False when the extension arguments are switched off on the command line, and also when the
    // GL functions it needs are not loaded.
    bool QueryExtension(const char* name) const;
    std::string GetExtensionString() const;
    // The text belongs to GL and must not be freed; null when glGetString is not loaded.
    const char* GetDriverString(gl::DriverQuery query) const;
    void Submit(gl::SubmitMode mode);
    // True while the recorded context is the current one and a level has been set. The three
    // parameters do not influence the result.
    bool Check(uint32_t error, const char* function, int line) const;
    /// Asks GL about every capability the level has (the answers are not compared); true.
    bool Verify();

    // Binding cache
    void Invalidate(const GraphicsContextGL* context = nullptr);
    void BindProgram(uint32_t program, bool hasTessellation = false);
    void BindFramebuffer(gl::FramebufferTarget target, uint32_t framebuffer);
    // Reads the cache; target is used directly as an index, so it must be 0 or 1.
    uint32_t GetFramebufferBinding(gl::FramebufferTarget target) const { return m_Framebuffer[target]; }
    void Enable(gl::EnabledCap cap);
    void Disable(gl::EnabledCap cap);
    // Each capability owns the bit of its own value: a cap of 3 tests the mask 8. The 64-bit
    // constant is needed because a shift of a plain int would fail for the higher caps, and values
    // from 64 up do not fit.
    bool IsEnabled(gl::EnabledCap cap) const { return (m_EnabledCaps & (1ull << cap)) != 0; }
    int QueryCap(uint32_t pname) const;
    void ActiveTextureUnit(uint32_t unit);
    void BindTexture(uint32_t unit, uint32_t texture, TextureDimension dimension);
    void BindTexture(uint32_t texture, TextureDimension dimension);
    void BindSampler(uint32_t unit, uint32_t sampler);
    void BindElementArrayBuffer(uint32_t buffer);
    void BindArrayBuffer(uint32_t buffer);
    void BindReadBuffer(uint32_t buffer);
    void BindDrawIndirectBuffer(uint32_t buffer);
    void BindMemoryBuffer(uint32_t buffer, gl::BufferTarget target);
    void UnbindMemoryBuffer(gl::BufferTarget target);
    void BindUniformBuffer(uint32_t index, uint32_t buffer);
    void BindTransformFeedbackBuffer(uint32_t index, uint32_t buffer);
    void BindShaderStorageBuffer(uint32_t index, uint32_t buffer);
    void BindAtomicCounterBuffer(uint32_t index, uint32_t buffer);
    void BindVertexArray(uint32_t vao);
    uint32_t CreateVertexArray();
    // The name is taken by reference, as in the other delete operations that do so, which lets the
    // call change the caller's variable.
    void DeleteVertexArray(uint32_t& vao);
    bool IsVertexArray(uint32_t vao);
    void EnableVertexArrayAttrib(uint32_t index, uint32_t buffer, gl::VertexArrayAttribKind kind, int size, int format, uint32_t stride, const void* pointer);
    void DisableVertexArrayAttrib(uint32_t index);
    void SetPatchVertices(int count);
    void SetCullMode(int mode);
    void SetPolygonMode(bool wireframe);
    void BindStencilState(const GfxStencilState* state, int ref);

    // Objects
    uint32_t CreateShader(gl::ShaderStage stage, const char* source);
    bool CheckShader(uint32_t& shader, bool unused = false);
    void DeleteShader(uint32_t& shader);
    uint32_t CreateProgram();
    bool CheckProgram(uint32_t& program);
    void DeleteProgram(uint32_t& program);
    uint32_t CreateFramebuffer();
    bool CheckFramebuffer(uint32_t framebuffer, bool report);
    void DeleteFramebuffer(uint32_t& framebuffer, uint32_t fallback);
    uint32_t GenTexture(TextureDimension dimension);
    uint32_t CreateTexture(TextureDimension dimension, gl::TexFormat format, int levels, int unused, int width, int height, int depth);
    // Unlike the overload above, this one works on a texture name the caller already has. The
    // argument order tells the two apart: here the name comes before the dimension.
    int CreateTexture(uint32_t texture, TextureDimension dimension, gl::TexFormat format, int levels, int unused, int width, int height, int depth);
    bool CreateSparseTexture(uint32_t texture, TextureDimension dimension, gl::TexFormat format, int levels, int width, int height, int unused,
                             int* tileWidth, int* tileHeight, int* sparseLevels);
    void CommitSparseTexturePages(uint32_t texture, TextureDimension dimension, int level, int x, int y, int z, int width, int height, int depth, bool commit);
    void DeleteTexture(uint32_t& texture);
    void TextureSampler(uint32_t texture, TextureDimension dimension, int filter, int wrap, int anisotropy, float mipBias, bool hasMips,
                        int shadowSampling, int srgbDecode);
    void TextureSwizzle(uint32_t texture, TextureDimension dimension, gl::TextureSwizzleFunc swizzle);
    void TextureImage(uint32_t texture, TextureDimension dimension, int cubeFace, gl::TexFormat format, int level, int width, int height, int depth,
                      int imageSize, const void* data);
    void TextureSubImage(uint32_t texture, TextureDimension dimension, gl::TexFormat format, int level, int x, int y, int z, int width, int height,
                         int depth, int imageSize, const void* data);
    void GenerateMipmap(uint32_t texture, TextureDimension dimension);
    uint32_t CreateSampler(int filter, int wrap, int anisotropy);
    void DeleteSampler(uint32_t& sampler);

    uint32_t CreateGraphicsProgram(uint32_t vertex, uint32_t hull, uint32_t domain, uint32_t geometry, uint32_t fragment);
    uint32_t CreateComputeProgram(uint32_t compute);
    void LinkProgram(uint32_t program);

    /// A framebuffer attachment request.
    struct AttachmentDesc
    {
        // The fields are plain integers, so the caller fills in GL's own values and object names.
        uint32_t attachment;
        uint32_t target;
        uint32_t name;
        uint32_t level;
        int32_t samples;
    };
    /// Ten values: red, green, blue, alpha, depth and stencil bits, samples, sample buffers, coverage samples, coverage buffers.
    struct FramebufferInfo
    {
        int32_t values[10];
    };
    /// The new framebuffer, or all ones when it is incomplete.
    uint32_t CreateFramebuffer(int count, const AttachmentDesc* attachments);
    void BindFramebufferDrawBuffers(uint32_t framebuffer, int count, const uint32_t* buffers);
    void BlitFramebuffer(uint32_t source, int read, uint32_t destination, uint32_t intermediate, int srcX, int srcY, int srcWidth, int srcHeight,
                         int dstX, int dstY, int dstWidth, int dstHeight, int mask);
    // Shorter form with a single size for both sides and no offsets or intermediate framebuffer.
    void BlitFramebuffer(uint32_t source, int read, uint32_t destination, int width, int height, int mask);
    FramebufferInfo GetFramebufferInfo();
    uint32_t CreateRenderbuffer(int samples, gl::TexFormat format, int width, int height);
    void DeleteRenderbuffer(uint32_t& renderbuffer);

    uint32_t CreateBuffer(gl::BufferTarget target, intptr_t size, const void* data, uint32_t usage);
    uint32_t RecreateBuffer(uint32_t buffer, gl::BufferTarget target, intptr_t size, const void* data, uint32_t usage);
    void UploadBufferSubData(uint32_t buffer, gl::BufferTarget target, intptr_t offset, intptr_t size, const void* data);
    void* MapBuffer(uint32_t buffer, gl::BufferTarget target, intptr_t offset, intptr_t length, uint32_t access);
    void UnmapBuffer(uint32_t buffer, gl::BufferTarget target);
    void FlushBuffer(uint32_t buffer, gl::BufferTarget target, intptr_t offset, intptr_t length);
    void CopyBufferSubData(uint32_t source, uint32_t destination, intptr_t sourceOffset, intptr_t destinationOffset, intptr_t size);
    void ClearBuffer(uint32_t buffer, gl::BufferTarget target);
    void ClearBufferSubData(uint32_t buffer, gl::BufferTarget target, intptr_t offset, intptr_t size);
    void DeleteBuffer(uint32_t& buffer);

    void DrawArrays(int primitive, int first, int count, int instances);
    // The indices are given as a byte offset and not as a client pointer, so they come from the
    // bound element array buffer.
    void DrawElements(int primitive, uintptr_t indexOffset, int count, int baseVertex, int instances);
    void DrawCapture(int primitive, int count);
    void DrawIndirect(int primitive, intptr_t offset);
    void Dispatch(uint32_t x, uint32_t y, uint32_t z);
    void Clear(uint32_t mask, const float color[4], float depth, int stencil);
    void DebugPushMarker(const char* text);
    void DebugPopMarker();
    void DebugLabel(gl::ObjectType type, uint32_t name, int length, const char* text);
    void GetDebugLabel(gl::ObjectType type, uint32_t name, int bufferSize, int* length, char* buffer);

    // State the cache describes
    _CGLContextObject* GetContext() const { return m_Context; }
    // False from construction on; while it is false the getters return values that were not taken
    // from GL.
    bool IsCacheValid() const { return m_CacheValid; }
    uint32_t GetBoundProgram() const { return m_Program; }
    // The target's value is the index into the ten cached bindings, without a range check.
    uint32_t GetBoundBuffer(gl::BufferTarget target) const { return m_Buffer[target]; }
    int GetCullMode() const { return m_CullMode; }
    uint32_t GetActiveTextureUnit() const { return m_ActiveTextureUnit; }
    // The caller must keep unit below kMaxTextureUnits, as the array is indexed directly.
    uint32_t GetBoundTexture(uint32_t unit) const { return m_Texture[unit]; }

private:
    // Lets the debug helper read the private cache and use the private operations.
    friend class DebugGLES;
    uint32_t BufferTargetFor(gl::BufferTarget target) const;
    /// The buffer target after the caps' substitution.
    gl::BufferTarget MemoryTarget(gl::BufferTarget target) const;
    void UnbindAfterUse(gl::BufferTarget target);
    /// Sets the current device state's (g_DeviceStateGLES) world, view and
    /// projection dirty bits; without a device state, nothing.
    void MarkDeviceTransformsDirty();
    /// Binds a texture for an operation; returns what to restore.
    struct TemporaryBind
    {
        uint32_t texture;
        TextureDimension dimension;
    };
    // The result describes the binding to put back, so it has to be kept and passed to
    // RestoreTemporaryBind when the operation is done. Dropping it would leave the operation's
    // texture bound.
    TemporaryBind BindTemporarily(uint32_t texture, TextureDimension dimension);
    void RestoreTemporaryBind(const TemporaryBind& previous);

    // The cache starts here. Names of 0 mean that no object is bound, which is the state the
    // constructor assigns.
    uint32_t m_Program;
    bool m_ProgramHasTessellation;
    // One slot per framebuffer target, indexed by the enum value.
    uint32_t m_Framebuffer[2];
    uint32_t m_Buffer[10];
    // The four arrays from here on hold indexed bindings, one slot per binding index. Their
    // lengths are the limits for the index arguments: 64 uniform, 4 transform feedback, 24 shader
    // storage and 8 atomic counter buffers.
    uint32_t m_UniformBuffer[64];
    uint32_t m_TransformFeedbackBuffer[4];
    uint32_t m_ShaderStorageBuffer[24];
    uint32_t m_AtomicCounterBuffer[8];
    uint32_t m_VertexArray;
    // The last setup of each attribute, indexed like the attributes themselves.
    VertexArray m_Attribute[kMaxAttributes];
    uint32_t m_DefaultVertexArray;
    uint32_t m_EnabledAttributes;
    int m_CullMode;
    int m_PatchVertices;
    // Borrowed: the destructor does not free it, so the state object has to live as long as it is
    // cached here.
    const GfxStencilState* m_StencilState;
    int m_StencilRef;
    // One bit per gl::EnabledCap value, read by IsEnabled; all capabilities start as disabled.
    uint64_t m_EnabledCaps;
    bool m_Wireframe;
    uint32_t m_ActiveTextureUnit;
    uint32_t m_Texture[kMaxTextureUnits];
    // Runs parallel to m_Texture, because GL keeps a separate binding per texture target and a
    // name alone does not tell which target it is on. Starts as kTexDim2D with texture 0.
    TextureDimension m_TextureDimension[kMaxTextureUnits];
    uint32_t m_Sampler[kMaxTextureUnits];
    // Recorded in the constructor and again in Init; Check compares it with the context that is
    // current.
    _CGLContextObject* m_Context;
    // The thread that constructed the gateway; Init does not record it anew.
    Thread::ThreadID m_Thread;
    bool m_CacheValid;
};

/// The one GL core device's gateway.
extern ApiGLES* gGL;
