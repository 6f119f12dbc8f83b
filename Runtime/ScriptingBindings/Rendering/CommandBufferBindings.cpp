/*
 * Lets scripts fill native RenderingCommandBuffer objects with rendering commands. A managed
 * command buffer keeps its native one in a pointer field, which InitBuffer sets and ReleaseBuffer
 * clears; the calls in between reach it through Self, which raises once the field is null. Managed
 * arguments are first turned into native pointers, property names and enum values, and then handed
 * to the matching Add function. Two functions outside the anonymous namespace convert between
 * managed and native buffers for other bindings, and the export function registers the whole table
 * in one step.
 */
#include "Runtime/ScriptingBindings/Rendering/CommandBufferBindings.h"

#include <string>

#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Textures/ComputeBuffer.h"
#include "Runtime/Textures/Texture.h"

// Only pointers to these two types pass through here, so their declarations are enough.
class Mesh;
class Renderer;

namespace
{
// A view of the managed object's pointer field. GetPtr hands back the field for the caller to
// test, while GetRef raises when it is null.
typedef ScriptingObjectWithIntPtrField<RenderingCommandBuffer> ScriptingCommandBuffer;

/// The receiver's native buffer; a null or released buffer raises "GetRef".
RenderingCommandBuffer& Self(MonoObject* self)
{
    return ScriptingCommandBuffer(self).GetRef();
}

// Uses GetPtr and not GetRef, so a null result is not stopped here but goes on to the recording
// function.
template<class T>
T* ObjectPtr(MonoObject* wrapper)
{
    return ReadOnlyScriptingObjectOfType<T>(wrapper).GetPtr();
}

/// A material property block's sheet; null for a null block.
ShaderPropertySheet* SheetOf(MonoObject* properties)
{
    return ScriptingObjectWithIntPtrField<ShaderPropertySheet>(properties).GetPtr();
}

// The id is already the index of a property, so it is stored directly and no string is looked up.
Lumora::FastPropertyName PropertyName(int nameID)
{
    Lumora::FastPropertyName name;
    name.index = nameID;
    return name;
}

/// The depth format of a temporary render target from its depth bits.
DepthBufferFormat DepthFormatForBits(int depthBuffer)
{
    // For example 0 or less gives 0, 16 gives 1 and 24 gives 2; every count above 16 falls into
    // the last group.
    return (DepthBufferFormat)(depthBuffer <= 0 ? 0 : (depthBuffer <= 16 ? 1 : 2));
}

// Overwrites the pointer field without reading it, so it belongs to an object that holds no buffer
// yet. The reference that comes with the new buffer is the one ReleaseBuffer gives back.
void CommandBuffer_CUSTOM_InitBuffer(MonoObject* buffer)
{
    ScriptingCommandBuffer(buffer).SetPtr(ORVEL_NEW(RenderingCommandBuffer, kMemRenderer)());
}

void CommandBuffer_CUSTOM_ReleaseBuffer(MonoObject* self)
{
    // m_Ptr is cleared first: a second release finds nothing to drop.
    ScriptingCommandBuffer buffer(self);
    // GetPtr is used because releasing an empty object is allowed, where Self would raise.
    RenderingCommandBuffer* native = buffer.GetPtr();
    if (native == nullptr)
        return;
    buffer.SetPtr(nullptr);
    // Drops only the reference of this managed object. A buffer that others still hold lives on,
    // though this object can no longer reach it.
    native->Release();
}

MonoString* CommandBuffer_Get_Custom_PropName(MonoObject* self)
{
    return scripting_string_new(Self(self).GetName().c_str());
}

void CommandBuffer_Set_Custom_PropName(MonoObject* self, MonoString* name)
{
    // The buffer is resolved before the name is converted, so a released buffer raises whatever
    // the name is.
    RenderingCommandBuffer& buffer = Self(self);
    // Kept in a local string so that the pointer from c_str() stays valid throughout SetName.
    const std::string text = ICallString(name).AsUTF8();
    buffer.SetName(text.c_str());
}

int CommandBuffer_Get_Custom_PropSizeInBytes(MonoObject* self) { return (int)Self(self).GetSizeInBytes(); }
void CommandBuffer_CUSTOM_Clear(MonoObject* self) { Self(self).ClearCommands(); }

// The matrix comes by reference from the managed side. The native function takes it first, ahead
// of the mesh, so the argument order differs from the managed call.
void CommandBuffer_CUSTOM_INTERNAL_CALL_DrawMesh(MonoObject* self, MonoObject* mesh, const Matrix4x4f& matrix,
                                                 MonoObject* material, int submeshIndex, int shaderPass,
                                                 MonoObject* properties)
{
    Self(self).AddDrawMesh(matrix, ObjectPtr<Mesh>(mesh), ObjectPtr<Orvel::Material>(material), submeshIndex,
                           shaderPass, SheetOf(properties));
}

void CommandBuffer_CUSTOM_DrawRenderer(MonoObject* self, MonoObject* renderer, MonoObject* material,
                                       int submeshIndex, int shaderPass)
{
    Self(self).AddDrawRenderer(ObjectPtr<Renderer>(renderer), ObjectPtr<Orvel::Material>(material), submeshIndex,
                               shaderPass);
}

void CommandBuffer_CUSTOM_INTERNAL_CALL_DrawProcedural(MonoObject* self, const Matrix4x4f& matrix,
                                                       MonoObject* material, int shaderPass, int topology,
                                                       int vertexCount, int instanceCount, MonoObject* properties)
{
    // The cast does not check the topology, so the number must already be a valid GfxPrimitiveType
    // value. The same holds for the indirect variant.
    Self(self).AddDrawProcedural(matrix, ObjectPtr<Orvel::Material>(material), shaderPass, (GfxPrimitiveType)topology,
                                 vertexCount, instanceCount, SheetOf(properties));
}

void CommandBuffer_CUSTOM_INTERNAL_CALL_DrawProceduralIndirect(MonoObject* self, const Matrix4x4f& matrix,
                                                               MonoObject* material, int shaderPass, int topology,
                                                               MonoObject* bufferWithArgs, int argsOffset,
                                                               MonoObject* properties)
{
    // The arguments buffer is tested before the command buffer: a released
    // command buffer with a null arguments buffer only logs.
    ComputeBuffer* arguments = ScriptingObjectWithIntPtrField<ComputeBuffer>(bufferWithArgs).GetPtr();
    if (arguments == nullptr)
    {
        ErrorString("CommandBuffer.DrawProceduralIndirect with null buffer");
        return;
    }
    // The command is given the handle of the arguments buffer and not the ComputeBuffer object,
    // which is why the pointer has to be tested before it is followed.
    Self(self).AddDrawProceduralIndirect(matrix, ObjectPtr<Orvel::Material>(material), shaderPass,
                                         (GfxPrimitiveType)topology, arguments->GetBufferHandle(), argsOffset,
                                         SheetOf(properties));
}

void CommandBuffer_CUSTOM_SetRenderTarget_Single(MonoObject* self, const RenderTextureParam& target, int mipLevel,
                                                 int cubemapFace)
{
    Self(self).AddSetRenderTarget(target, mipLevel, (CubemapFace)cubemapFace);
}

void CommandBuffer_CUSTOM_SetRenderTarget_ColDepth(MonoObject* self, const RenderTextureParam& color,
                                                   const RenderTextureParam& depth, int mipLevel, int cubemapFace)
{
    // A single colour target takes the path for several: its address serves as an array of one
    // element.
    Self(self).AddSetRenderTarget(1, &color, depth, mipLevel, (CubemapFace)cubemapFace);
}

void CommandBuffer_CUSTOM_SetRenderTarget_Multiple(MonoObject* self, MonoArray* colors,
                                                   const RenderTextureParam& depth)
{
    RenderingCommandBuffer& buffer = Self(self);
    const ScriptingArrayView<RenderTextureParam> given(colors);
    // The upper limit is the size of the local array below. Nine targets, or none, log an error
    // and record nothing, which leaves the earlier commands as they were.
    if (given.length < 1 || given.length > 8)
    {
        ErrorString("Invalid color buffer count for SetRenderTarget");
        return;
    }
    RenderTextureParam targets[8];
    // Only the given entries are copied. The count is passed along with the array, so the unused
    // rest has no meaning.
    for (uint32_t i = 0; i < given.length; ++i)
        targets[i] = given.data[i];
    // The managed call has no mip level or cube face of its own, so level 0 and face -1 are filled
    // in here.
    buffer.AddSetRenderTarget((int)given.length, targets, depth, 0, (CubemapFace)-1);
}

void CommandBuffer_CUSTOM_Blit_Texture(MonoObject* self, MonoObject* source, const RenderTextureParam& dest,
                                       MonoObject* material, int pass)
{
    RenderingCommandBuffer& buffer = Self(self);
    // The source is described by its instance ID rather than by a pointer to the texture. The
    // command buffer was resolved above, so a released one raises before the source is looked at.
    const RenderTextureParam sourceParam(15, -1, ReadOnlyScriptingObjectOfType<Texture>(source).GetInstanceIDFromNativeObject());
    buffer.AddBlitRenderTarget(sourceParam, dest, ObjectPtr<Orvel::Material>(material), pass);
}

void CommandBuffer_CUSTOM_Blit_Identifier(MonoObject* self, const RenderTextureParam& source,
                                          const RenderTextureParam& dest, MonoObject* material, int pass)
{
    Self(self).AddBlitRenderTarget(source, dest, ObjectPtr<Orvel::Material>(material), pass);
}

// The nameID is what identifies the temporary target later on: ReleaseTemporaryRT has to be given
// the same one. The depth bits become one of three formats, so 24 and 32 bits request the same
// thing.
void CommandBuffer_CUSTOM_GetTemporaryRT(MonoObject* self, int nameID, int width, int height, int depthBuffer,
                                         int filter, int format, int readWrite, int antiAliasing)
{
    Self(self).AddGetTempRT(PropertyName(nameID), width, height, (RenderTextureFormat)format,
                            DepthFormatForBits(depthBuffer), filter, readWrite, antiAliasing);
}

void CommandBuffer_CUSTOM_ReleaseTemporaryRT(MonoObject* self, int nameID)
{
    Self(self).AddReleaseTempRT(PropertyName(nameID));
}

void CommandBuffer_CUSTOM_INTERNAL_CALL_ClearRenderTarget(MonoObject* self, unsigned char clearDepth,
                                                          unsigned char clearColor, const ColorRGBAf& color,
                                                          float depth)
{
    // Colour contributes bit 1 and depth contributes bits 2 and 4 together, so clearing both gives
    // 7 and depth alone gives 6. With neither, the command is still recorded, with flags 0.
    const unsigned flags = (clearColor != 0 ? 1u : 0u) | (clearDepth != 0 ? 6u : 0u);
    Self(self).AddClearRenderTarget(flags, color, depth, 0);
}

void CommandBuffer_CUSTOM_SetGlobalFloat(MonoObject* self, int nameID, float value)
{
    Self(self).AddSetGlobalFloat(PropertyName(nameID), value);
}

void CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalVector(MonoObject* self, int nameID, const Vector4f& value)
{
    Self(self).AddSetGlobalVector(PropertyName(nameID), value);
}

// A colour is recorded as a vector.
void CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalColor(MonoObject* self, int nameID, const ColorRGBAf& value)
{
    // The components keep their order, r to a becoming x to w, and no colour-space conversion
    // takes place here.
    Self(self).AddSetGlobalVector(PropertyName(nameID), Vector4f(value.r, value.g, value.b, value.a));
}

void CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalMatrix(MonoObject* self, int nameID, const Matrix4x4f& value)
{
    Self(self).AddSetGlobalMatrix(PropertyName(nameID), value);
}

void CommandBuffer_CUSTOM_SetGlobalTexture_Impl(MonoObject* self, int nameID, const RenderTextureParam& texture)
{
    Self(self).AddSetGlobalTexture(PropertyName(nameID), texture);
}

void CommandBuffer_CUSTOM_SetShadowSamplingMode_Impl(MonoObject* self, const RenderTextureParam& shadowMap, int mode)
{
    Self(self).AddSetShadowSamplingMode(shadowMap, (ShadowSamplingMode)mode);
}

// The callback arrives as a bare address. It has to be a function that takes one int and returns
// nothing, because the cast cannot verify that.
void CommandBuffer_CUSTOM_IssuePluginEventInternal(MonoObject* self, void* callback, int eventID)
{
    Self(self).AddIssuePluginEvent(reinterpret_cast<void (*)(int)>(callback), eventID);
}
}

MonoArray* CommandBuffersToScripting(const dynamic_array<RenderingCommandBuffer*>& buffers)
{
    MonoClass* klass = GetCoreScriptingClasses().commandBuffer;
    // The elements are references to objects, hence the size of a pointer. An empty list gives an
    // empty array, not null.
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), (uint32_t)buffers.size());
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        MonoObject* managed = scripting_object_new(klass);
        // The pointer is stored directly, without InitBuffer, so that the managed object shares
        // the existing buffer instead of getting a new one. The entries must not be null, as each
        // is dereferenced on the next line.
        ScriptingCommandBuffer(managed).SetPtr(buffers[i]);
        // Balances the Release in ReleaseBuffer. Without it, a script that releases its object
        // would drop the reference of the native holder.
        buffers[i]->AddRef();
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, managed);
    }
    return array;
}

RenderingCommandBuffer* CommandBufferPtr(MonoObject* buffer)
{
    // Does not raise, unlike Self, so the caller has to handle null.
    return ScriptingCommandBuffer(buffer).GetPtr();
}

// Both macros must be defined before the include, which uses them to build the name and function
// arrays and their count. The group name becomes part of those identifiers.
#define ORVEL_ICALL_GROUP RenderingCommandBuffer
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/CommandBufferBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Adding or removing a call in the table stops the build until this number is changed with it.
static_assert(kRenderingCommandBuffer_IcallCount == 25, "25 internal calls");

void ExportRenderingCommandBufferBindings()
{
    // The two arrays run in parallel: the name at an index belongs to the function at the same
    // index.
    RegisterInternalCallTable(s_RenderingCommandBuffer_IcallNames, s_RenderingCommandBuffer_IcallFuncs,
                              kRenderingCommandBuffer_IcallCount);
}
