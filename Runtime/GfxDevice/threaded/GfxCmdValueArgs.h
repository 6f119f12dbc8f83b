#pragma once

// How plain values travel in a generated command (GfxCommandArgs.h): the
// field each parameter type is written as and the argument the real device
// gets back from it, numbers, enums and structures as they are, client
// objects as the real objects they stand for, and the values an operation
// carries narrower, clamped or required.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"

/// The field of an argument that travels only after the record: it takes no
/// place in the record.
struct GfxCmdNoField
{
};
template<class Field>
constexpr bool GfxCmdTakesPlace()
{
    return !std::is_same<Field, GfxCmdNoField>::value;
}

/// Values passed as they are (numbers, pointers to objects the real device
/// shares with the client, structures by value).
template<class P, class = void>
struct GfxCmdArg
{
    static_assert(std::is_trivially_copyable<P>::value, "a command argument is copied bytewise");
    typedef P Field;
    static const P& Encode(const P& value) { return value; }
    static const P& Real(const Field& field) { return field; }
};

template<>
struct GfxCmdArg<bool>
{
    typedef uint32_t Field;
    static Field Encode(bool value) { return value ? 1u : 0u; }
    static bool Real(Field field) { return field != 0; }
};

template<class P>
struct GfxCmdArg<P, typename std::enable_if<std::is_enum<P>::value>::type>
{
    static_assert(sizeof(P) <= 4, "enums travel as 32-bit values");
    typedef uint32_t Field;
    static Field Encode(P value) { return (Field)value; }
    static P Real(Field field) { return (P)field; }
};

/// Structures passed by reference travel by value.
template<class T>
struct GfxCmdArg<const T&> : GfxCmdArg<T>
{
};

/// An object the device fills in travels as its address.
template<class T>
struct GfxCmdArg<T&>
{
    typedef T* Field;
    static Field Encode(T& value) { return &value; }
    static T& Real(Field field) { return *field; }
};

/// A client object standing for a real one (a state of the fast caches, a
/// buffer): the real device gets the real object, kept in the client object.
template<class Base, class Proxy, auto Member>
struct GfxCmdProxyArg
{
    typedef Base* Field;
    static Field Encode(Base* object) { return object; }
    static auto Real(Field object) { return object != nullptr ? static_cast<const Proxy*>(object)->*Member : nullptr; }
};

#define GFX_CMD_PROXY_ARG(Base, Proxy, member) \
    template<> \
    struct GfxCmdArg<Base*> : GfxCmdProxyArg<Base, Proxy, &Proxy::member> \
    { \
    };
GFX_CMD_PROXY_ARG(const DeviceBlendState, ClientDeviceBlendState, internalState)
GFX_CMD_PROXY_ARG(const DeviceDepthState, ClientDeviceDepthState, internalState)
GFX_CMD_PROXY_ARG(const DeviceStencilState, ClientDeviceStencilState, internalState)
GFX_CMD_PROXY_ARG(const DeviceRasterState, ClientDeviceRasterState, internalState)
GFX_CMD_PROXY_ARG(GfxBuffer, ThreadedBuffer, realBuffer)
GFX_CMD_PROXY_ARG(GPUSkinPoseBuffer, ThreadedGPUSkinPoseBuffer, realBuffer)
GFX_CMD_PROXY_ARG(VertexDeclaration, ThreadedVertexDeclaration, realDeclaration)
GFX_CMD_PROXY_ARG(RenderSurfaceBase, ClientDeviceRenderSurface, internalHandle)
GFX_CMD_PROXY_ARG(const RenderSurfaceBase, ClientDeviceRenderSurface, internalHandle)
#undef GFX_CMD_PROXY_ARG

/// A client render surface: the real device gets the surface's internalHandle.
template<>
struct GfxCmdArg<RenderSurfaceHandle>
{
    typedef RenderSurfaceBase* Field;
    static Field Encode(RenderSurfaceHandle surface) { return surface.object; }
    static RenderSurfaceHandle Real(Field surface)
    {
        return RenderSurfaceHandle(surface != nullptr ? static_cast<ClientDeviceRenderSurface*>(surface)->internalHandle
                                                      : nullptr);
    }
};
template<>
struct GfxCmdArg<RenderSurfaceHandle&> : GfxCmdArg<RenderSurfaceHandle>
{
};

/// A stream source: its buffer gives way to the real buffer.
template<>
struct GfxCmdArg<const VertexStreamSource&>
{
    typedef VertexStreamSource Field;
    static const Field& Encode(const VertexStreamSource& source) { return source; }
    static VertexStreamSource Real(const Field& source)
    {
        VertexStreamSource real = source;
        real.buffer = GfxCmdArg<GfxBuffer*>::Real(source.buffer);
        return real;
    }
};

/// A count the stream holds as a 32-bit value of at least 0; the direct path
/// hands the real device the caller's.
struct GfxCmdCountArg
{
    typedef uint32_t Field;
    static int Direct(int count) { return count; }
    static Field Encode(int count) { return count < 0 ? 0u : (Field)count; }
    static int Real(Field count) { return (int)count; }
};

/// An object the device fills in and cannot do without: its address.
template<class T>
struct GfxCmdRequiredOutputArg : GfxCmdArg<T&>
{
    static bool Present(T* output) { return output != nullptr; }
};

/// A count the stream holds as a 32-bit value of at least 0, on both paths.
struct GfxCmdClampedCountArg
{
    typedef uint32_t Field;
    static Field Encode(int count) { return count < 0 ? 0u : (Field)count; }
    static int Real(Field count) { return (int)count; }
};

/// A value the command carries in a narrower field than its parameter's type.
template<class P, class Narrow>
struct GfxCmdNarrowArg
{
    typedef Narrow Field;
    static Field Encode(P value) { return (Field)value; }
    static P Real(Field field) { return (P)field; }
};
typedef GfxCmdNarrowArg<size_t, uint32_t> GfxCmdSize32Arg;

/// A client render surface the operation cannot do without: the real device is
/// called only when the surface has a real one (on either path).
template<class Surface>
struct GfxCmdRequiredSurfaceArg : GfxCmdArg<Surface*>
{
    static bool Present(Surface* surface) { return GfxCmdArg<Surface*>::Real(surface) != nullptr; }
};

/// A geometry-job fence: its index travels (the low 24 bits), the generation
/// stays with the client, which alone checks that the fence is alive.
struct GfxCmdFenceIndexArg
{
    typedef uint32_t Field;
    static Field Encode(UniqueSmallID fence) { return fence & 0x00FFFFFFu; }
    static UniqueSmallID Real(Field index) { return index; }
};

/// A client surface the operation's steps take as it is (they read its
/// description and real surface, and flag it).
struct GfxCmdClientSurfaceArg
{
    typedef RenderSurfaceBase* Field;
    static Field Encode(RenderSurfaceBase* surface) { return surface; }
    static RenderSurfaceBase* Real(Field surface) { return surface; }
};

/// The buffer of a staged write, with the offset the write began at; the
/// direct path hands the real device the real buffer.
struct GfxCmdBufferWriteTargetArg
{
    struct Field
    {
        ThreadedBuffer* buffer;
        uint64_t offset;
    };
    static Field Encode(GfxBuffer* buffer)
    {
        ThreadedBuffer* threaded = static_cast<ThreadedBuffer*>(buffer);
        return Field{ threaded, threaded != nullptr ? threaded->stagingOffset : 0u };
    }
    static GfxBuffer* Direct(GfxBuffer* buffer) { return GfxCmdArg<GfxBuffer*>::Real(buffer); }
    static const Field& Real(const Field& field) { return field; }
};
