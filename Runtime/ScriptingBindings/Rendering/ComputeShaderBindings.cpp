// The internal calls of ComputeShader (kernel parameters and dispatch) and
// ComputeBuffer (a device buffer owned by its managed wrapper's pointer field).

#include <cstdint>

#include "Runtime/Math/Vector4.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/Shaders/ScriptingStringToProperty.h"
#include "Runtime/Textures/ComputeBuffer.h"
#include "Runtime/Textures/ComputeShader.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// The managed object owns the native buffer through this field: InitBuffer fills it and
// DestroyBuffer deletes what it points to.
typedef ScriptingObjectWithIntPtrField<ComputeBuffer> BufferWrapper;

// Turns a managed string into the index by which properties are compared. Kernel names go through
// the same lookup as parameter names.
Lumora::FastPropertyName ComputePropertyOf(MonoString* name)
{
    ICallString text(name);
    Lumora::FastPropertyName property;
    property.index = ScriptingStringToProperty(text);
    return property;
}

/// The whole contents of a managed array of 4-byte elements as one parameter value.
void SetArrayParam(MonoObject* self, MonoString* name, MonoArray* values)
{
    // The name is resolved first, then the shader, then the array, which decides the error a
    // script sees when several arguments are bad.
    const Lumora::FastPropertyName property = ComputePropertyOf(name);
    ComputeShader& shader = Self<ComputeShader>(self);
    // The element type stands for any 4-byte value. Floats and ints are passed on as raw bits,
    // with no conversion, so one function serves both SetFloats and SetInts.
    ScriptingArrayView<uint32_t> elements(values);
    // The size is in bytes: three elements make 12.
    shader.SetValueParam(property, (int)(elements.length * 4), elements.data);
}

// OrvelEngine.ComputeShader

int ComputeShader_CUSTOM_FindKernel(MonoObject* self, MonoString* name)
{
    const Lumora::FastPropertyName property = ComputePropertyOf(name);
    return Self<ComputeShader>(self).FindKernel(property);
}

void ComputeShader_CUSTOM_SetFloat(MonoObject* self, MonoString* name, float value)
{
    const Lumora::FastPropertyName property = ComputePropertyOf(name);
    Self<ComputeShader>(self).SetValueParam(property, 4, &value);
}

void ComputeShader_CUSTOM_SetInt(MonoObject* self, MonoString* name, int value)
{
    const Lumora::FastPropertyName property = ComputePropertyOf(name);
    // The integer's own bits are passed, not a float of the same value, so the shader parameter
    // should be declared as an integer.
    Self<ComputeShader>(self).SetValueParam(property, 4, &value);
}

void ComputeShader_CUSTOM_INTERNAL_CALL_SetVector(MonoObject* self, MonoString* name, const Vector4f& value)
{
    const Lumora::FastPropertyName property = ComputePropertyOf(name);
    // Four floats of 4 bytes each, read straight from the vector.
    Self<ComputeShader>(self).SetValueParam(property, 16, &value);
}

void ComputeShader_CUSTOM_Internal_SetFloats(MonoObject* self, MonoString* name, MonoArray* values)
{
    SetArrayParam(self, name, values);
}

void ComputeShader_CUSTOM_Internal_SetInts(MonoObject* self, MonoString* name, MonoArray* values)
{
    SetArrayParam(self, name, values);
}

void ComputeShader_CUSTOM_SetTexture(MonoObject* self, int kernelIndex, MonoString* name, MonoObject* texture)
{
    const Lumora::FastPropertyName property = ComputePropertyOf(name);
    // The texture is resolved before the shader, the reverse of SetBuffer below. The shader is
    // given the texture's ID and dimension, not the object.
    Texture& source = Self<Texture>(texture);
    Self<ComputeShader>(self).SetTextureParam((unsigned)kernelIndex, property, source.GetTextureID(),
                                              source.GetDimension());
}

void ComputeShader_CUSTOM_SetBuffer(MonoObject* self, int kernelIndex, MonoString* name, MonoObject* buffer)
{
    const Lumora::FastPropertyName property = ComputePropertyOf(name);
    ComputeShader& shader = Self<ComputeShader>(self);
    // A null or released buffer raises here, before anything is set on the shader. Only the device
    // handle is passed on, so a buffer created later in the same wrapper has to be set again.
    ComputeBuffer& native = BufferWrapper(buffer).GetRef();
    shader.SetBufferParam((unsigned)kernelIndex, property, native.GetBufferHandle());
}

void ComputeShader_CUSTOM_Dispatch(MonoObject* self, int kernelIndex, int x, int y, int z)
{
    // The index is converted to unsigned, so -1 arrives as 4294967295; the range is not checked
    // here. The same applies to the two setters that take a kernel.
    Self<ComputeShader>(self).DispatchComputeShader((unsigned)kernelIndex, x, y, z);
}

// OrvelEngine.ComputeBuffer

void ComputeBuffer_CUSTOM_InitBuffer(MonoObject* self, int count, int stride, int type)
{
    // The step through uint32_t prevents sign extension: a count of -1 becomes 4294967295 and not
    // a 64-bit value with all bits set.
    BufferWrapper(self).SetPtr(new ComputeBuffer((uint64_t)(uint32_t)count, (uint64_t)(uint32_t)stride, (uint32_t)type));
}

// Deleting a null pointer has no effect, so a wrapper without a buffer may be destroyed too.
void ComputeBuffer_CUSTOM_DestroyBuffer(MonoObject* self)
{
    // The pointer field stays as it is: the managed side clears it.
    delete BufferWrapper(self).GetPtr();
}

int ComputeBuffer_Get_Custom_PropCount(MonoObject* self)
{
    return (int)BufferWrapper(self).GetRef().GetCount();
}

int ComputeBuffer_Get_Custom_PropStride(MonoObject* self)
{
    return (int)BufferWrapper(self).GetRef().GetStride();
}

// The length of the view counts the array's own elements although the view is typed as bytes, so
// it is multiplied by elementSize: 10 elements of 16 bytes give 160. The multiplication is done in
// 64 bits so that it cannot overflow an int.
void ComputeBuffer_CUSTOM_InternalSetData(MonoObject* self, MonoArray* data, int elementSize)
{
    ComputeBuffer& buffer = BufferWrapper(self).GetRef();
    ScriptingArrayView<uint8_t> bytes(data);
    buffer.SetData(bytes.data, (uint64_t)(uint32_t)(int)((int64_t)bytes.length * elementSize));
}

void ComputeBuffer_CUSTOM_InternalGetData(MonoObject* self, MonoArray* data, int elementSize)
{
    ComputeBuffer& buffer = BufferWrapper(self).GetRef();
    ScriptingArrayView<uint8_t> bytes(data);
    // The managed array's own memory is the destination, with its size worked out as in SetData,
    // so the script's array is filled in place.
    buffer.GetData(bytes.data, (uint64_t)(uint32_t)(int)((int64_t)bytes.length * elementSize));
}

void ComputeBuffer_CUSTOM_CopyCount(MonoObject* source, MonoObject* destination, int destinationOffset)
{
    // Uses GetPtr for both buffers, unlike the calls above, so a null one does not raise here but
    // reaches CopyCount.
    ComputeBuffer::CopyCount(BufferWrapper(source).GetPtr(), BufferWrapper(destination).GetPtr(),
                             (uint32_t)destinationOffset);
}
}

void ExportOrvelEngineComputeShaderBindings()
{
// The include expands inside the function body, so the calls are registered when this function
// runs. The table macro has to be defined before it.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/ComputeShaderBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
