#pragma once

// The Metal calls the engine makes, over a software stand-in (no GPU). Objects
// are reference counted (retain, release, autorelease pools); buffers and
// textures hold real memory; encoders record their commands into their command
// buffer, and a committed buffer is executed in commit order on one "GPU"
// thread, which then runs its completion handlers. Draws are rasterised on the
// CPU from an execution description that each function's source carries (the
// stand-in cannot compile Metal source). Every region, offset and length is checked against the resource
// as a validation layer would: an access outside writes nothing and is counted.
// README.md beside this file says where the stand-in differs from a GPU.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef uint64_t NSUInteger;
typedef int64_t NSInteger;

enum MTLPixelFormat : NSUInteger
{
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatA8Unorm = 1,
    MTLPixelFormatR8Unorm = 10,
    MTLPixelFormatR16Unorm = 20,
    MTLPixelFormatR16Float = 25,
    MTLPixelFormatR32Uint = 53,
    MTLPixelFormatR32Float = 55,
    MTLPixelFormatRG16Float = 65,
    MTLPixelFormatRGBA8Unorm = 70,
    MTLPixelFormatRGBA8Unorm_sRGB = 71,
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatRGB10A2Unorm = 90,
    MTLPixelFormatRG11B10Float = 92,
    MTLPixelFormatRG32Uint = 103,
    MTLPixelFormatRG32Float = 105,
    MTLPixelFormatRGBA16Float = 115,
    MTLPixelFormatRGBA32Uint = 123,
    MTLPixelFormatRGBA32Float = 125,
    MTLPixelFormatBC1_RGBA = 130,
    MTLPixelFormatBC1_RGBA_sRGB = 131,
    MTLPixelFormatBC2_RGBA = 132,
    MTLPixelFormatBC2_RGBA_sRGB = 133,
    MTLPixelFormatBC3_RGBA = 134,
    MTLPixelFormatBC3_RGBA_sRGB = 135,
    MTLPixelFormatDepth32Float = 252,
    MTLPixelFormatDepth32Float_Stencil8 = 260,
};

enum MTLLoadAction : NSUInteger
{
    MTLLoadActionDontCare = 0,
    MTLLoadActionLoad = 1,
    MTLLoadActionClear = 2,
};

enum MTLStoreAction : NSUInteger
{
    MTLStoreActionDontCare = 0,
    MTLStoreActionStore = 1,
    MTLStoreActionMultisampleResolve = 2,
};

enum : NSUInteger
{
    MTLResourceStorageModeShared = 0,
    MTLResourceStorageModeManaged = 16,
    MTLResourceStorageModePrivate = 32,
};
typedef NSUInteger MTLResourceOptions;

enum : NSUInteger
{
    MTLTextureUsageUnknown = 0,
    MTLTextureUsageShaderRead = 1,
    MTLTextureUsageShaderWrite = 2,
    MTLTextureUsageRenderTarget = 4,
};
typedef NSUInteger MTLTextureUsage;

enum MTLTextureType : NSUInteger
{
    MTLTextureType1D = 0,
    MTLTextureType1DArray = 1,
    MTLTextureType2D = 2,
    MTLTextureType2DArray = 3,
    MTLTextureType2DMultisample = 4,
    MTLTextureTypeCube = 5,
    MTLTextureType3D = 7,
};

enum MTLCommandBufferStatus : NSUInteger
{
    MTLCommandBufferStatusNotEnqueued = 0,
    MTLCommandBufferStatusEnqueued = 1,
    MTLCommandBufferStatusCommitted = 2,
    MTLCommandBufferStatusScheduled = 3,
    MTLCommandBufferStatusCompleted = 4,
    MTLCommandBufferStatusError = 5,
};

struct MTLOrigin
{
    NSUInteger x, y, z;
};
struct MTLSize
{
    NSUInteger width, height, depth;
};
struct MTLRegion
{
    MTLOrigin origin;
    MTLSize size;
};
inline MTLRegion MTLRegionMake2D(NSUInteger x, NSUInteger y, NSUInteger width, NSUInteger height)
{
    return MTLRegion{{x, y, 0}, {width, height, 1}};
}
inline MTLRegion MTLRegionMake3D(NSUInteger x, NSUInteger y, NSUInteger z, NSUInteger width, NSUInteger height, NSUInteger depth)
{
    return MTLRegion{{x, y, z}, {width, height, depth}};
}
struct MTLClearColor
{
    double red, green, blue, alpha;
};
inline MTLClearColor MTLClearColorMake(double r, double g, double b, double a)
{
    return MTLClearColor{r, g, b, a};
}
struct MTLViewport
{
    double originX, originY, width, height, znear, zfar;
};
struct MTLScissorRect
{
    NSUInteger x, y, width, height;
};
struct NSRange
{
    NSUInteger location, length;
};
inline NSRange NSMakeRange(NSUInteger location, NSUInteger length)
{
    return NSRange{location, length};
}

/// A reference-counted object: created with a count of one (`new...`, `alloc`),
/// handed out autoreleased by the convenience calls (`commandBuffer`,
/// `nextDrawable`, the encoders).
class MTLObject
{
public:
    MTLObject* retain();
    void release();
    /// Released when the innermost autorelease pool of this thread drains.
    MTLObject* autorelease();
    int32_t retainCount() const;

    std::string label;

protected:
    MTLObject();
    virtual ~MTLObject();
    MTLObject(const MTLObject&) = delete;
    MTLObject& operator=(const MTLObject&) = delete;

private:
    int32_t m_RefCount;
};

/// Releases what was autoreleased on this thread since it was created.
class MTLAutoreleasePool
{
public:
    MTLAutoreleasePool();
    ~MTLAutoreleasePool();
    MTLAutoreleasePool(const MTLAutoreleasePool&) = delete;
    MTLAutoreleasePool& operator=(const MTLAutoreleasePool&) = delete;
    void drain();

private:
    size_t m_Mark;
};

/// Retains `object` into `slot`, releasing what it held.
template<class T>
inline void MTLAssign(T*& slot, T* object)
{
    if (object != nullptr)
        object->retain();
    if (slot != nullptr)
        slot->release();
    slot = object;
}
template<class T>
inline void MTLReleaseAndNil(T*& slot)
{
    if (slot != nullptr)
        slot->release();
    slot = nullptr;
}

/// An error handed back by a failed creation.
class NSError : public MTLObject
{
public:
    explicit NSError(std::string description, std::string failureReason = std::string())
        : localizedDescription(std::move(description)), localizedFailureReason(std::move(failureReason)) {}
    /// Empty stands for a nil description or reason.
    std::string localizedDescription;
    std::string localizedFailureReason;
};

// ---------------------------------------------------------------- descriptors

/// A class found by name in the framework bundle; `alloc` gives a new instance.
class MTLClass
{
public:
    MTLClass(const char* name, MTLObject* (*factory)())
        : m_Name(name), m_Factory(factory) {}
    const char* name() const { return m_Name; }
    MTLObject* alloc() const { return m_Factory(); }

private:
    const char* m_Name;
    MTLObject* (*m_Factory)();
};

/// The framework bundle: its classes by name.
class NSBundle_Metal
{
public:
    /// Null for a name the framework does not have.
    const MTLClass* classNamed(const char* name);
};

class MTLTextureDescriptor : public MTLObject
{
public:
    MTLTextureType textureType = MTLTextureType2D;
    MTLPixelFormat pixelFormat = MTLPixelFormatRGBA8Unorm;
    NSUInteger width = 1, height = 1, depth = 1;
    NSUInteger mipmapLevelCount = 1;
    NSUInteger sampleCount = 1;
    NSUInteger arrayLength = 1;
    MTLResourceOptions resourceOptions = MTLResourceStorageModeManaged;
    MTLTextureUsage usage = MTLTextureUsageShaderRead;
};

enum MTLSamplerMinMagFilter : NSUInteger
{
    MTLSamplerMinMagFilterNearest = 0,
    MTLSamplerMinMagFilterLinear = 1,
};
enum MTLSamplerMipFilter : NSUInteger
{
    MTLSamplerMipFilterNotMipmapped = 0,
    MTLSamplerMipFilterNearest = 1,
    MTLSamplerMipFilterLinear = 2,
};
enum MTLSamplerAddressMode : NSUInteger
{
    MTLSamplerAddressModeClampToEdge = 0,
    MTLSamplerAddressModeRepeat = 2,
};

class MTLSamplerDescriptor : public MTLObject
{
public:
    MTLSamplerMinMagFilter minFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMinMagFilter magFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMipFilter mipFilter = MTLSamplerMipFilterNotMipmapped;
    MTLSamplerAddressMode sAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLSamplerAddressMode tAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLSamplerAddressMode rAddressMode = MTLSamplerAddressModeClampToEdge;
    NSUInteger maxAnisotropy = 1;
    NSUInteger compareFunction = 0;
};

class MTLStencilDescriptor : public MTLObject
{
public:
    NSUInteger stencilCompareFunction = 7; // always
    NSUInteger stencilFailureOperation = 0, depthFailureOperation = 0, depthStencilPassOperation = 0;
    uint32_t readMask = 0xffffffffu, writeMask = 0xffffffffu;
};

class MTLDepthStencilDescriptor : public MTLObject
{
public:
    ~MTLDepthStencilDescriptor() override;
    NSUInteger depthCompareFunction = 7; // always
    bool depthWriteEnabled = false;
    MTLStencilDescriptor* frontFaceStencil = nullptr; // strong
    MTLStencilDescriptor* backFaceStencil = nullptr;  // strong
};

class MTLRenderPipelineColorAttachmentDescriptor : public MTLObject
{
public:
    MTLPixelFormat pixelFormat = MTLPixelFormatInvalid;
    bool blendingEnabled = false;
    NSUInteger sourceRGBBlendFactor = 1, destinationRGBBlendFactor = 0, rgbBlendOperation = 0;
    NSUInteger sourceAlphaBlendFactor = 1, destinationAlphaBlendFactor = 0, alphaBlendOperation = 0;
    NSUInteger writeMask = 15;
};

class MTLVertexAttributeDescriptor : public MTLObject
{
public:
    NSUInteger format = 0, offset = 0, bufferIndex = 0;
};

class MTLVertexBufferLayoutDescriptor : public MTLObject
{
public:
    NSUInteger stride = 0, stepFunction = 1, stepRate = 1;
};

class MTLVertexDescriptor : public MTLObject
{
public:
    enum { kAttributeCount = 31, kLayoutCount = 31 };
    MTLVertexDescriptor();
    ~MTLVertexDescriptor() override;
    MTLVertexAttributeDescriptor* attributes[kAttributeCount];
    MTLVertexBufferLayoutDescriptor* layouts[kLayoutCount];
};

class MTLFunction;
class MTLRenderPipelineDescriptor : public MTLObject
{
public:
    enum { kColorAttachmentCount = 8 };
    MTLRenderPipelineDescriptor();
    ~MTLRenderPipelineDescriptor() override;
    MTLFunction* vertexFunction = nullptr;   // strong
    MTLFunction* fragmentFunction = nullptr; // strong
    MTLVertexDescriptor* vertexDescriptor = nullptr; // strong
    MTLRenderPipelineColorAttachmentDescriptor* colorAttachments[kColorAttachmentCount];
    MTLPixelFormat depthAttachmentPixelFormat = MTLPixelFormatInvalid;
    MTLPixelFormat stencilAttachmentPixelFormat = MTLPixelFormatInvalid;
    NSUInteger sampleCount = 1;
};

class MTLTexture;
class MTLRenderPassAttachmentDescriptor : public MTLObject
{
public:
    ~MTLRenderPassAttachmentDescriptor() override;
    MTLTexture* texture = nullptr; // strong
    NSUInteger level = 0, slice = 0, depthPlane = 0;
    MTLLoadAction loadAction = MTLLoadActionDontCare;
    MTLStoreAction storeAction = MTLStoreActionDontCare;
    MTLTexture* resolveTexture = nullptr; // strong
    NSUInteger resolveLevel = 0, resolveSlice = 0, resolveDepthPlane = 0;
};

class MTLRenderPassColorAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    MTLClearColor clearColor = {0.0, 0.0, 0.0, 1.0};
};

class MTLRenderPassDepthAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    double clearDepth = 1.0;
};

class MTLRenderPassStencilAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    uint32_t clearStencil = 0;
};

class MTLRenderPassDescriptor : public MTLObject
{
public:
    enum { kColorAttachmentCount = 8 };
    MTLRenderPassDescriptor();
    ~MTLRenderPassDescriptor() override;
    MTLRenderPassColorAttachmentDescriptor* colorAttachments[kColorAttachmentCount];
    MTLRenderPassDepthAttachmentDescriptor* depthAttachment;
    MTLRenderPassStencilAttachmentDescriptor* stencilAttachment;
};

// ------------------------------------------------------------------ resources

class MTLDevice;

class MTLResource : public MTLObject
{
public:
    MTLDevice* device() const { return m_Device; }
    MTLResourceOptions resourceOptions() const { return m_Options; }

protected:
    MTLResource(MTLDevice* device, MTLResourceOptions options)
        : m_Device(device), m_Options(options) {}

private:
    MTLDevice* m_Device;
    MTLResourceOptions m_Options;
};

class MTLBuffer : public MTLResource
{
public:
    MTLBuffer(MTLDevice* device, NSUInteger length, MTLResourceOptions options);
    void* contents() { return m_Bytes.data(); }
    NSUInteger length() const { return m_Bytes.size(); }
    /// Checked against the length; recorded in `modifiedRanges`.
    void didModifyRange(NSRange range);
    std::vector<NSRange> modifiedRanges;

private:
    std::vector<uint8_t> m_Bytes;
};

class MTLTexture : public MTLResource
{
public:
    MTLTexture(MTLDevice* device, const MTLTextureDescriptor& desc);
    MTLTextureType textureType() const { return m_Type; }
    MTLPixelFormat pixelFormat() const { return m_Format; }
    NSUInteger width() const { return m_Width; }
    NSUInteger height() const { return m_Height; }
    NSUInteger depth() const { return m_Depth; }
    NSUInteger mipmapLevelCount() const { return m_Levels; }
    NSUInteger sampleCount() const { return m_Samples; }
    NSUInteger arrayLength() const { return m_ArrayLength; }
    MTLTextureUsage usage() const { return m_Usage; }
    /// Slices: 6 for a cube, else the array length.
    NSUInteger sliceCount() const { return m_Slices; }

    void replaceRegion(MTLRegion region, NSUInteger level, NSUInteger slice, const void* bytes, NSUInteger bytesPerRow, NSUInteger bytesPerImage);
    void replaceRegion(MTLRegion region, NSUInteger level, const void* bytes, NSUInteger bytesPerRow);
    void getBytes(void* bytes, NSUInteger bytesPerRow, NSUInteger bytesPerImage, MTLRegion region, NSUInteger level, NSUInteger slice) const;
    void getBytes(void* bytes, NSUInteger bytesPerRow, MTLRegion region, NSUInteger level) const;

    // The stand-in's memory: one image per slice and level, rows tightly packed
    // (for block-compressed formats, rows of 4 x 4 blocks).
    NSUInteger levelWidth(NSUInteger level) const;
    NSUInteger levelHeight(NSUInteger level) const;
    NSUInteger levelDepth(NSUInteger level) const;
    NSUInteger rowBytes(NSUInteger level) const;
    std::vector<uint8_t>* image(NSUInteger level, NSUInteger slice);
    const std::vector<uint8_t>* image(NSUInteger level, NSUInteger slice) const;

private:
    bool CheckRegion(const MTLRegion& region, NSUInteger level, NSUInteger slice, NSUInteger bytesPerRow) const;

    MTLTextureType m_Type;
    MTLPixelFormat m_Format;
    NSUInteger m_Width, m_Height, m_Depth, m_Levels, m_Samples, m_ArrayLength, m_Slices;
    MTLTextureUsage m_Usage;
    std::vector<std::vector<uint8_t>> m_Images;
};

class MTLSamplerState : public MTLObject
{
public:
    explicit MTLSamplerState(const MTLSamplerDescriptor& desc);
    MTLSamplerMinMagFilter minFilter, magFilter;
    MTLSamplerMipFilter mipFilter;
    MTLSamplerAddressMode sAddressMode, tAddressMode, rAddressMode;
    NSUInteger maxAnisotropy;
};

class MTLDepthStencilState : public MTLObject
{
public:
    explicit MTLDepthStencilState(const MTLDepthStencilDescriptor& desc);
    NSUInteger depthCompareFunction;
    bool depthWriteEnabled;
};

enum MTLFunctionType : NSUInteger
{
    MTLFunctionTypeVertex = 1,
    MTLFunctionTypeFragment = 2,
};

/// What the stand-in runs for a function (MetalExecution.h); built from the
/// function's execution line when its library is made.
struct MetalExecution;

/// A function of a library: its name, its kind, and how the stand-in executes it
/// (no execution: the function compiles but draws nothing).
class MTLFunction : public MTLObject
{
public:
    const std::string& name() const { return functionName; }
    MTLFunctionType functionType() const { return type; }
    const MetalExecution* execution() const { return executionDescription.get(); }

    std::string functionName;
    MTLFunctionType type = MTLFunctionTypeVertex;
    std::shared_ptr<const MetalExecution> executionDescription;
};

/// The functions found in a source: each declared with the keyword `vertex` or `fragment`.
class MTLLibrary : public MTLObject
{
public:
    /// A new function (count of one), or nil for a name the library lacks.
    MTLFunction* newFunctionWithName(const char* name);
    std::vector<std::string> functionNames() const;

    struct Entry
    {
        std::string name;
        MTLFunctionType type;
        std::shared_ptr<const MetalExecution> execution;
    };
    std::vector<Entry> entries;
};

/// A render pipeline: a copy of its description as the rasteriser uses it.
class MTLRenderPipelineState : public MTLObject
{
public:
    ~MTLRenderPipelineState() override;
    struct ColorAttachment
    {
        MTLPixelFormat pixelFormat = MTLPixelFormatInvalid;
        bool blendingEnabled = false;
        NSUInteger sourceRGBBlendFactor = 1, destinationRGBBlendFactor = 0, rgbBlendOperation = 0;
        NSUInteger sourceAlphaBlendFactor = 1, destinationAlphaBlendFactor = 0, alphaBlendOperation = 0;
        NSUInteger writeMask = 15;
    };
    struct Attribute
    {
        NSUInteger format = 0, offset = 0, bufferIndex = 0;
    };
    struct Layout
    {
        NSUInteger stride = 0, stepFunction = 1, stepRate = 1;
    };
    MTLFunction* vertexFunction = nullptr;   // strong
    MTLFunction* fragmentFunction = nullptr; // strong
    ColorAttachment colorAttachments[8];
    Attribute attributes[31];
    Layout layouts[31];
    MTLPixelFormat depthAttachmentPixelFormat = MTLPixelFormatInvalid;
    MTLPixelFormat stencilAttachmentPixelFormat = MTLPixelFormatInvalid;
    NSUInteger sampleCount = 1;
};

// ------------------------------------------------------------------- commands

class MTLCommandQueue;
class MTLCommandBuffer;
class MTLDrawable;
/// An encoder's state at a draw and the draw's arguments (MetalExecution.h).
struct MetalDrawState;

/// What an encoder recorded: a line of the command log plus what execution needs.
struct MTLRecordedCommand
{
    enum Kind
    {
        kRenderPass,
        kRenderCommand,
        kEndRenderPass,
        kCopyTexture,
        kGenerateMipmaps,
        kSynchronize,
        kPresent,
    };
    Kind kind;
    std::string text;
    MTLRenderPassDescriptor* pass = nullptr; // strong, for kRenderPass and kEndRenderPass
    MTLTexture* source = nullptr;            // strong
    MTLTexture* destination = nullptr;       // strong
    NSUInteger sourceSlice = 0, sourceLevel = 0, destinationSlice = 0, destinationLevel = 0;
    MTLOrigin sourceOrigin = {0, 0, 0}, destinationOrigin = {0, 0, 0};
    MTLSize size = {0, 0, 0};
    MTLDrawable* drawable = nullptr; // strong
    /// For a draw: the encoder's state and the draw's arguments, which `commit` rasterises.
    std::shared_ptr<const MetalDrawState> draw;
};

class MTLCommandEncoder : public MTLObject
{
public:
    void endEncoding();
    bool isEnded() const { return m_Ended; }

protected:
    explicit MTLCommandEncoder(MTLCommandBuffer* buffer);
    ~MTLCommandEncoder() override;
    /// Appends to the command buffer's log; false (and nothing recorded) after endEncoding.
    bool Record(MTLRecordedCommand command);
    virtual void OnEnd() {}
    MTLCommandBuffer* m_Buffer; // strong

private:
    bool m_Ended = false;
};

enum MTLPrimitiveType : NSUInteger
{
    MTLPrimitiveTypePoint = 0,
    MTLPrimitiveTypeLine = 1,
    MTLPrimitiveTypeLineStrip = 2,
    MTLPrimitiveTypeTriangle = 3,
    MTLPrimitiveTypeTriangleStrip = 4,
};
enum MTLIndexType : NSUInteger
{
    MTLIndexTypeUInt16 = 0,
    MTLIndexTypeUInt32 = 1,
};

/// Records its state changes and draws; `commit` rasterises the triangle draws.
class MTLRenderCommandEncoder : public MTLCommandEncoder
{
public:
    MTLRenderCommandEncoder(MTLCommandBuffer* buffer, MTLRenderPassDescriptor* pass);
    void setViewport(MTLViewport viewport);
    void setScissorRect(MTLScissorRect rect);
    void setRenderPipelineState(MTLRenderPipelineState* state);
    void setDepthStencilState(MTLDepthStencilState* state);
    void setStencilReferenceValue(uint32_t value);
    void setCullMode(NSUInteger mode);
    void setFrontFacingWinding(NSUInteger winding);
    void setTriangleFillMode(NSUInteger mode);
    void setDepthBias(float bias, float slopeScale, float clamp);
    void setVertexBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index);
    void setFragmentBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index);
    void setVertexTexture(MTLTexture* texture, NSUInteger index);
    void setFragmentTexture(MTLTexture* texture, NSUInteger index);
    void setVertexSamplerState(MTLSamplerState* sampler, NSUInteger index);
    void setFragmentSamplerState(MTLSamplerState* sampler, NSUInteger index);
    void drawPrimitives(MTLPrimitiveType type, NSUInteger vertexStart, NSUInteger vertexCount);
    void drawIndexedPrimitives(MTLPrimitiveType type, NSUInteger indexCount, MTLIndexType indexType, MTLBuffer* indexBuffer, NSUInteger indexBufferOffset);
    MTLRenderPassDescriptor* passDescriptor() const { return m_Pass; }

private:
    void OnEnd() override;
    void Hold(MTLObject* object);
    void RecordDraw(std::string text);
    MTLRenderPassDescriptor* m_Pass; // strong
    std::shared_ptr<MetalDrawState> m_DrawState; // what the next draw sees
};

class MTLBlitCommandEncoder : public MTLCommandEncoder
{
public:
    explicit MTLBlitCommandEncoder(MTLCommandBuffer* buffer);
    void copyFromTexture(MTLTexture* source, NSUInteger sourceSlice, NSUInteger sourceLevel, MTLOrigin sourceOrigin, MTLSize sourceSize,
                         MTLTexture* destination, NSUInteger destinationSlice, NSUInteger destinationLevel, MTLOrigin destinationOrigin);
    /// Fills every level below 0 from the one above by a 2 x 2 box filter.
    void generateMipmapsForTexture(MTLTexture* texture);
    void synchronizeResource(MTLResource* resource);
};

class MTLCommandBuffer : public MTLObject
{
public:
    typedef std::function<void(MTLCommandBuffer*)> Handler;

    explicit MTLCommandBuffer(MTLCommandQueue* queue);
    ~MTLCommandBuffer() override;
    MTLRenderCommandEncoder* renderCommandEncoderWithDescriptor(MTLRenderPassDescriptor* pass);
    MTLBlitCommandEncoder* blitCommandEncoder();
    void presentDrawable(MTLDrawable* drawable);
    void addCompletedHandler(Handler handler);
    /// Queues the buffer for the stand-in's GPU thread; a second commit is refused.
    void commit();
    /// Blocks until the buffer ran and its completion handlers returned.
    void waitUntilCompleted();
    MTLCommandBufferStatus status() const;
    MTLCommandQueue* commandQueue() const { return m_Queue; }

    /// The recorded commands, one line each, in order.
    std::vector<std::string> commandLog() const;

private:
    friend class MTLCommandEncoder;
    friend class MTLRenderCommandEncoder;
    friend class MTLBlitCommandEncoder;
    friend struct MetalGpuThread;
    bool BeginEncoder(const char* what);
    void Execute();
    void Complete();

    MTLCommandQueue* m_Queue; // strong
    std::vector<MTLRecordedCommand> m_Commands;
    std::vector<Handler> m_Handlers;
    std::vector<MTLObject*> m_Held; // strong: what the recorded commands use
    MTLCommandEncoder* m_OpenEncoder = nullptr;
    struct State;
    State* m_State;
};

class MTLCommandQueue : public MTLObject
{
public:
    explicit MTLCommandQueue(MTLDevice* device)
        : m_Device(device) {}
    /// An autoreleased new command buffer.
    MTLCommandBuffer* commandBuffer();
    MTLDevice* device() const { return m_Device; }

private:
    MTLDevice* m_Device;
};

class MTLDevice : public MTLObject
{
public:
    explicit MTLDevice(std::string name, bool lowPower = false);
    const std::string& name() const { return m_Name; }
    bool isLowPower() const { return m_LowPower; }
    bool supportsSampleCount(NSUInteger count) const;
    /// Whether the device samples block-compressed textures (true on the stand-in).
    bool supportsBCTextureCompression() const { return true; }

    MTLCommandQueue* newCommandQueue();
    MTLBuffer* newBufferWithLength(NSUInteger length, MTLResourceOptions options);
    MTLBuffer* newBufferWithBytes(const void* bytes, NSUInteger length, MTLResourceOptions options);
    MTLTexture* newTextureWithDescriptor(MTLTextureDescriptor* desc);
    MTLSamplerState* newSamplerStateWithDescriptor(MTLSamplerDescriptor* desc);
    MTLDepthStencilState* newDepthStencilStateWithDescriptor(MTLDepthStencilDescriptor* desc);
    /// Nil with an error for a description the rasteriser cannot run (see README.md).
    MTLRenderPipelineState* newRenderPipelineStateWithDescriptor(MTLRenderPipelineDescriptor* desc, NSError** error);
    /// The library of an ASCII source's `vertex` and `fragment` functions; nil with an
    /// error for a source without one, with bytes that are not ASCII or with a malformed
    /// execution line. A library may come with an error object holding warnings.
    MTLLibrary* newLibraryWithSource(const char* source, NSError** error);

private:
    std::string m_Name;
    bool m_LowPower;
};

class MTLDrawable : public MTLObject
{
public:
    MTLDrawable(MTLDevice* device, MTLPixelFormat format, NSUInteger width, NSUInteger height);
    ~MTLDrawable() override;
    MTLTexture* texture() const { return m_Texture; }
    bool presented() const { return m_Presented; }

private:
    friend class MTLCommandBuffer;
    MTLTexture* m_Texture; // strong
    bool m_Presented = false;
};

/// A headless layer: hands out drawables of its drawable size.
class CAMetalLayer : public MTLObject
{
public:
    ~CAMetalLayer() override;
    MTLDevice* device = nullptr; // strong
    MTLPixelFormat pixelFormat = MTLPixelFormatBGRA8Unorm;
    struct
    {
        double width, height;
    } drawableSize = {0.0, 0.0};
    bool framebufferOnly = true;
    /// An autoreleased drawable with a BGRA8 texture of the drawable size, or
    /// nil without a device or size, or when refused (test hook "drawable").
    MTLDrawable* nextDrawable();
};

/// All devices of the system (the stand-in's one when enabled); retained.
std::vector<MTLDevice*> MTLCopyAllDevices();
MTLDevice* MTLCreateSystemDefaultDevice();
/// The framework bundle, or null while the stand-in reports no device.
NSBundle_Metal* MTLFrameworkBundle();

/// Bytes of one pixel (or of one 4 x 4 block for the compressed formats); 0 for
/// formats the stand-in does not know.
NSUInteger MTLPixelFormatBytes(MTLPixelFormat format);
bool MTLPixelFormatIsCompressed(MTLPixelFormat format);
