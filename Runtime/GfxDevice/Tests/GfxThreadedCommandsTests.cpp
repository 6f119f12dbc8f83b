/*
 * Tests graphics commands issued through a GfxDeviceClient by comparing either the calls that
 * reach a noting device or the exact bytes written into the command stream. In the threaded form
 * the client writes records into a queue and a worker replays them on the device. In the direct
 * form a client without a worker calls the device itself. The noting devices turn calls into text
 * lines under a lock, and a test waits with FinishRendering before it compares them. Layout tests
 * run a call without replaying it and check command numbers, offsets, total length and
 * publication. Further tests feed a worker hand-written streams to see that it consumes a refused
 * command completely.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/GfxTestReplay.h"
#include "Runtime/GfxDevice/Tests/GfxTestStream.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

namespace
{
// Ends the recursion of the variadic overload below. It adds nothing, so a note without arguments
// is just the operation's name.
std::string Args() { return std::string(); }
template<class T, class... Rest> std::string Args(T first, Rest... rest)
{
    // Each argument brings its own leading space, so the result can be appended directly to a
    // name: "X" + Args(5, 7) is "X 5 7". Floats go through std::to_string and get six decimals,
    // 0.5f becoming "0.500000". Expected lines with floats are therefore built with Args as well
    // instead of being typed out.
    return " " + std::to_string(first) + Args(rest...);
}

// Condenses a payload to one number, so that megabytes of data can be compared as part of a text
// line.
uint32_t Sum(const void* data, int size)
{
    // The running value wraps modulo 2^32. Multiplying by 31 before each addition makes the result
    // depend on order: bytes 1, 2 give 1 * 31 + 2 = 33, while 2, 1 give 63.
    uint32_t sum = 0;
    // Null data, a zero size and a negative size all leave the sum at 0. That is why lines for
    // calls without data end in a 0 where the sum stands.
    for (int i = 0; data != nullptr && i < size; ++i)
        sum = sum * 31u + ((const uint8_t*)data)[i];
    return sum;
}

// The recording device, noting the arguments of the operations the threaded
// commands of this file reach.
class ArgsDevice : public RecordingGfxDevice
{
public:
    // Filled through Note, on the render thread when a worker replays and on the caller's thread
    // otherwise. Tests read it through Log, which copies it under the lock. GetNativeGfxDevice
    // also returns its address.
    std::vector<std::string> log;
    // The answer CreateSparseTexture gives. It differs from the 1 by 1 the client answers when
    // nobody replays, so a test can tell which of the two it got.
    std::pair<int, int> sparseTile{ 128, 64 };
    // What the screenshot and readback calls answer. It has no lock, so a test changes it only
    // after the previous synchronous call has returned and before it writes the next one.
    bool readbackResult = true;
    bool storeReadbackResult = true;
    // Set by ReplayRig. While it is null, SetWireframe still notes its call but records no call
    // depth.
    GfxDeviceWorker* worker = nullptr;
    std::vector<int> wireframeDepths;

    void Note(const std::string& text)
    {
        // The lock covers the append because the render thread may be noting while the test thread
        // copies the log. The text was already built by the caller, so little is done while it is
        // held.
        std::lock_guard<std::mutex> lock(m_Mutex);
        log.push_back(text);
    }
    std::vector<std::string> Log()
    {
        // Returns a copy, since a reference would let the caller read the vector after the lock is
        // gone. The copy holds what has been noted so far; for everything issued, the client must
        // have finished rendering first.
        std::lock_guard<std::mutex> lock(m_Mutex);
        return log;
    }

    void SetWireframe(bool wire) override
    {
        if (worker != nullptr)
            wireframeDepths.push_back(worker->GetCallDepth());
        Note("SetWireframe" + Args((int)wire));
    }
    // Notes element (0, 3) alone, so two matrices that differ elsewhere produce the same line.
    void SetViewMatrix(const Matrix4x4f& matrix) override { Note("SetViewMatrix" + Args(matrix.Get(0, 3))); }
    void RegisterNativeTexture(TextureID texture, intptr_t native, TextureDimension dimension) override
    {
        // The handle is widened to long long so that all 64 bits are printed. Narrowing it to int
        // here would hide a handle truncated on its way through the stream.
        Note("RegisterNativeTexture" + Args(texture, (long long)native, (int)dimension));
    }
    void UnregisterNativeTexture(TextureID texture) override { Note("UnregisterNativeTexture" + Args(texture)); }
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width,
                         int height, TextureFormat format, int mipCount, unsigned uploadFlags,
                         TextureUsageMode usageMode, TextureColorSpace colorSpace) override
    {
        // The bytes are summed during the call, and neither the pointer nor the data is kept. The
        // line therefore stays valid after the caller or the queue reuses that memory.
        Note("UploadTexture2D" + Args(texture, (int)dimension, dataSize, width, height, (int)format, mipCount,
                                      uploadFlags, (int)usageMode, (int)colorSpace, Sum(data, dataSize)));
    }
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format, TextureColorSpace colorSpace) override
    {
        Note("UploadTextureSubData2D" + Args(texture, dataSize, mipLevel, x, y, width, height, (int)format,
                                             (int)colorSpace, Sum(data, dataSize)));
    }
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           TextureFormat format, int mipCount, unsigned uploadFlags,
                           TextureColorSpace colorSpace) override
    {
        Note("UploadTextureCube" + Args(texture, dataSize, faceDataSize, size, (int)format, mipCount, uploadFlags,
                                        (int)colorSpace, Sum(data, dataSize)));
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         TextureFormat format, int mipCount, unsigned uploadFlags) override
    {
        Note("UploadTexture3D" + Args(texture, dataSize, width, height, depth, (int)format, mipCount, uploadFlags,
                                      Sum(data, dataSize)));
    }
    void DeleteTexture(TextureID texture) override { Note("DeleteTexture" + Args(texture)); }
    std::pair<int, int> CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format,
                                            int mipCount, TextureColorSpace colorSpace) override
    {
        Note("CreateSparseTexture" + Args(texture, width, height, (int)format, mipCount, (int)colorSpace));
        return sparseTile;
    }
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize,
                                 int dataPitch) override
    {
        // Whether there is data is noted apart from the sum, because a null pointer and a block of
        // zero bytes both sum to 0.
        Note("UploadSparseTextureTile" + Args(texture, tileX, tileY, mip, (int)(data != nullptr), dataSize,
                                              dataPitch, Sum(data, dataSize)));
    }
    void SetTextureName(TextureID texture, const char* name) override
    {
        Note("SetTextureName" + Args(texture) + " " + name);
    }
    void SetBufferName(GfxBuffer* buffer, const char* name) override
    {
        // Tells a real buffer from none. The client passes on the real buffer behind its own
        // object, so a client buffer that was never given one arrives as "null".
        Note(std::string("SetBufferName ") + (buffer != nullptr ? "real " : "null ") + name);
    }
    void SetGpuProgramName(GpuProgram* program, const char* name) override
    {
        Note("SetGpuProgramName" + Args((int)(program != nullptr)) + " " + name);
    }
    void ImmediateVertex(float x, float y, float z) override { Note("ImmediateVertex" + Args(x, y, z)); }
    void ImmediateNormal(float x, float y, float z) override { Note("ImmediateNormal" + Args(x, y, z)); }
    void ImmediateColor(float r, float g, float b, float a) override { Note("ImmediateColor" + Args(r, g, b, a)); }
    void ImmediateTexCoordAll(float x, float y, float z) override { Note("ImmediateTexCoordAll" + Args(x, y, z)); }
    void ImmediateTexCoord(int unit, float x, float y, float z) override
    {
        Note("ImmediateTexCoord" + Args(unit, x, y, z));
    }
    void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels) override
    {
        Note("ImmediateBegin" + Args((int)type, (int)(channels != nullptr)));
    }
    void ImmediateEnd() override { Note("ImmediateEnd"); }
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override
    {
        Note("CaptureScreenshot" + Args(left, bottom, width, height));
        // Writes one byte into the caller's memory, which must hold at least that much. A test
        // that finds 77 there right after the call knows that the render thread wrote to its
        // buffer before the client returned.
        rgba32[0] = 77;
        return readbackResult;
    }
    bool ReadbackImage(ImageReference&, int left, int bottom, int width, int height, int destX, int destY) override
    {
        Note("ReadbackImage" + Args(left, bottom, width, height, destX, destY));
        return readbackResult;
    }
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override
    {
        // Surfaces are noted as 1 or 0, since their addresses differ from run to run and could not
        // stand in an expected line.
        Note("GrabIntoRenderTexture" + Args((int)(color.object != nullptr), (int)(depth.object != nullptr), x, y,
                                            width, height));
    }
    void SetActiveContext(void* context) override { Note("SetActiveContext" + Args((long long)(intptr_t)context)); }
    void SetGlobalDepthBias(float bias, float slope) override { Note("SetGlobalDepthBias" + Args(bias, slope)); }
    void InsertCustomMarker(int eventID) override { Note("InsertCustomMarker" + Args(eventID)); }
    void BeforePluginRender() override { Note("BeforePluginRender"); }
    void AfterPluginRender() override { Note("AfterPluginRender"); }
    void SetStereoTarget(StereoscopicEye eye) override { Note("SetStereoTarget" + Args((int)eye)); }
    void BeginFrameVR(unsigned frame) override { Note("BeginFrameVR" + Args(frame)); }
    void EndFrameVR(unsigned frame) override { Note("EndFrameVR" + Args(frame)); }
    void EndEyeVR(unsigned eye) override { Note("EndEyeVR" + Args(eye)); }
    bool SetDisplayTarget(unsigned display) override
    {
        Note("SetDisplayTarget" + Args(display));
        // Refuses on purpose. The client answers true all the same, and the tests rely on this
        // false to show that the device's answer is not passed on.
        return false;
    }
    void AsyncResourceUpload(int timeSlice, int bufferSize) override
    {
        Note("AsyncResourceUpload" + Args(timeSlice, bufferSize));
    }
    bool SyncAsyncResourceUpload(TextureID texture, const AsyncFence& fence, int bufferSize) override
    {
        // The instruction pointer is printed as a number and never followed, so a test may use a
        // made-up address: 0x40 shows up as 64.
        Note("SyncAsyncResourceUpload" + Args(texture, (long long)(intptr_t)fence.instruction, fence.generation,
                                              bufferSize));
        return true;
    }
    // Any address that belongs to this device will do as its native handle. Tests only compare it
    // with what the client returns.
    void* GetNativeGfxDevice() override { return &log; }
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override
    {
        Note("SetComputeBufferData" + Args(buffer, size, Sum(data, (int)size)));
    }
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override
    {
        Note("GetComputeBufferData" + Args(buffer, size));
        // Fills the whole destination, so a caller that checks the last byte sees that the full
        // size was written and not merely its beginning.
        std::memset(destination, 0x5A, size);
    }
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override
    {
        Note("CopyComputeBufferCount" + Args(source, destination, offset));
    }
    void SetRandomWriteTargetTexture(int index, TextureID texture) override
    {
        Note("SetRandomWriteTargetTexture" + Args(index, texture));
    }
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override
    {
        Note("SetRandomWriteTargetBuffer" + Args(index, buffer));
    }
    void ClearRandomWriteTargets() override { Note("ClearRandomWriteTargets"); }
    void* CreateComputeProgram(const uint8_t* code, size_t size) override
    {
        Note("CreateComputeProgram" + Args(size, Sum(code, (int)size)));
        // A made-up handle that nothing dereferences; it prints as 4096 in later lines. Empty code
        // gives null, as a failed creation would.
        return size != 0 ? (void*)(intptr_t)0x1000 : nullptr;
    }
    void DestroyComputeProgram(void*& program) override
    {
        Note("DestroyComputeProgram" + Args((long long)(intptr_t)program));
        // The program comes by reference, so clearing it here clears the variable of the caller.
        // The value is noted first, while it is still known.
        program = nullptr;
    }
    void ResolveComputeProgramResources(void* program, void* kernel, void*, void*, bool preResolved) override
    {
        // Notes the program and the flag, then stores 99 through kernel as an int. The caller must
        // therefore pass the address of an int, and finding 99 in it proves that the call was
        // completed before the client returned.
        Note("ResolveComputeProgramResources" + Args((long long)(intptr_t)program, (int)preResolved));
        *(int*)kernel = 99;
    }
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, void* out) override
    {
        // Hands out a different made-up handle for each buffer: three buffers get 0x2000, 0x2001
        // and 0x2002, which print as 8192, 8193 and 8194. The different values let later lines
        // show mixed-up buffers. The output must have room for count pointers.
        std::string sizesText;
        for (unsigned i = 0; i < count; ++i)
        {
            sizesText += Args(sizes[i]);
            ((void**)out)[i] = (void*)(intptr_t)(0x2000 + i);
        }
        Note("CreateComputeConstantBuffers" + Args(count) + sizesText);
    }
    void DestroyComputeConstantBuffers(unsigned count, void* buffers) override
    {
        std::string text;
        for (unsigned i = 0; i < count; ++i)
            text += Args((long long)(intptr_t)((void**)buffers)[i]);
        Note("DestroyComputeConstantBuffers" + Args(count) + text);
    }
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override
    {
        Note("CreateComputeBuffer" + Args(buffer, count, stride, flags));
    }
    void DestroyComputeBuffer(ComputeBufferID buffer) override { Note("DestroyComputeBuffer" + Args(buffer)); }
    void UpdateComputeConstantBuffers(unsigned count, void* buffers, uint32_t dirtyMask, size_t dataSize,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int* bindPoints) override
    {
        // Four numbers follow the common part for each buffer: handle, size, offset and bind
        // point. The second buffer of the cell test adds " 8193 32 16 4" in this way.
        std::string text;
        for (unsigned i = 0; i < count; ++i)
            text += Args((long long)(intptr_t)((void**)buffers)[i], sizes[i], offsets[i], bindPoints[i]);
        Note("UpdateComputeConstantBuffers" + Args(count, dirtyMask, dataSize, Sum(data, (int)dataSize)) + text);
    }
    void SetComputeProgram(void* program) override { Note("SetComputeProgram" + Args((long long)(intptr_t)program)); }
    void UpdateComputeResources(unsigned textureCount, const void* textures, unsigned samplerCount,
                                const void* samplers, unsigned bufferCount, const void* buffers, unsigned uavCount,
                                const void* uavs) override
    {
        // Entry 0 of each kind is read whatever its count says, so none of the four pointers may
        // be null, even for a count of 0. Later entries are not noted and would go unnoticed if
        // they were wrong.
        const ComputeTextureResources& t = *(const ComputeTextureResources*)textures;
        const ComputeBufferResources& b = *(const ComputeBufferResources*)buffers;
        const ComputeRandomWriteResources& u = *(const ComputeRandomWriteResources*)uavs;
        Note("UpdateComputeResources" + Args(textureCount, t.ids[0], t.dimensions[0], t.bindPoints[0], samplerCount,
                                             ((const uint32_t*)samplers)[0], bufferCount, b.ids[0], b.bindPoints[0],
                                             b.counters[0].bindpoint, b.counters[0].offset, uavCount,
                                             u.bufferIDs[0], u.textureIDs[0], u.dimensions[0], u.bindPoints[0],
                                             u.counters[0].offset));
    }
    void DispatchComputeProgram(void* program, unsigned x, unsigned y, unsigned z) override
    {
        Note("DispatchComputeProgram" + Args((long long)(intptr_t)program, x, y, z));
    }
    void DrawNullGeometry(GfxPrimitiveType topology, int vertices, int instances) override
    {
        Note("DrawNullGeometry" + Args((int)topology, vertices, instances));
    }
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, uint32_t offset) override
    {
        Note("DrawNullGeometryIndirect" + Args((int)topology, buffer, offset));
    }
    void DestroyGpuProgram(GpuProgram* program) override { Note("DestroyGpuProgram" + Args((int)(program != nullptr))); }
    /// With a client, releases a GPU program through it as a sub-program's
    /// destructor does on the render thread.
    GfxDeviceClient* client = nullptr;
    void DestroySubProgram(Lumora::SubProgram* subProgram) override
    {
        // The inner release happens before this call notes itself. If the client queued it instead
        // of calling the device at once, "DestroyGpuProgram 1" would come after
        // "DestroySubProgram". The cast pointer is just a non-null token here and is not followed.
        if (client != nullptr)
            client->DestroyGpuProgram(reinterpret_cast<GpuProgram*>(subProgram));
        Note("DestroySubProgram");
    }
    void SetRenderTargets(const GfxRenderTargetSetup& setup) override
    {
        // Three yes-or-no answers: the first colour target is this device's back buffer, the depth
        // target is its back-buffer depth, and there is no second colour target. "1 1 1" is thus a
        // setup that draws to the back buffer alone.
        Note("SetRenderTargets" + Args((int)(setup.color[0].object == GetBackBufferColorSurface().object),
                                       (int)(setup.depth.object == GetBackBufferDepthSurface().object),
                                       (int)(setup.color[1].object == nullptr)));
    }

private:
    // Not recursive, so Note and Log must not be called while it is held. Neither of them calls
    // the other.
    std::mutex m_Mutex;
};

// A threaded client whose worker replays into an ArgsDevice.
struct ReplayRig
{
    ReplayRig()
    {
        // Starts the replay first and then hands the device its worker. The pointer is in place
        // before the test writes a command, so SetWireframe can already read it when a replayed
        // call arrives.
        StartTestReplay(client, device);
        device.worker = client.GetGfxDeviceWorker();
    }
    /// Waits until the worker performed everything and returns the noted calls.
    std::vector<std::string> Finish()
    {
        // The wait has to come before the copy: the worker may otherwise still be behind the
        // client, and the log would lack its last calls.
        client.FinishRendering();
        return device.Log();
    }
    // Declared before the client, and members are destroyed in reverse order. The device thus
    // outlives the client and the worker that calls it.
    ArgsDevice device;
    GfxDeviceClient client{ true, 0 };
};

/// Runs steps(client, device, threaded) on both paths, each with a fresh
/// Device: a threaded client whose worker replays into it, then a client
/// without a worker that calls it directly. Each time the calls the device
/// noted are the ones steps returns.
template<class Device, class Steps>
void ExpectStepsNotedOnBothPaths(Steps steps)
{
    {
        // A separate scope for each path, with the device declared before the client, so that the
        // client is gone before the device it uses. Nothing noted on one path can show up on the
        // other.
        Device device;
        GfxDeviceClient client(true, 0);
        StartTestReplay(client, device);
        // The log is compared as soon as steps returns, with no wait in between. A steps function
        // must therefore call FinishRendering itself after its last command, or calls may be
        // absent on the threaded path.
        const std::vector<std::string> expected = steps(client, device, true);
        EXPECT_EQ(expected, device.Log()) << "threaded";
    }
    {
        Device device;
        GfxDeviceClient client(false, kGfxCreateNoWorker);
        // No worker exists on this path that could be given the device, so the client gets it
        // directly. The same commands then run on the calling thread.
        client.SetRealGfxDevice(&device);
        const std::vector<std::string> expected = steps(client, device, false);
        EXPECT_EQ(expected, device.Log()) << "direct";
    }
}

// Fills a block in which each 4096-byte chunk starts differently, so that a repeated, lost or
// swapped chunk changes the sum. With i * 7 alone the bytes would repeat every 256. The second
// term makes byte 4096 a 1 where byte 0 is a 0.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)(i * 7 + i / 4096);
    return bytes;
}

// The device the marker callback notes on; set before the command is written.
ArgsDevice* g_MarkerDevice = nullptr;

// A plain function, because the command carries a function pointer and cannot carry captured
// state. It finds its device through the global above. Its note must land between those of
// BeforePluginRender and AfterPluginRender.
void MarkerCallback(int eventID)
{
    g_MarkerDevice->Note("callback" + Args(eventID));
}

// Seventeen counting bytes, the rest zero. Read as little-endian words the block starts
// 0x04030201, 0x08070605, the values that the layout tables look for. Commands that pass data by
// address point straight at this array, which lives as long as the program.
const uint8_t g_Bytes[64] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17 };
// Has no real buffer behind it. A device that replays a command naming it is handed null, while
// layout tests look for this object's own address in the stream.
ThreadedBuffer g_NameBuffer(kGfxBufferTargetVertex);
ChannelAssigns g_ImmediateChannels;
}

// Every command of these groups, written by the client and replayed by the
// worker on the device: the device sees the client's arguments and data.
TEST(GfxThreadedCommands, ClientCommandsReachTheDeviceWithTheirArgumentsAndData)
{
    // Above the 4194304 bytes up to which an upload is copied in place, so the cube upload below
    // is streamed in chunks. The extra 12 bytes leave a last chunk that is not full.
    const std::vector<uint8_t> big = Pattern(5 * 1024 * 1024 + 12);
    const std::vector<uint8_t> small = Pattern(48);
    const uint32_t bigSum = Sum(big.data(), (int)big.size());
    const uint32_t smallSum = Sum(small.data(), (int)small.size());
    ReplayRig rig;
    g_MarkerDevice = &rig.device;
    GfxDeviceClient& c = rig.client;
    // The handle needs more than 32 bits; it prints as 4886718345. A 32-bit field anywhere on the
    // way would change the number in the expected line.
    c.RegisterNativeTexture(5, (intptr_t)0x123456789LL, kTexDim2D);
    c.UnregisterNativeTexture(5);
    // Two uploads of the same data that travel differently: with flags 0 the bytes are copied into
    // the stream, with flags 1 only their address is. The device must see the same sum for both.
    // The second one needs the caller's data to stay alive until Finish has returned.
    c.UploadTexture2D(6, kTexDim2D, small.data(), 48, 4, 3, (TextureFormat)4, 1, 0, (TextureUsageMode)0,
                      (TextureColorSpace)1);
    c.UploadTexture2D(7, kTexDim2D, small.data(), 48, 4, 3, (TextureFormat)4, 1, 1, (TextureUsageMode)2,
                      (TextureColorSpace)0);
    c.UploadTextureCube(8, big.data(), (int)big.size(), (int)big.size() / 6, 16, (TextureFormat)5, 2, 0,
                        (TextureColorSpace)1);
    c.UploadTexture3D(9, small.data(), 48, 2, 2, 3, (TextureFormat)4, 1, 1);
    c.UploadTextureSubData2D(6, small.data(), 10, 0, 1, 2, 5, 2, (TextureFormat)1, (TextureColorSpace)0);
    c.UploadSparseTextureTile(10, 1, 2, 0, small.data(), 48, 16);
    // The same tile without data: the command must still arrive, with a null pointer and a size of
    // 0, and must not simply be dropped.
    c.UploadSparseTextureTile(10, 1, 2, 0, nullptr, 0, 16);
    c.DeleteTexture(6);
    c.SetTextureName(7, "albedo");
    c.SetBufferName(&g_NameBuffer, "vb");
    // Its address travels in the commands that name and destroy it, so it has to live until Finish
    // returns. The device only notes the destruction, and the object stays the test's own.
    GpuProgram program;
    c.SetGpuProgramName(&program, "");
    c.ImmediateBegin(kPrimitiveQuads, &g_ImmediateChannels);
    c.ImmediateColor(1, 0.5f, 0, 1);
    c.ImmediateNormal(0, 1, 0);
    c.ImmediateTexCoordAll(0.25f, 0.5f, 0);
    c.ImmediateTexCoord(2, 1, 2, 3);
    c.ImmediateVertex(1, 2, 3);
    c.ImmediateEnd();
    c.GrabIntoRenderTexture(RenderSurfaceHandle(), RenderSurfaceHandle(), 1, 2, 3, 4);
    c.SetGlobalDepthBias(-0.5f, 3);
    c.InsertCustomMarker(11);
    c.InsertCustomMarkerCallback(&MarkerCallback, 12);
    c.SetStereoTarget((StereoscopicEye)1);
    c.BeginFrameVR(7);
    c.EndEyeVR(1);
    c.EndFrameVR(7);
    c.AsyncResourceUpload(2, 4);
    AsyncFence fence;
    // A made-up address that nothing follows. It comes out as 64 in the expected line, next to the
    // generation 3.
    fence.instruction = (FileTextureUploadInstruction*)(intptr_t)0x40;
    fence.generation = 3;
    EXPECT_TRUE(c.SyncAsyncResourceUpload(13, fence, 4)); // asked for, not waited for
    c.DestroyGpuProgram(&program);
    const std::vector<std::string> seen = rig.Finish();
    // One line for each device call, in the order the client wrote the commands.
    // InsertCustomMarkerCallback is the exception, giving three lines: the callback's own, with
    // the plugin calls before and after it. The buffer name arrives with "null" because
    // g_NameBuffer has no real buffer, and an empty program name leaves a trailing space.
    const std::vector<std::string> expected = {
        "RegisterNativeTexture 5 4886718345 2",
        "UnregisterNativeTexture 5",
        "UploadTexture2D 6 2 48 4 3 4 1 0 0 1" + Args(smallSum),
        "UploadTexture2D 7 2 48 4 3 4 1 1 2 0" + Args(smallSum),
        "UploadTextureCube 8" + Args((int)big.size(), (int)big.size() / 6) + " 16 5 2 0 1" + Args(bigSum),
        "UploadTexture3D 9 48 2 2 3 4 1 1" + Args(smallSum),
        "UploadTextureSubData2D 6 10 0 1 2 5 2 1 0" + Args(Sum(small.data(), 10)),
        "UploadSparseTextureTile 10 1 2 0 1 48 16" + Args(smallSum),
        "UploadSparseTextureTile 10 1 2 0 0 0 16 0",
        "DeleteTexture 6",
        "SetTextureName 7 albedo",
        "SetBufferName null vb",
        "SetGpuProgramName 1 ",
        "ImmediateBegin 2 1",
        "ImmediateColor" + Args(1.0f, 0.5f, 0.0f, 1.0f),
        "ImmediateNormal" + Args(0.0f, 1.0f, 0.0f),
        "ImmediateTexCoordAll" + Args(0.25f, 0.5f, 0.0f),
        "ImmediateTexCoord" + Args(2, 1.0f, 2.0f, 3.0f),
        "ImmediateVertex" + Args(1.0f, 2.0f, 3.0f),
        "ImmediateEnd",
        "GrabIntoRenderTexture 0 0 1 2 3 4",
        "SetGlobalDepthBias" + Args(-0.5f, 3.0f),
        "InsertCustomMarker 11",
        "BeforePluginRender",
        "callback 12",
        "AfterPluginRender",
        "SetStereoTarget 1",
        "BeginFrameVR 7",
        "EndEyeVR 1",
        "EndFrameVR 7",
        "AsyncResourceUpload 2 4",
        "SyncAsyncResourceUpload 13 64 3 4",
        "DestroyGpuProgram 1",
    };
    // Comparing the whole list also catches an extra, lost or reordered call, which checks of
    // single lines would not.
    EXPECT_EQ(expected, seen);
}

// The render thread owns the real device: a GPU program released there goes to
// it at once, never into the client's queue (which only the client thread writes).
TEST(GfxThreadedCommands, AProgramReleasedOnTheRenderThreadGoesStraightToTheDevice)
{
    ReplayRig rig;
    // Has to be set before the command below is written, since the worker may replay it at once
    // and then reads this pointer.
    rig.device.client = &rig.client;
    // Stands in for a sub-program: the commands pass its address along without looking inside, and
    // the device needs nothing more than a pointer that is not null.
    int subProgram = 0;
    rig.client.DestroySubProgram(reinterpret_cast<Lumora::SubProgram*>(&subProgram));
    // The order is the point. The program's release is noted first because it ran inside the
    // sub-program's destruction; had it gone through the queue, it would have been noted second.
    const std::vector<std::string> expected = {"DestroyGpuProgram 1", "DestroySubProgram"};
    EXPECT_EQ(expected, rig.Finish());
}

TEST(GfxThreadedCommands, SynchronousCommandsReturnTheRenderThreadsAnswers)
{
    ReplayRig rig;
    GfxDeviceClient& c = rig.client;
    uint8_t pixels[4] = {};
    // No Finish stands between the call and the checks. The client has to wait for the worker by
    // itself, or neither the answer nor the pixel would be there yet.
    EXPECT_TRUE(c.CaptureScreenshot(1, 2, 3, 4, pixels));
    EXPECT_EQ(77, pixels[0]);
    rig.device.readbackResult = false;
    EXPECT_FALSE(c.CaptureScreenshot(1, 2, 3, 4, pixels));
    ImageReference image;
    rig.device.readbackResult = true;
    EXPECT_TRUE(c.ReadbackImage(image, 0, 0, 8, 8, 1, 1));
    // The pair comes from the device's sparseTile and travels back through memory that the command
    // points to. The next test shows the answer when no worker writes there.
    EXPECT_EQ(std::make_pair(128, 64), c.CreateSparseTexture(3, 1024, 512, (TextureFormat)4, 1, (TextureColorSpace)0));
    c.SetActiveContext((void*)(intptr_t)0x99);
    // The context 0x99 is 153. Its line is already in the log without a Finish, so this call too
    // returns only after the worker has performed it.
    EXPECT_EQ("SetActiveContext 153", rig.device.Log().back());
    EXPECT_TRUE(c.SetDisplayTarget(1)); // the device refuses, the client does not tell
    EXPECT_EQ(rig.device.GetNativeGfxDevice(), c.GetNativeGfxDevice());
    const std::vector<std::string> seen = rig.Finish();
    EXPECT_EQ("SetDisplayTarget 1", seen.back());
    // The synchronous calls above must leave no ownership of the device behind, whatever they took
    // while they ran.
    EXPECT_EQ(0, c.GetThreadOwnershipCount());
}

TEST(GfxThreadedCommands, SparseTextureAnswersOneByOneWhenTheWorkerStoresNothing)
{
    StreamClient stream; // nobody replays: the client's own answer stays
    // One by one is the value the client starts from. The worker normally overwrites it through
    // the address in the command, so this is what a caller gets when that does not happen.
    EXPECT_EQ(std::make_pair(1, 1),
              stream.client.CreateSparseTexture(3, 64, 64, (TextureFormat)4, 1, (TextureColorSpace)0));
    EXPECT_EQ((uint32_t)kGfxCmd_CreateSparseTexture, stream.U32At(0));
}

TEST(GfxThreadedCommands, ComputeCellsAreFilledOnTheRenderThread)
{
    ReplayRig rig;
    GfxDeviceClient& c = rig.client;
    const bool hadCompute = GetGraphicsCaps().hasComputeShaders;
    // Turned on for the random-write calls below and put back right after them. The caps are
    // shared by the whole process, so leaving them changed would alter the conditions of later
    // tests.
    GetGraphicsCaps().hasComputeShaders = true;
    const std::vector<uint8_t> code = Pattern(10);
    // What comes back is a cell of the client's, made before any worker has answered, not the
    // device's handle. The worker fills it in when it replays the creation, and later commands
    // send the cell so that the worker can look the handle up.
    void* program = c.CreateComputeProgram(code.data(), code.size());
    ASSERT_NE(nullptr, program);
    uint32_t sizes[3] = { 16, 32, 64 };
    void* buffers[3] = {};
    c.CreateComputeConstantBuffers(3, sizes, buffers);
    c.SetComputeBufferData(4, code.data(), code.size());
    c.CreateComputeBuffer(4, 100, 16, 2);
    c.CopyComputeBufferCount(4, 5, 8);
    c.SetRandomWriteTargetTexture(1, 9);
    // Asked straight after the command was written, with no wait for the worker. The client must
    // keep track of this itself, and clearing the targets has to reset it just as promptly.
    EXPECT_TRUE(c.HasActiveRandomWriteTarget());
    c.ClearRandomWriteTargets();
    EXPECT_FALSE(c.HasActiveRandomWriteTarget());
    c.SetRandomWriteTargetBuffer(2, 4);
    EXPECT_TRUE(c.HasActiveRandomWriteTarget());
    GetGraphicsCaps().hasComputeShaders = hadCompute;
    c.SetComputeProgram(program);
    uint32_t offsets[2] = { 0, 16 };
    int binds[2] = { 3, 4 };
    // Two of the three buffers, with 16 and 32 bytes at offsets 0 and 16, which together make the
    // 48 bytes of data. The worker has to turn each cell into its handle, so the device notes 8192
    // and 8193.
    c.UpdateComputeConstantBuffers(2, buffers, 3, 48, g_Bytes, sizes, offsets, binds);
    ComputeTextureResources textures = {};
    textures.ids[0] = 21, textures.dimensions[0] = 2, textures.bindPoints[0] = 5;
    uint32_t samplers[1] = { 6 };
    ComputeBufferResources bufferResources = {};
    bufferResources.ids[0] = 4, bufferResources.bindPoints[0] = 7, bufferResources.counters[0] = { 8, 9 };
    ComputeRandomWriteResources uavs = {};
    uavs.bufferIDs[0] = 4, uavs.textureIDs[0] = 22, uavs.dimensions[0] = 3, uavs.bindPoints[0] = 1;
    uavs.counters[0] = { 2, 10 };
    c.UpdateComputeResources(1, &textures, 1, samplers, 1, &bufferResources, 1, &uavs);
    c.DispatchComputeProgram(program, 1, 2, 3);
    c.DrawNullGeometry(kPrimitiveTriangles, 3, 2);
    c.DrawNullGeometryIndirect(kPrimitivePoints, 4, 12);
    int kernel = 0;
    // Waits for the worker, which writes through the address of the local variable. It could not
    // return earlier without leaving the worker a pointer into a frame that may be gone.
    c.ResolveComputeProgramResources(program, &kernel, nullptr, nullptr, true);
    EXPECT_EQ(99, kernel);
    uint8_t readBack[8] = {};
    c.GetComputeBufferData(4, readBack, sizeof(readBack));
    EXPECT_EQ(0x5A, readBack[7]);
    // The cells are written on the render thread, so the worker must be done before they are read.
    // They also have to be read before the destroy calls below, which set the client's handles to
    // null.
    rig.Finish();
    EXPECT_EQ((void*)(intptr_t)0x1000, static_cast<ComputeProgramCell*>(program)->program);
    EXPECT_EQ((void*)(intptr_t)0x2001, static_cast<ComputeConstantBufferCell*>(buffers[1])->handle);
    EXPECT_EQ(64u, static_cast<ComputeConstantBufferCell*>(buffers[2])->size);
    c.DestroyComputeConstantBuffers(3, buffers);
    EXPECT_EQ(nullptr, buffers[0]);
    EXPECT_EQ(nullptr, buffers[2]);
    c.DestroyComputeProgram(program);
    EXPECT_EQ(nullptr, program);
    c.DestroyComputeBuffer(4);
    const std::vector<std::string> seen = rig.Finish();
    // Handles appear in decimal: 4096 is 0x1000, and 8192 to 8194 are 0x2000 to 0x2002. The
    // resource line reads in groups: texture count, id, dimension and bind point as 1 21 2 5;
    // samplers as 1 6; the buffer as 1 4 7 with its counter 8 9; the random-write entry as 1 4 22
    // 3 1 with counter offset 10.
    const std::vector<std::string> expected = {
        "CreateComputeProgram 10" + Args(Sum(code.data(), 10)),
        "CreateComputeConstantBuffers 3 16 32 64",
        "SetComputeBufferData 4 10" + Args(Sum(code.data(), 10)),
        "CreateComputeBuffer 4 100 16 2",
        "CopyComputeBufferCount 4 5 8",
        "SetRandomWriteTargetTexture 1 9",
        "ClearRandomWriteTargets",
        "SetRandomWriteTargetBuffer 2 4",
        "SetComputeProgram 4096",
        "UpdateComputeConstantBuffers 2 3 48" + Args(Sum(g_Bytes, 48)) + " 8192 16 0 3 8193 32 16 4",
        "UpdateComputeResources 1 21 2 5 1 6 1 4 7 8 9 1 4 22 3 1 10",
        "DispatchComputeProgram 4096 1 2 3",
        "DrawNullGeometry 0 3 2",
        "DrawNullGeometryIndirect 5 4 12",
        "ResolveComputeProgramResources 4096 1",
        "GetComputeBufferData 4 8",
        "DestroyComputeConstantBuffers 3 8192 8193 8194",
        "DestroyComputeProgram 4096",
        "DestroyComputeBuffer 4",
    };
    EXPECT_EQ(expected, seen);
}

TEST(GfxThreadedCommands, DirectComputeUsesTheRealHandlesOfTheCells)
{
    ArgsDevice device;
    GfxDeviceClient client(false, kGfxCreateNoWorker);
    client.SetRealGfxDevice(&device);
    uint32_t sizes[3] = { 16, 32, 64 };
    void* buffers[3] = {};
    client.CreateComputeConstantBuffers(3, sizes, buffers);
    // Filled in as soon as the call returns, since no worker is involved. Here the client resolves
    // the cells itself before it calls the device, which sees the same handles as on the threaded
    // path.
    EXPECT_EQ((void*)(intptr_t)0x2002, static_cast<ComputeConstantBufferCell*>(buffers[2])->handle);
    void* program = client.CreateComputeProgram(g_Bytes, 4);
    client.DispatchComputeProgram(program, 1, 1, 1);
    client.DestroyComputeConstantBuffers(3, buffers);
    EXPECT_EQ(nullptr, buffers[1]);
    client.DestroyComputeProgram(program);
    EXPECT_EQ(nullptr, program);
    const std::vector<std::string> expected = {
        "CreateComputeConstantBuffers 3 16 32 64", "CreateComputeProgram 4" + Args(Sum(g_Bytes, 4)),
        "DispatchComputeProgram 4096 1 1 1", "DestroyComputeConstantBuffers 3 8192 8193 8194",
        "DestroyComputeProgram 4096" };
    EXPECT_EQ(expected, device.Log());
    client.UploadTexture2D(1, kTexDim2D, g_Bytes, 4, 1, 1, (TextureFormat)4, 1, 0, (TextureUsageMode)0,
                           (TextureColorSpace)0);
    EXPECT_EQ("UploadTexture2D 1 2 4 1 1 4 1 0 0 0" + Args(Sum(g_Bytes, 4)), device.Log().back());
}

TEST(GfxThreadedCommands, DirectDisplayTargetsAreTakenAndUploadSyncsAnswerTheDevices)
{
    AsyncFence fence;
    GfxDeviceClient alone(false, kGfxCreateNoWorker);
    // This client has neither a worker nor a device. A display target is accepted even so, but an
    // upload sync cannot be confirmed and answers false.
    EXPECT_TRUE(alone.SetDisplayTarget(1));
    EXPECT_FALSE(alone.SyncAsyncResourceUpload(2, fence, 4));
    ArgsDevice device;
    GfxDeviceClient client(false, kGfxCreateNoWorker);
    client.SetRealGfxDevice(&device);
    EXPECT_TRUE(client.SetDisplayTarget(1)); // the device refuses, the client does not tell
    EXPECT_TRUE(client.SyncAsyncResourceUpload(2, fence, 4));
    // The two zeros in the middle are the untouched fence: no instruction, and generation 0.
    const std::vector<std::string> expected = { "SetDisplayTarget 1", "SyncAsyncResourceUpload 2 0 0 4" };
    EXPECT_EQ(expected, device.Log());
}

TEST(GfxThreadedCommands, MoreThanSixteenConstantBuffersAreRefusedOnBothPaths)
{
    GfxTestLogCapture capture;
    uint32_t sizes[17] = {};
    void* buffers[17];
    // Filled with a non-null value beforehand. Otherwise the checks for null below would hold even
    // if the refused call had left the array alone.
    for (void*& buffer : buffers)
        buffer = (void*)&sizes;
    StreamClient stream;
    stream.client.CreateComputeConstantBuffers(17, sizes, buffers);
    EXPECT_EQ(nullptr, buffers[0]);
    EXPECT_EQ(nullptr, buffers[16]);
    // A refusal must come before the first byte is written. A command number without its payload
    // would make a reader take whatever follows for that payload.
    EXPECT_TRUE(stream.EndsAt(0));
    ASSERT_FALSE(capture.messages.empty());

    // The worker refuses such a command too and still reads all of it.
    ArgsDevice device;
    // The client refuses to write such a command, so the stream is put together by hand and given
    // to a worker of its own. Device and queue are declared before the worker, so they are still
    // there when it is destroyed.
    ThreadedStreamBuffer queue(ThreadedStreamBuffer::kModeThreaded, 64 * 1024);
    GfxDeviceWorker worker(4, &queue);
    worker.StartReplayThread(nullptr, &device);
    queue.WriteValueType<uint32_t>(kGfxCmd_DestroyComputeConstantBuffers);
    queue.WriteValueType<uint32_t>(17);
    for (int i = 0; i < 17; ++i)
    {
        // The writer has to pad exactly where the worker's reader does. A pointer starts at a
        // multiple of 8, so after the two 32-bit words of number and count the first is already in
        // place; the call matters wherever the words before it end on a multiple of 4 only.
        queue.AlignWriter(8);
        queue.WriteValueType<void*>(nullptr);
    }
    queue.WriteValueType<uint32_t>(kGfxCmd_UpdateComputeConstantBuffers);
    queue.WriteValueType<uint32_t>(17);
    queue.WriteValueType<uint32_t>(0);
    // Each entry is an aligned pointer followed by three 32-bit words, 20 bytes in all, and the
    // next pointer starts 24 bytes after the last one. A worker that gave up at the count would
    // take these bytes for commands.
    for (int i = 0; i < 17; ++i)
    {
        queue.AlignWriter(8);
        queue.WriteValueType<void*>(nullptr);
        queue.WriteValueType<uint32_t>(0);
        queue.WriteValueType<uint32_t>(0);
        queue.WriteValueType<uint32_t>(0);
    }
    queue.AlignWriter(8);
    // The 64-bit data size comes first, then the data in its streamed form, which has a size word
    // of its own. Both must be consumed although the buffers are refused.
    queue.WriteValueType<uint64_t>(8);
    queue.WriteStreamingData(g_Bytes, 8, 4, 4096);
    // A probe after the refused commands. Had the worker read a byte too few or too many, it would
    // not find this command number here, and the marker would not be noted.
    queue.WriteValueType<uint32_t>(kGfxCmd_InsertCustomMarker);
    queue.WriteValueType<int32_t>(5);
    queue.WriteValueType<uint32_t>(kGfxCmd_Quit);
    // Publishes everything written so far to the worker. The wait below needs it: the quit command
    // at the end of the data is what lets the worker finish, after which the log can be compared.
    queue.WriteSubmitData();
    worker.WaitForSignal();
    EXPECT_EQ(std::vector<std::string>{ "InsertCustomMarker 5" }, device.Log());
    EXPECT_FALSE(worker.HasFailed());
}

TEST(GfxThreadedCommands, MoreThanSixteenComputeResourcesOfOneKindAreRefusedWhenSerialised)
{
    GfxTestLogCapture capture;
    ComputeTextureResources textures = {};
    // One entry more than the limit, so the array really holds the number of samplers that the
    // call claims.
    uint32_t samplers[kMaxComputeResources + 1] = {};
    ComputeBufferResources buffers = {};
    ComputeRandomWriteResources uavs = {};
    StreamClient stream;
    stream.client.UpdateComputeResources(0, &textures, kMaxComputeResources + 1, samplers, 0, &buffers, 0, &uavs);
    EXPECT_TRUE(stream.EndsAt(0));
    // Exactly one message so far. The count matters because the worker's own refusal, further
    // down, must add a second.
    ASSERT_EQ(1u, capture.messages.size());
    EXPECT_EQ("UpdateComputeResources: more than 16 resources of one kind", capture.messages[0].first);

    // The direct path hands such a call on as it is.
    ArgsDevice direct;
    GfxDeviceClient client(false, kGfxCreateNoWorker);
    client.SetRealGfxDevice(&direct);
    client.UpdateComputeResources(0, &textures, kMaxComputeResources + 1, samplers, 0, &buffers, 0, &uavs);
    // The 17 is the sampler count, the fifth number of the line; all resources before and after it
    // are zero. A device called directly has to cope with the count itself.
    EXPECT_EQ(std::vector<std::string>{ "UpdateComputeResources 0 0 0 0 17 0 0 0 0 0 0 0 0 0 0 0 0" }, direct.Log());

    // The worker refuses such a command too, reads all of it and goes on.
    ArgsDevice device;
    ThreadedStreamBuffer queue(ThreadedStreamBuffer::kModeThreaded, 64 * 1024);
    GfxDeviceWorker worker(4, &queue);
    worker.StartReplayThread(nullptr, &device);
    // Textures and samplers are counted as 0 and have no entries, so the 17 buffers follow at
    // once. Each takes 16 bytes: an id, a bind point and a counter of two words. The worker has to
    // step over 17 * 16 = 272 bytes and still read the random-write count behind them.
    queue.WriteValueType<uint32_t>(kGfxCmd_UpdateComputeResources);
    queue.WriteValueType<uint32_t>(0);
    queue.WriteValueType<uint32_t>(0);
    queue.WriteValueType<uint32_t>(17);
    for (int i = 0; i < 17; ++i)
    {
        queue.WriteValueType<uint32_t>(3);
        queue.WriteValueType<int32_t>(1);
        queue.WriteValueType(ComputeBufferCounter{ 2, 4 });
    }
    queue.WriteValueType<uint32_t>(0);
    queue.WriteValueType<uint32_t>(kGfxCmd_InsertCustomMarker);
    queue.WriteValueType<int32_t>(5);
    queue.WriteValueType<uint32_t>(kGfxCmd_Quit);
    queue.WriteSubmitData();
    worker.WaitForSignal();
    EXPECT_EQ(std::vector<std::string>{ "InsertCustomMarker 5" }, device.Log());
    EXPECT_FALSE(worker.HasFailed());
    // The first message came from the client's refusal above, the second from the worker. The
    // direct call between them logged nothing.
    ASSERT_EQ(2u, capture.messages.size());
    EXPECT_EQ("UpdateComputeResources: more than 16 resources of one kind", capture.messages[1].first);
}

// The byte layout of the commands, as the worker and other readers expect it.
TEST(GfxThreadedCommands, RecordsAreLaidOutAsTheStreamFormatSays)
{
    // The lambdas in the table capture nothing, so whatever they use has to be static or global.
    // 4194304 bytes is the largest upload that is still copied in place; the cube data is larger
    // and is passed by address in its row.
    static std::vector<uint8_t> s_Inline = Pattern(4194304);
    static std::vector<uint8_t> s_Cube = Pattern(5 * 1024 * 1024);
    static AsyncFence s_Fence;
    s_Fence.generation = 9;
    const uint64_t bufferAddress = (uint64_t)(uintptr_t)&g_NameBuffer;
    const uint64_t callbackAddress = (uint64_t)(uintptr_t)&MarkerCallback;
    const uint64_t cubeAddress = (uint64_t)(uintptr_t)s_Cube.data();
    // A row holds a name, the call, the words expected at byte offsets, the length of the stream
    // and whether it was published. The flag beside a word marks a 64-bit one. Command numbers are
    // spelled out, so renumbering an enum shows up here. A name is sent as its length with the
    // terminating zero, then its characters padded to 4 bytes: "abcdefgh" gives 9 at offset 8,
    // then 12 bytes from offset 12, ending at 24.
    const RecordCase cases[] = {
        { "ImmediateTexCoord", [](GfxDeviceClient& c) { c.ImmediateTexCoord(2, 1, 2, 3); },
          { { 0, 10078, false }, { 4, 2, false }, { 8, FloatBits(1), false }, { 16, FloatBits(3), false } }, 20,
          false },
        { "ImmediateBegin with channels", [](GfxDeviceClient& c) { c.ImmediateBegin(kPrimitiveQuads, &g_ImmediateChannels); },
          { { 0, 10079, false }, { 4, 2, false }, { 8, 1, false } }, 48, true },
        { "ImmediateBegin without channels", [](GfxDeviceClient& c) { c.ImmediateBegin(kPrimitiveTriangles, nullptr); },
          { { 0, 10079, false }, { 8, 0, false } }, 12, true },
        { "two normals stay unpublished",
          [](GfxDeviceClient& c) { c.ImmediateNormal(0, 1, 0); c.ImmediateNormal(1, 0, 0); },
          { { 0, 10075, false }, { 16, 10075, false } }, 32, false },
        { "the end publishes the normals before it",
          [](GfxDeviceClient& c) { c.ImmediateNormal(0, 1, 0); c.ImmediateNormal(1, 0, 0); c.ImmediateEnd(); },
          { { 0, 10075, false }, { 16, 10075, false }, { 32, 10080, false } }, 36, true },
        { "ImmediateVertex publishes", [](GfxDeviceClient& c) { c.ImmediateVertex(0, 1, 0); },
          { { 0, 10074, false } }, 16, true },
        { "SetTextureName empty", [](GfxDeviceClient& c) { c.SetTextureName(3, ""); },
          { { 0, 10156, false }, { 4, 3, false }, { 8, 1, false }, { 12, 0, false } }, 16, false },
        { "SetTextureName of eight", [](GfxDeviceClient& c) { c.SetTextureName(3, "abcdefgh"); },
          { { 0, 10156, false }, { 8, 9, false }, { 12, 0x64636261u, false } }, 24, false },
        { "SetBufferName", [](GfxDeviceClient& c) { c.SetBufferName(&g_NameBuffer, "vb"); },
          { { 0, 10158, false }, { 8, bufferAddress, true }, { 16, 3, false }, { 24, 0x6276u, false } }, 28, false },
        { "UploadTextureSubData2D of 10 bytes",
          [](GfxDeviceClient& c) { c.UploadTextureSubData2D(4, g_Bytes, 10, 0, 0, 0, 5, 2, (TextureFormat)1, (TextureColorSpace)0); },
          { { 0, 10062, false }, { 4, 4, false }, { 8, 10, false }, { 40, 0x04030201u, false }, { 48, 0x0A09u, false } },
          52, true },
        { "UploadTexture2D of half the ring is copied",
          [](GfxDeviceClient& c) { c.UploadTexture2D(4, kTexDim2D, s_Inline.data(), 4194304, 1024, 1024, (TextureFormat)4, 1, 0, (TextureUsageMode)0, (TextureColorSpace)0); },
          { { 0, 10061, false }, { 12, 4194304, false }, { 44, 0x150E0700u, false } }, 44 + 4194304, true },
        { "UploadTextureCube handed over",
          [](GfxDeviceClient& c) { c.UploadTextureCube(4, s_Cube.data(), (int)s_Cube.size(), (int)s_Cube.size() / 6, 64, (TextureFormat)4, 1, 1, (TextureColorSpace)0); },
          { { 0, 10063, false }, { 28, 1, false }, { 40, cubeAddress, true } }, 48, true },
        { "UploadSparseTextureTile with 64 bytes",
          [](GfxDeviceClient& c) { c.UploadSparseTextureTile(2, 0, 0, 0, g_Bytes, 64, 16); },
          { { 0, 10067, false }, { 20, 64, false }, { 24, 16, false }, { 28, 0x04030201u, false } }, 92, true },
        { "UploadSparseTextureTile without data",
          [](GfxDeviceClient& c) { c.UploadSparseTextureTile(2, 0, 0, 0, nullptr, 0, 16); },
          { { 0, 10067, false }, { 20, 0, false } }, 28, false },
        { "UploadSparseTextureTile of a size without data sends none",
          [](GfxDeviceClient& c) { c.UploadSparseTextureTile(2, 0, 0, 0, nullptr, 64, 16); },
          { { 0, 10067, false }, { 20, 0, false }, { 24, 16, false } }, 28, false },
        { "UploadSparseTextureTile of a negative size sends none",
          [](GfxDeviceClient& c) { c.UploadSparseTextureTile(2, 0, 0, 0, g_Bytes, -4, 16); },
          { { 0, 10067, false }, { 20, 0, false } }, 28, false },
        { "InsertCustomMarkerCallback", [](GfxDeviceClient& c) { c.InsertCustomMarkerCallback(&MarkerCallback, 7); },
          { { 0, 10128, false }, { 8, callbackAddress, true }, { 16, 7, false } }, 20, false },
        { "SetGlobalDepthBias", [](GfxDeviceClient& c) { c.SetGlobalDepthBias(-0.5f, 3); },
          { { 0, 10091, false }, { 4, FloatBits(-0.5f), false }, { 8, FloatBits(3), false } }, 12, false },
        { "BeginFrameVR", [](GfxDeviceClient& c) { c.BeginFrameVR(7); }, { { 0, 10151, false }, { 4, 7, false } }, 8,
          false },
        { "SetDisplayTarget", [](GfxDeviceClient& c) { c.SetDisplayTarget(3); },
          { { 0, 10160, false }, { 4, 3, false } }, 8, true },
        { "SyncAsyncResourceUpload", [](GfxDeviceClient& c) { c.SyncAsyncResourceUpload(5, s_Fence, 16); },
          { { 0, 10162, false }, { 4, 5, false }, { 8, 0, true }, { 16, 9, false }, { 24, 16, false } }, 28, true },
        { "UpdateComputeResources, one buffer and one sampler",
          [](GfxDeviceClient& c) {
              // Counts of 0 allow null arrays when the command is serialised. The record holds the
              // number, the texture count, the sampler count with its one sampler, the buffer
              // count with one 16-byte entry, and the random-write count, 40 bytes in all. The
              // local arrays may vanish afterwards because their contents are copied.
              ComputeBufferResources buffers = {};
              buffers.ids[0] = 3;
              uint32_t sampler = 1;
              c.UpdateComputeResources(0, nullptr, 1, &sampler, 1, &buffers, 0, nullptr);
          },
          { { 0, 10144, false }, { 4, 0, false }, { 8, 1, false }, { 16, 1, false }, { 20, 3, false } },
          4 + 4 + 4 + 4 + 4 + 16 + 4, false },
        { "UpdateComputeConstantBuffers of two",
          [](GfxDeviceClient& c) {
              // The first cell's address belongs at offset 16, after the number, count and mask
              // are padded to 16, and the second at 40. The last bind point ends at 60, so the
              // 64-bit data size stands at 64. The streamed form follows: its size at 72, the 48
              // bytes from 76 and one closing word, which makes 128.
              static ComputeConstantBufferCell cells[2];
              void* handles[2] = { &cells[0], &cells[1] };
              uint32_t sizes[2] = { 16, 32 }, offsets[2] = { 0, 16 };
              int binds[2] = { 1, 2 };
              c.UpdateComputeConstantBuffers(2, handles, 3, 48, g_Bytes, sizes, offsets, binds);
          },
          { { 0, 10142, false }, { 4, 2, false }, { 8, 3, false }, { 24, 16, false }, { 32, 1, false },
            { 48, 32, false }, { 52, 16, false }, { 56, 2, false }, { 64, 48, true }, { 72, 48, false },
            { 76, 0x04030201u, false } },
          76 + 48 + 4, true },
        { "null compute handles and buffer 0 write nothing",
          [](GfxDeviceClient& c) {
              // Not one byte may be written for any of these calls, hence the empty list and the
              // length 0. The variable is needed because destroying a program takes the caller's
              // pointer by reference.
              void* none = nullptr;
              c.DestroyComputeProgram(none);
              c.SetComputeProgram(nullptr);
              c.DispatchComputeProgram(nullptr, 1, 1, 1);
              c.DestroyComputeBuffer(0);
              c.UpdateComputeConstantBuffers(0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr);
          },
          {}, 0, false },
    };
    for (const RecordCase& test : cases)
        CheckRecordCase(test);

    StreamClient stream;
    // Nobody replays this stream, so the two getters can only answer from what the client itself
    // remembered when it wrote the command.
    stream.client.SetGlobalDepthBias(-0.5f, 3);
    EXPECT_EQ(-0.5f, stream.client.GetGlobalDepthBias());
    EXPECT_EQ(3.0f, stream.client.GetGlobalSlopeDepthBias());
}

// Commands of a fixed payload: object pointers at 8-byte alignment, values
// after them, blocks laid out as C structures.
TEST(GfxThreadedCommands, FixedPayloadsAreLaidOutAsTheStreamFormatSays)
{
    static ComputeProgramCell s_Program = { (void*)(intptr_t)0x1000 };
    static ThreadedVertexDeclaration s_Declaration;
    // Made by the free function and not by a client, so that no allocation command precedes the
    // one being checked.
    static ClientDeviceRenderSurface* s_Color = GfxDeviceClient_AllocRenderSurface(true);
    static ClientDeviceRenderSurface* s_Depth = GfxDeviceClient_AllocRenderSurface(false);
    // Only its address goes into the stream. The row that asks for 24 bytes to be written there is
    // harmless to this small int because nothing replays the command.
    static int s_Kernel = 0;
    static GpuProgram s_GpuProgram;
    static ChannelAssigns s_Channels;
    const uint64_t programAddress = (uint64_t)(uintptr_t)&s_Program;
    const uint64_t declarationAddress = (uint64_t)(uintptr_t)&s_Declaration;
    const uint64_t colorAddress = (uint64_t)(uintptr_t)s_Color;
    const uint64_t depthAddress = (uint64_t)(uintptr_t)s_Depth;
    const uint64_t kernelAddress = (uint64_t)(uintptr_t)&s_Kernel;
    const RecordCase cases[] = {
        { "BeginDynamicBatching, an 80-byte block",
          [](GfxDeviceClient& c) {
              // The block starts at 8 with the 36 bytes of channel assignments, so the first value
              // lands at 44 and the second at 48. The pointer is padded from 52 to 56. The two
              // counts are 64-bit, at 64 and 72, and the primitive type at 80 is padded to end the
              // 80-byte block at 88.
              c.BeginDynamicBatching(s_Channels, 0x13, 24, &s_Declaration, 300, 600, kPrimitiveTriangleStrip);
          },
          { { 0, 10038, false }, { 44, 0x13, false }, { 48, 24, false }, { 56, declarationAddress, true },
            { 64, 300, true }, { 72, 600, true }, { 80, kPrimitiveTriangleStrip, false } },
          88, false },
        { "DestroyRenderSurfacePlatform",
          [](GfxDeviceClient& c) { c.DestroyRenderSurfacePlatform(s_Color); },
          { { 0, 10053, false }, { 8, colorAddress, true } }, 16, false },
        { "CopyRenderSurfaceDesc, destination then source",
          [](GfxDeviceClient& c) { c.CopyRenderSurfaceDesc(s_Depth, s_Color); },
          { { 0, 10114, false }, { 8, depthAddress, true }, { 16, colorAddress, true } }, 24, false },
        { "ResolveComputeProgramResources, a 40-byte block",
          [](GfxDeviceClient& c) { c.ResolveComputeProgramResources(&s_Program, &s_Kernel, nullptr, nullptr, true); },
          { { 0, 10137, false }, { 8, programAddress, true }, { 16, kernelAddress, true }, { 24, 0, true },
            { 32, 0, true }, { 40, 1, false }, { 44, 0, false } },
          48, true },
        { "GetComputeBufferData, buffer and size before the destination",
          [](GfxDeviceClient& c) { c.GetComputeBufferData(7, &s_Kernel, 24); },
          { { 0, 10130, false }, { 8, 7, false }, { 16, 24, true }, { 24, kernelAddress, true } },
          32, true },
        { "SetComputeProgram", [](GfxDeviceClient& c) { c.SetComputeProgram(&s_Program); },
          { { 0, 10143, false }, { 8, programAddress, true } }, 16, false },
        { "DispatchComputeProgram", [](GfxDeviceClient& c) { c.DispatchComputeProgram(&s_Program, 4, 5, 6); },
          { { 0, 10145, false }, { 8, programAddress, true }, { 16, 4, false }, { 20, 5, false },
            { 24, 6, false } },
          28, false },
        { "DestroyGpuProgram", [](GfxDeviceClient& c) { c.DestroyGpuProgram(&s_GpuProgram); },
          { { 0, 10149, false }, { 8, (uint64_t)(uintptr_t)&s_GpuProgram, true } }, 16, false },
        { "CreateSparseTexture, a 32-byte block with the answer's address",
          [](GfxDeviceClient& c) { c.CreateSparseTexture(3, 1024, 512, (TextureFormat)4, 2, (TextureColorSpace)1); },
          { { 0, 10066, false }, { 8, 3, false }, { 12, 1024, false }, { 16, 512, false }, { 20, 4, false },
            { 24, 2, false }, { 28, 1, false } },
          40, true },
        { "a null compute program resolves nothing",
          [](GfxDeviceClient& c) { c.ResolveComputeProgramResources(nullptr, &s_Kernel, nullptr, nullptr, true); },
          {}, 0, false },
    };
    for (const RecordCase& test : cases)
        CheckRecordCase(test);
}

namespace
{
/// Frees the client's buffer a create case made without writing its delete:
/// off the client's list of buffers, then freed as a replayed delete frees it.
void ReleaseMadeBuffer(GfxDeviceClient& client, GfxBuffer* buffer)
{
    // The order matters: the client has to forget the buffer while it still exists, or its list
    // would keep a pointer to freed memory.
    client.OnDeleteBuffer(buffer);
    ORVEL_DELETE(static_cast<ThreadedBuffer*>(buffer), kMemGfxThread);
}
} // namespace

// Commands that make or free an object for the client: the client's object
// travels at 8-byte alignment, before the arguments; the buffers and pose
// buffers are published at once, the others go with the next submission
// (streamed code is published as it is written).
TEST(GfxThreadedCommands, ObjectCommandsAreLaidOutAsTheStreamFormatSays)
{
    // Static objects can be "deleted" in these rows because the delete command only carries their
    // address. Freeing is the worker's part, and no worker reads the stream.
    static ThreadedGPUSkinPoseBuffer s_Pose;
    static ThreadedBuffer s_Buffer(kGfxBufferTargetVertex);
    static ClientDeviceRenderSurface* s_Surface = GfxDeviceClient_AllocRenderSurface(true);
    static ComputeProgramCell s_Cell = { nullptr };
    static ComputeConstantBufferCell s_Cells[2];
    // Rows that create something leave out the word for the object, since its address is not known
    // until the call has run. Rows that free something can check it, because they use static
    // objects.
    const RecordCase cases[] = {
        { "CreateGPUSkinPoseBuffer",
          [](GfxDeviceClient& c) {
              // Freed by hand instead of through the client, whose delete would write a second
              // command and spoil the expected length of 16 bytes.
              ORVEL_DELETE(static_cast<ThreadedGPUSkinPoseBuffer*>(c.CreateGPUSkinPoseBuffer()), kMemGfxThread);
          },
          { { 0, 10047, false } }, 16, true },
        { "DeleteGPUSkinPoseBuffer", [](GfxDeviceClient& c) { c.DeleteGPUSkinPoseBuffer(&s_Pose); },
          { { 0, 10048, false }, { 8, (uint64_t)(uintptr_t)&s_Pose, true } }, 16, true },
        { "CreateIndexBuffer", [](GfxDeviceClient& c) { ReleaseMadeBuffer(c, c.CreateIndexBuffer()); },
          { { 0, 10095, false } }, 16, true },
        { "CreateVertexBuffer", [](GfxDeviceClient& c) { ReleaseMadeBuffer(c, c.CreateVertexBuffer()); },
          { { 0, 10096, false } }, 16, true },
        { "DeleteBuffer", [](GfxDeviceClient& c) { c.DeleteBuffer(&s_Buffer); },
          { { 0, 10097, false }, { 8, (uint64_t)(uintptr_t)&s_Buffer, true } }, 16, true },
        { "AllocRenderSurface, a 16-byte block",
          [](GfxDeviceClient& c) {
              // The free function releases the client's surface without writing anything. The
              // client's own DeallocRenderSurface would add a record to the stream that this row
              // measures.
              GfxDeviceClient_DeallocRenderSurface(static_cast<ClientDeviceRenderSurface*>(c.AllocRenderSurface(true)));
          },
          { { 0, 10113, false }, { 16, 1, false } }, 24, false },
        { "AllocRenderSurface of depth",
          [](GfxDeviceClient& c) {
              GfxDeviceClient_DeallocRenderSurface(static_cast<ClientDeviceRenderSurface*>(c.AllocRenderSurface(false)));
          },
          { { 0, 10113, false }, { 16, 0, false } }, 24, false },
        { "DeallocRenderSurface", [](GfxDeviceClient& c) { c.DeallocRenderSurface(s_Surface); },
          { { 0, 10115, false }, { 8, (uint64_t)(uintptr_t)s_Surface, true } }, 16, false },
        { "CreateComputeProgram, the code streamed after the size",
          [](GfxDeviceClient& c) { ORVEL_FREE(kMemGfxThread, c.CreateComputeProgram(g_Bytes, 8)); },
          { { 0, 10135, false }, { 16, 8, true }, { 24, 8, false }, { 28, 0x04030201u, false },
            { 32, 0x08070605u, false } },
          40, true },
        { "DestroyComputeProgram",
          [](GfxDeviceClient& c) {
              // The call clears the pointer passed to it, so a local copy is handed in. The check
              // that it is null holds straight after writing, without a replay.
              void* program = &s_Cell;
              c.DestroyComputeProgram(program);
              EXPECT_EQ(nullptr, program);
          },
          { { 0, 10136, false }, { 8, (uint64_t)(uintptr_t)&s_Cell, true } }, 16, false },
        { "CreateComputeConstantBuffers of two, the count then the cells",
          [](GfxDeviceClient& c) {
              const uint32_t sizes[2] = { 16, 48 };
              void* cells[2] = {};
              c.CreateComputeConstantBuffers(2, sizes, cells);
              // The client stores the size in the cell when it creates it. The device's handle is
              // still to come at that point, so code on the client side can rely on the size but
              // not on the handle.
              EXPECT_EQ(48u, static_cast<ComputeConstantBufferCell*>(cells[1])->size);
              for (void* cell : cells)
                  ORVEL_FREE(kMemGfxThread, cell);
          },
          { { 0, 10138, false }, { 4, 2, false } }, 24, false },
        { "DestroyComputeConstantBuffers of two clears the handles",
          [](GfxDeviceClient& c) {
              // The client writes the two cell addresses into the stream first and then clears the
              // caller's array, so the old handles cannot be used again while the command is still
              // waiting.
              void* cells[2] = { &s_Cells[0], &s_Cells[1] };
              c.DestroyComputeConstantBuffers(2, cells);
              EXPECT_EQ(nullptr, cells[0]);
              EXPECT_EQ(nullptr, cells[1]);
          },
          { { 0, 10139, false }, { 4, 2, false }, { 8, (uint64_t)(uintptr_t)&s_Cells[0], true },
            { 16, (uint64_t)(uintptr_t)&s_Cells[1], true } },
          24, false },
        { "null objects are freed without a command",
          [](GfxDeviceClient& c) {
              c.DeleteGPUSkinPoseBuffer(nullptr);
              c.DeleteBuffer(nullptr);
              c.DeallocRenderSurface(nullptr);
          },
          {}, 0, false },
    };
    for (const RecordCase& test : cases)
        CheckRecordCase(test);
}

// Commands the client answers from its caches first: a state or declaration
// it has (or one of the fast states) writes nothing; a new one travels as the
// client's object alone (a declaration with its layout), published at once.
TEST(GfxThreadedCommands, CachedAnswersAreLaidOutAsTheStreamFormatSays)
{
    const RecordCase cases[] = {
        { "CreateBlendState of a new blend, once",
          [](GfxDeviceClient& c) {
              // The second call must return the object of the first and write nothing, so the
              // stream ends after a single record of 16 bytes: the number, padding and the
              // object's address. The description is kept in the object and can be read before the
              // worker has answered.
              GfxBlendState blend = {};
              blend.renderTargetWriteMask = 15;
              blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
              blend.dstBlend = blend.dstBlendAlpha = kBlendOne;
              const DeviceBlendState* made = c.CreateBlendState(blend);
              EXPECT_EQ(made, c.CreateBlendState(blend));
              EXPECT_EQ(blend.dstBlend, made->sourceState.dstBlend);
          },
          { { 0, 10009, false } }, 16, true },
        { "CreateBlendState of the default blend",
          [](GfxDeviceClient& c) {
              // Source one, destination zero, add, full write mask: a blend that the client
              // already has as a fast state. It differs from the row above in the destination
              // factor, which there was one, and so writes nothing.
              GfxBlendState blend = {};
              blend.renderTargetWriteMask = 15;
              blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
              blend.dstBlend = blend.dstBlendAlpha = kBlendZero;
              blend.blendOp = blend.blendOpAlpha = kBlendOpAdd;
              c.CreateBlendState(blend);
          },
          {}, 0, false },
        { "CreateDepthState is always a fast state",
          [](GfxDeviceClient& c) {
              GfxDepthState depth = { true, 4 };
              c.CreateDepthState(depth);
          },
          {}, 0, false },
        { "CreateStencilState, once",
          [](GfxDeviceClient& c) {
              GfxStencilState stencil;
              // Sets every byte, padding included, to give a stencil state with fully known
              // contents that is not among the fast ones.
              std::memset(&stencil, 1, sizeof(stencil));
              EXPECT_EQ(c.CreateStencilState(stencil), c.CreateStencilState(stencil));
          },
          { { 0, 10011, false } }, 16, true },
        { "CreateRasterState with a depth bias",
          [](GfxDeviceClient& c) {
              // A depth bias of 2 is enough to need a record. The row below has the same culling
              // with a bias of 0 and writes nothing.
              GfxRasterState raster = { kCullBack, 2, 0.0f };
              c.CreateRasterState(raster);
          },
          { { 0, 10012, false } }, 16, true },
        { "CreateRasterState without a bias is a fast state",
          [](GfxDeviceClient& c) {
              GfxRasterState raster = { kCullBack, 0, 0.0f };
              c.CreateRasterState(raster);
          },
          {}, 0, false },
        { "GetVertexDeclaration, a 40-byte block, once",
          [](GfxDeviceClient& c) {
              VertexChannelsInfo channels;
              // A uniform fill makes any 32-bit word of the description 0x11111111. The object's
              // address stands at 8 and the 32 bytes of layout run from 16 to 48, so the words at
              // 16 and 44 are its first and last.
              std::memset(&channels, 0x11, sizeof(channels));
              VertexDeclaration* declaration = c.GetVertexDeclaration(channels);
              EXPECT_EQ(declaration, c.GetVertexDeclaration(channels));
              // Already true although nothing was replayed, so the client sets it itself when it
              // hands out the declaration.
              EXPECT_TRUE(static_cast<ThreadedVertexDeclaration*>(declaration)->initialized);
          },
          { { 0, 10100, false }, { 16, 0x11111111u, false }, { 44, 0x11111111u, false } }, 48, true },
    };
    for (const RecordCase& test : cases)
        CheckRecordCase(test);
}

// A draw's block, then its streams at 8-byte alignment, then its ranges,
// published at once.
TEST(GfxThreadedCommands, DrawsAreLaidOutAsTheStreamFormatSays)
{
    static ThreadedBuffer s_Index(kGfxBufferTargetIndex);
    static ThreadedVertexDeclaration s_Declaration;
    const size_t rangeSize = sizeof(DrawBuffersRange);
    const RecordCase cases[] = {
        { "DrawBuffers of two streams and a range",
          [](GfxDeviceClient& c) {
              // The index buffer, counts, declaration and the 36 bytes of channels reach from 8 to
              // 68, so the streams start at 72 after padding. Each takes 16 bytes: the buffer's
              // address, the stride and an offset. That puts the second, whose null buffer travels
              // as 0, at 88 and the range at 104.
              VertexStreamSource streams[2] = { { &g_NameBuffer, 12, 0 }, { nullptr, 20, 0 } };
              DrawBuffersRange range = {};
              range.topology = kPrimitiveTriangleStrip;
              range.vertexCount = 5;
              c.DrawBuffers(&s_Index, streams, 2, &range, 1, &s_Declaration, g_ImmediateChannels);
          },
          { { 0, 10101, false }, { 8, (uint64_t)(uintptr_t)&s_Index, true }, { 16, 2, false }, { 20, 1, false },
            { 24, (uint64_t)(uintptr_t)&s_Declaration, true }, { 72, (uint64_t)(uintptr_t)&g_NameBuffer, true },
            { 80, 12, false }, { 88, 0, true }, { 96, 20, false }, { 104, kPrimitiveTriangleStrip, false } },
          104 + rangeSize, true },
        { "DrawBuffers of negative counts sends none",
          [](GfxDeviceClient& c) { c.DrawBuffers(nullptr, nullptr, -1, nullptr, -2, nullptr, g_ImmediateChannels); },
          { { 0, 10101, false }, { 8, 0, true }, { 16, 0, false }, { 20, 0, false } }, 72, true },
    };
    for (const RecordCase& test : cases)
        CheckRecordCase(test);
}

namespace
{
// Notes what each draw got: whether its buffers and declaration are the real
// ones, its streams' strides and its ranges.
class DrawNotingDevice : public ArgsDevice
{
public:
    // These stand for the real objects. The device compares addresses with them, which shows
    // whether the client or its worker replaced the client's objects by the real ones.
    ThreadedBuffer index{ kGfxBufferTargetIndex };
    ThreadedBuffer vertices{ kGfxBufferTargetVertex };
    VertexDeclaration declaration;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* used,
                     const ChannelAssigns& channels) override
    {
        std::string text = "DrawBuffers" + Args((int)(indexBuffer == &index), streamCount);
        for (int i = 0; i < streamCount; ++i)
            text += Args((int)(streams[i].buffer == &vertices), streams[i].stride);
        text += Args(rangeCount);
        for (int i = 0; i < rangeCount; ++i)
            text += Args(ranges[i].vertexCount);
        // The channels are compared byte by byte with the global ones the tests pass. The line
        // ends in two flags: the real declaration was used, and the channels arrived unchanged.
        Note(text + Args((int)(used == &declaration), (int)(std::memcmp(&channels, &g_ImmediateChannels,
                                                                          sizeof(channels)) == 0)));
    }
};

// Two draws: one of two streams (one without a buffer) and two ranges, one of
// nine streams, of which the direct path hands the real device eight.
std::vector<std::string> DrawTwice(GfxDeviceClient& client, DrawNotingDevice& device, int directStreams)
{
    ThreadedBuffer index(kGfxBufferTargetIndex), vertices(kGfxBufferTargetVertex);
    // The real objects are put in by hand, so no creation commands appear in the log and a draw is
    // the first thing the device notes.
    index.realBuffer = &device.index;
    vertices.realBuffer = &device.vertices;
    ThreadedVertexDeclaration declaration;
    declaration.realDeclaration = &device.declaration;
    VertexStreamSource streams[9];
    // Strides run 4, 8, 12 up to 36, so a stream in the wrong place shows by its number. Stream 1
    // has no buffer and must arrive as null rather than be left out.
    for (int i = 0; i < 9; ++i)
        streams[i] = { i == 1 ? nullptr : &vertices, (uint32_t)(4 * i + 4), 0 };
    DrawBuffersRange ranges[2] = {};
    ranges[0].vertexCount = 3;
    ranges[1].vertexCount = 6;
    client.DrawBuffers(&index, streams, 2, ranges, 2, &declaration, g_ImmediateChannels);
    client.DrawBuffers(nullptr, streams, 9, ranges, 1, nullptr, g_ImmediateChannels);
    // The buffers and the declaration are locals whose addresses are in the stream. The worker
    // must be done with them before this function returns.
    client.FinishRendering();
    // The second draw has no index buffer and no declaration, so its line starts with 0 and ends
    // "1 3 0 1": one range of three vertices, no declaration, matching channels. In between come
    // the streams the path delivers, the one without a buffer marked 0.
    std::string nine = "DrawBuffers 0" + Args(directStreams);
    for (int i = 0; i < directStreams; ++i)
        nine += Args((int)(i != 1), 4 * i + 4);
    // The first line reads: real index buffer; 2 streams, one real with stride 4 and one absent
    // with stride 8; 2 ranges of 3 and 6 vertices; real declaration; matching channels.
    return { "DrawBuffers 1 2 1 4 0 8 2 3 6 1 1", nine + " 1 3 0 1" };
}
}

TEST(GfxThreadedCommands, DrawsReachTheDeviceWithTheRealBuffersOnBothPaths)
{
    ExpectStepsNotedOnBothPaths<DrawNotingDevice>([](GfxDeviceClient& client, DrawNotingDevice& device, bool threaded) {
        return DrawTwice(client, device, threaded ? 9 : 8);
    });
}

namespace
{
// Makes a program of its own for any source and notes what it was given.
class ProgramNotingDevice : public ArgsDevice
{
public:
    GpuProgram program;
    // Set by the test before it asks for a program. The comparison by address shows that the
    // device writes into the caller's own output and not into a copy that would have to be carried
    // back.
    CreateGpuProgramOutput* expectedOutput = nullptr;
    GpuProgram* CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                                 CreateGpuProgramOutput& output) override
    {
        Note("CreateGpuProgram" + Args((int)type, source.size(), Sum(source.data(), (int)source.size()),
                                       (int)(&output == expectedOutput)));
        return &program;
    }
};
}

// The client waits for the program on either path and gets the device's; the
// device gets the client's source and output.
TEST(GfxThreadedCommands, ProgramsAreMadeFromTheClientsSourceOnBothPaths)
{
    dynamic_array<uint8_t> source(kMemTempAlloc);
    source.resize_uninitialized(10);
    std::memcpy(source.data(), g_Bytes, 10);
    const dynamic_array<uint8_t> empty(kMemTempAlloc);
    for (bool threaded : { true, false })
    {
        // Names the path in the message if an expectation in this loop fails, as both rounds run
        // the same lines.
        SCOPED_TRACE(threaded);
        ProgramNotingDevice device;
        GfxDeviceClient client(threaded, threaded ? 0u : (unsigned)kGfxCreateNoWorker);
        if (threaded)
            StartTestReplay(client, device);
        else
            client.SetRealGfxDevice(&device);
        CreateGpuProgramOutput output;
        device.expectedOutput = &output;
        // The pointer itself must be the device's. The client has to wait for it even with a
        // worker, and the empty source that follows must not be taken for a failure.
        EXPECT_EQ(&device.program, client.CreateGpuProgram((ShaderGpuProgramType)6, source, output));
        EXPECT_EQ(&device.program, client.CreateGpuProgram((ShaderGpuProgramType)7, empty, output));
        client.FinishRendering();
        const std::vector<std::string> expected = { "CreateGpuProgram 6 10" + Args(Sum(g_Bytes, 10), 1),
                                                    "CreateGpuProgram 7 0 0 1" };
        EXPECT_EQ(expected, device.Log());
    }
}

namespace
{
// Notes each buffer update with what it got: whether the buffer is the real
// one, the description and the data.
class UpdateNotingDevice : public ArgsDevice
{
public:
    ThreadedBuffer real{ kGfxBufferTargetVertex };
    void UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data,
                      unsigned flags) override
    {
        Note("UpdateBuffer" + Args((int)(buffer == &real), (int)mode, (int)label, size, (int)(data != nullptr),
                                   flags, Sum(data, data != nullptr ? (int)size : 0)));
    }
};

std::vector<std::string> UpdateBuffers(GfxDeviceClient& client, UpdateNotingDevice& device)
{
    // Five mebibytes, more than can be copied in place, so the last update is streamed. It is
    // static so that the large pattern is built once for both paths.
    static std::vector<uint8_t> s_Large = Pattern(5 * 1024 * 1024);
    ThreadedBuffer buffer(kGfxBufferTargetVertex);
    buffer.realBuffer = &device.real;
    // The four updates cover the ways the data can travel: copied into the record, by address,
    // none at all and streamed in chunks. Each has its own mode, label, size or flags, so a
    // swapped argument shows in the line.
    client.UpdateBuffer(&buffer, kGfxBufferModeDynamic, kGfxBufferLabelInternal, 24, g_Bytes, 0);
    client.UpdateBuffer(&buffer, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 16, g_Bytes, 1);
    client.UpdateBuffer(&buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 40, nullptr, 2);
    client.UpdateBuffer(&buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, s_Large.size(), s_Large.data(), 0);
    client.FinishRendering();
    // The size belongs to the client's own buffer and follows the last update, also where a worker
    // passed the data on.
    EXPECT_EQ(s_Large.size(), buffer.GetBufferSize());
    const int dynamic = kGfxBufferModeDynamic, immutable = kGfxBufferModeImmutable;
    const int internal = kGfxBufferLabelInternal, plain = kGfxBufferLabelDefault;
    return { "UpdateBuffer 1" + Args(dynamic, internal, 24, 1, 0, Sum(g_Bytes, 24)),
             "UpdateBuffer 1" + Args(immutable, plain, 16, 1, 1, Sum(g_Bytes, 16)),
             "UpdateBuffer 1" + Args(dynamic, plain, 40, 0, 2, 0),
             "UpdateBuffer 1" + Args(dynamic, plain, s_Large.size(), 1, 0, Sum(s_Large.data(), (int)s_Large.size())) };
}
}

// Updates inline, by address, without data and streamed reach the device with
// the real buffer and the client's data on both paths.
TEST(GfxThreadedCommands, BufferUpdatesReachTheDeviceWithTheirDataOnBothPaths)
{
    ExpectStepsNotedOnBothPaths<UpdateNotingDevice>(
        [](GfxDeviceClient& client, UpdateNotingDevice& device, bool) { return UpdateBuffers(client, device); });
}

namespace
{
// Answers each state and declaration with a real object of its own and notes
// what it is asked for.
class StateNotingDevice : public ArgsDevice
{
public:
    DeviceBlendState blend;
    DeviceStencilState stencil;
    DeviceRasterState raster;
    VertexDeclaration declaration;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        Note("CreateBlendState" + Args(state.dstBlend));
        return &blend;
    }
    const DeviceStencilState* CreateStencilState(const GfxStencilState&) override
    {
        Note("CreateStencilState");
        return &stencil;
    }
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override
    {
        Note("CreateRasterState" + Args(state.depthBias));
        return &raster;
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        // A single byte stands for the whole layout, which is enough because the test fills all of
        // it with one value.
        Note("GetVertexDeclaration" + Args((int)((const uint8_t*)&channels)[5]));
        return &declaration;
    }
};

// Asks twice for each state and declaration: the real device is asked once,
// and the client's objects carry its answers. Answers what the device was
// asked for (the fast states it made before left out).
std::vector<std::string> AskForStatesTwice(GfxDeviceClient& client, StateNotingDevice& device)
{
    // The client has the device make its fast states before it is asked for anything here. Waiting
    // for them first gives a fixed length of the log, and the entries up to that point are cut off
    // at the end.
    client.FinishRendering();
    const size_t before = device.Log().size();
    GfxBlendState blend = {};
    blend.renderTargetWriteMask = 15;
    blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
    blend.dstBlend = blend.dstBlendAlpha = kBlendOne;
    GfxStencilState stencil;
    std::memset(&stencil, 1, sizeof(stencil));
    // The depth bias of 3 keeps this from being answered by a fast state, so the device really has
    // to be asked once.
    const GfxRasterState raster = { kCullBack, 3, 0.0f };
    VertexChannelsInfo channels;
    std::memset(&channels, 7, sizeof(channels));
    for (int round = 0; round < 2; ++round)
    {
        const DeviceBlendState* b = client.CreateBlendState(blend);
        const DeviceStencilState* s = client.CreateStencilState(stencil);
        const DeviceRasterState* r = client.CreateRasterState(raster);
        VertexDeclaration* d = client.GetVertexDeclaration(channels);
        // The worker fills in the real objects, so the checks have to wait for it. In the second
        // round nothing new is created, and the same client objects must still hold the same
        // answers.
        client.FinishRendering();
        EXPECT_EQ(&device.blend, static_cast<const ClientDeviceBlendState*>(b)->internalState);
        EXPECT_EQ(&device.stencil, static_cast<const ClientDeviceStencilState*>(s)->internalState);
        EXPECT_EQ(&device.raster, static_cast<const ClientDeviceRasterState*>(r)->internalState);
        EXPECT_EQ(&device.declaration, static_cast<ThreadedVertexDeclaration*>(d)->realDeclaration);
    }
    const std::vector<std::string> log = device.Log();
    return std::vector<std::string>(log.begin() + (std::ptrdiff_t)before, log.end());
}

// The arguments come from the states above: the destination factor kBlendOne prints as 1, the
// depth bias is 3 and the layout's bytes are 7. Each line stands once, although two rounds asked.
const std::vector<std::string> kAskedForOnce = { "CreateBlendState 1", "CreateStencilState", "CreateRasterState 3",
                                                 "GetVertexDeclaration 7" };
}

TEST(GfxThreadedCommands, StatesAndDeclarationsAreAskedForOnceOnBothPaths)
{
    {
        // The helper for both paths is not used here because it compares the complete log, which
        // would also hold the fast states that AskForStatesTwice cuts away.
        StateNotingDevice device;
        GfxDeviceClient client(true, 0);
        StartTestReplay(client, device);
        EXPECT_EQ(kAskedForOnce, AskForStatesTwice(client, device));
    }
    {
        StateNotingDevice device;
        GfxDeviceClient client(false, kGfxCreateNoWorker);
        client.SetRealGfxDevice(&device);
        EXPECT_EQ(kAskedForOnce, AskForStatesTwice(client, device));
    }
}

namespace
{
// Hands out real objects for the client's and notes what it makes and frees;
// it has no pose buffers to give.
class ObjectNotingDevice : public ArgsDevice
{
public:
    ThreadedBuffer index{ kGfxBufferTargetIndex };
    ThreadedBuffer vertex{ kGfxBufferTargetVertex };
    ClientDeviceRenderSurface surface;
    GfxBuffer* CreateIndexBuffer() override
    {
        Note("CreateIndexBuffer");
        return &index;
    }
    GfxBuffer* CreateVertexBuffer() override
    {
        Note("CreateVertexBuffer");
        return &vertex;
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        Note(buffer == &index ? "DeleteBuffer index" : "DeleteBuffer other");
    }
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        Note("CreateGPUSkinPoseBuffer");
        // Answers null on purpose. The client's pose buffer then has no real one behind it, and
        // deleting it must not reach this device.
        return nullptr;
    }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*) override { Note("DeleteGPUSkinPoseBuffer"); }
    RenderSurfaceBase* AllocRenderSurface(bool colorSurface) override
    {
        Note("AllocRenderSurface" + Args((int)colorSurface));
        return &surface;
    }
    void DeallocRenderSurface(RenderSurfaceBase* real) override
    {
        Note("DeallocRenderSurface" + Args((int)(real == &surface)));
    }
};

// Makes and frees one object of each kind: the client's objects carry the
// real ones once made, and an object without a real one is freed without the
// device.
std::vector<std::string> MakeAndFreeObjects(GfxDeviceClient& client, ObjectNotingDevice& device)
{
    GfxBuffer* index = client.CreateIndexBuffer();
    GfxBuffer* vertex = client.CreateVertexBuffer();
    GPUSkinPoseBuffer* poses = client.CreateGPUSkinPoseBuffer();
    RenderSurfaceBase* surface = client.AllocRenderSurface(false);
    void* program = client.CreateComputeProgram(g_Bytes, 8);
    // Creation returns at once with the client's objects, and the real ones are filled in during
    // replay. Reading them before this wait would race with the worker.
    client.FinishRendering();
    EXPECT_EQ(&device.index, static_cast<ThreadedBuffer*>(index)->realBuffer);
    EXPECT_EQ(&device.vertex, static_cast<ThreadedBuffer*>(vertex)->realBuffer);
    EXPECT_EQ(kGfxBufferTargetIndex, index->GetTarget());
    EXPECT_EQ(nullptr, static_cast<ThreadedGPUSkinPoseBuffer*>(poses)->realBuffer);
    EXPECT_EQ(&device.surface, static_cast<ClientDeviceRenderSurface*>(surface)->internalHandle);
    EXPECT_FALSE(surface->colorSurface);
    EXPECT_EQ((void*)(intptr_t)0x1000, static_cast<ComputeProgramCell*>(program)->program);
    client.DeleteBuffer(index);
    client.DeleteBuffer(vertex);
    client.DeleteGPUSkinPoseBuffer(poses);
    client.DeallocRenderSurface(surface);
    client.DestroyComputeProgram(program);
    EXPECT_EQ(nullptr, program);
    // The second wait lets the worker perform the deletions before the log is compared. Nothing
    // may touch the client's objects after the calls above.
    client.FinishRendering();
    // There is no line for deleting the pose buffer, because the device gave none. The vertex
    // buffer's deletion reads "other", as the device only recognises the index buffer by name.
    return { "CreateIndexBuffer", "CreateVertexBuffer", "CreateGPUSkinPoseBuffer", "AllocRenderSurface 0",
             "CreateComputeProgram" + Args(8, Sum(g_Bytes, 8)), "DeleteBuffer index", "DeleteBuffer other",
             "DeallocRenderSurface 1", "DestroyComputeProgram" + Args(0x1000) };
}
}

TEST(GfxThreadedCommands, ObjectsAreMadeAndFreedWithTheirRealOnesOnBothPaths)
{
    ExpectStepsNotedOnBothPaths<ObjectNotingDevice>(
        [](GfxDeviceClient& client, ObjectNotingDevice& device, bool) { return MakeAndFreeObjects(client, device); });
}

namespace
{
// Notes the surface operations that need a real surface.
class SurfaceNotingDevice : public ArgsDevice
{
public:
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override
    {
        Note("DestroyRenderSurfacePlatform" + Args((int)(surface != nullptr)));
    }
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override
    {
        Note("CopyRenderSurfaceDesc" + Args((int)(destination != nullptr), (int)(source != nullptr)));
    }
};

// Destroys and copies surfaces with and without real surfaces; the device is
// called only for the ones that have them.
std::vector<std::string> DestroyAndCopySurfaces(GfxDeviceClient& client)
{
    RenderSurfaceBase* made = client.AllocRenderSurface(true);
    RenderSurfaceBase* other = client.AllocRenderSurface(true);
    // Made without the client, so no command ever asks the device for a real surface behind it.
    ClientDeviceRenderSurface* unmade = GfxDeviceClient_AllocRenderSurface(true);
    unmade->width = 32;
    // Of the three copies only the last has a real surface on both sides, so only that one is
    // noted. The first still copies the width 32 into the client's own description of the
    // destination, and the second must not give the unmade surface a real one.
    client.CopyRenderSurfaceDesc(made, unmade);
    client.CopyRenderSurfaceDesc(unmade, made);
    client.CopyRenderSurfaceDesc(other, made);
    // Destroying follows the same rule: the surface without a real one and the null surface are
    // passed over, which leaves one line for the device.
    client.DestroyRenderSurfacePlatform(unmade);
    client.DestroyRenderSurfacePlatform(made);
    client.DestroyRenderSurfacePlatform(nullptr);
    client.FinishRendering();
    // The client's copy of the description keeps each surface's real one.
    EXPECT_EQ(32, made->width);
    EXPECT_EQ(nullptr, unmade->internalHandle);
    EXPECT_NE(nullptr, static_cast<ClientDeviceRenderSurface*>(made)->internalHandle);
    client.DeallocRenderSurface(made);
    client.DeallocRenderSurface(other);
    // Goes back through the free function that matches the way it was made. The two others were
    // made by the client and are returned to it.
    GfxDeviceClient_DeallocRenderSurface(unmade);
    client.FinishRendering();
    return { "CopyRenderSurfaceDesc 1 1", "DestroyRenderSurfacePlatform 1" };
}
}

TEST(GfxThreadedCommands, SurfaceOperationsReachTheDeviceOnlyWithRealSurfaces)
{
    ExpectStepsNotedOnBothPaths<SurfaceNotingDevice>(
        [](GfxDeviceClient& client, SurfaceNotingDevice&, bool) { return DestroyAndCopySurfaces(client); });
}

// Commands whose payload follows their record: names, optional channel
// assignments, and a property sheet that travels with a reference of its own.
TEST(GfxThreadedCommands, PayloadsAfterTheRecordAreLaidOutAsTheStreamFormatSays)
{
    static ClientDeviceRenderSurface* s_Surface = GfxDeviceClient_AllocRenderSurface(true);
    static GpuProgram s_Program;
    static ShaderPropertySheet s_Sheet;
    const RecordCase cases[] = {
        { "SetRenderSurfaceName, the object and the size as a block",
          [](GfxDeviceClient& c) { c.SetRenderSurfaceName(s_Surface, "rt"); },
          { { 0, 10157, false }, { 8, (uint64_t)(uintptr_t)s_Surface, true }, { 16, 3, false }, { 20, 0, false },
            { 24, 0x7472u, false } },
          28, false },
        { "SetGpuProgramName of no name is the empty one",
          [](GfxDeviceClient& c) { c.SetGpuProgramName(&s_Program, nullptr); },
          { { 0, 10159, false }, { 8, (uint64_t)(uintptr_t)&s_Program, true }, { 16, 1, false }, { 24, 0, false } },
          28, false },
        { "SetTextureName of five, zero-padded",
          [](GfxDeviceClient& c) { c.SetTextureName(9, "abcde"); },
          { { 0, 10156, false }, { 4, 9, false }, { 8, 6, false }, { 12, 0x64636261u, false },
            { 16, 0x65u, false } },
          20, false },
        { "SetTextures of two, the parameters after the count",
          [](GfxDeviceClient& c) {
              // Each parameter takes 12 bytes. After the number, the shader type and the count,
              // the first runs from 12 to 24 and the second from 24 to 36, the length of the
              // record. They are copied, so the array may be a local.
              const GfxTextureParam params[2] = { { 1, 2, 3 }, { 4, 5, 6 } };
              c.SetTextures(kShaderFragment, 2, params);
          },
          { { 0, 10026, false }, { 4, kShaderFragment, false }, { 8, 2, false }, { 12, 1, false },
            { 20, 3, false }, { 24, 4, false }, { 32, 6, false } },
          36, false },
        { "SetTextures of a negative count sends none",
          [](GfxDeviceClient& c) { c.SetTextures(kShaderVertex, -3, nullptr); },
          { { 0, 10026, false }, { 8, 0, false } }, 12, false },
        // Eight bytes fill their slots: the stream leaves the padding after a
        // shorter block as it finds it.
        { "SetComputeBufferData, a block, then the data streamed",
          [](GfxDeviceClient& c) { c.SetComputeBufferData(7, g_Bytes, 8); },
          { { 0, 10129, false }, { 8, 7, false }, { 16, 8, true }, { 24, 8, false }, { 28, 0x04030201u, false },
            { 32, 0x08070605u, false } },
          40, true },
        { "SetShaderPropertiesShared, the sheet's address",
          [](GfxDeviceClient& c) { c.SetShaderPropertiesShared(s_Sheet); },
          { { 0, 10029, false }, { 8, (uint64_t)(uintptr_t)&s_Sheet, true } }, 16, false },
    };
    for (const RecordCase& test : cases)
        CheckRecordCase(test);
    // Nobody replayed the command: the reference it took is still held.
    EXPECT_EQ(2, s_Sheet.GetRefCount());
    // Gives back the reference that a worker would have released after replay, so the count
    // returns from 2 to 1.
    s_Sheet.Release();
}

TEST(GfxThreadedCommands, ASharedSheetsReferenceIsReleasedOnceReplayedAndNotTakenDirectly)
{
    ShaderPropertySheet sheet;
    sheet.GetValues().push_back(4);
    {
        ReplayRig rig;
        // Sent twice so that two references are outstanding at once. The count comes back to 1
        // only if the worker releases one for each command.
        rig.client.SetShaderPropertiesShared(sheet);
        rig.client.SetShaderPropertiesShared(sheet);
        rig.Finish();
        EXPECT_EQ(1, sheet.GetRefCount());
    }
    ArgsDevice device;
    GfxDeviceClient client(false, kGfxCreateNoWorker);
    client.SetRealGfxDevice(&device);
    // The device uses the sheet during the call itself, so nothing has to keep it alive afterwards
    // and the count is still 1.
    client.SetShaderPropertiesShared(sheet);
    EXPECT_EQ(1, sheet.GetRefCount());
}

namespace
{
// Notes the values of each copied property sheet it is handed.
class SheetNotingDevice : public ArgsDevice
{
public:
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override
    {
        std::string values;
        for (uint8_t value : properties.GetValues())
            values += Args((int)value);
        Note("SetShaderPropertiesCopied" + values);
    }
};
}

// A copied sheet travels as its flat form after its 64-bit size; the worker
// rebuilds it for the call, and one it cannot rebuild is not handed over.
TEST(GfxThreadedCommands, ACopiedSheetIsRebuiltOnTheRenderThread)
{
    ShaderPropertySheet sheet;
    // Two values, one of them above 127, so that an entry read back as a signed byte would print
    // differently.
    sheet.GetValues().push_back(3);
    sheet.GetValues().push_back(200);
    const uint64_t size = sheet.GetSerializeSize();
    {
        StreamClient stream;
        stream.client.SetShaderPropertiesCopied(sheet);
        EXPECT_EQ((uint32_t)kGfxCmd_SetShaderPropertiesCopied, stream.U32At(0));
        // The 64-bit size stands at 8, after the number and its padding, and the flat bytes start
        // at 16. The record's end is rounded up to a multiple of 4; a flat size of 10, for
        // instance, would take up 12 bytes.
        EXPECT_EQ(size, stream.ReadAt<uint64_t>(8));
        std::vector<uint8_t> flat(size);
        sheet.SerializeTo(flat.data());
        EXPECT_EQ(0, std::memcmp(flat.data(), stream.Queue().GetBuffer() + 16, size));
        EXPECT_TRUE(stream.EndsAt(16 + ((size + 3) & ~(uint64_t)3)));
    }
    {
        SheetNotingDevice device;
        GfxDeviceClient client(true, 0);
        StartTestReplay(client, device);
        client.SetShaderPropertiesCopied(sheet);
        client.FinishRendering();
        EXPECT_EQ(std::vector<std::string>{ "SetShaderPropertiesCopied" + Args(3, 200) }, device.Log());
    }
    SheetNotingDevice device;
    ThreadedStreamBuffer queue(ThreadedStreamBuffer::kModeThreaded, 64 * 1024);
    GfxDeviceWorker worker(4, &queue);
    worker.StartReplayThread(nullptr, &device);
    queue.WriteValueType<uint32_t>(kGfxCmd_SetShaderPropertiesCopied);
    queue.AlignWriter(8);
    queue.WriteValueType<uint64_t>(8);
    // Reserves eight bytes in the queue and fills them with 0xFF, which is no valid flat sheet.
    // The size before them is right, so the worker can drop the sheet and still find the marker
    // behind it.
    std::memset(queue.GetWriteDataPointer(8), 0xFF, 8);
    queue.WriteValueType<uint32_t>(kGfxCmd_InsertCustomMarker);
    queue.WriteValueType<int32_t>(5);
    queue.WriteValueType<uint32_t>(kGfxCmd_Quit);
    queue.WriteSubmitData();
    worker.WaitForSignal();
    EXPECT_EQ(std::vector<std::string>{ "InsertCustomMarker 5" }, device.Log());
}

// A name the stream carries without its terminating zero reaches the device as
// the empty name; the command is still read whole.
TEST(GfxThreadedCommands, AnUnterminatedNameIsTheEmptyName)
{
    ArgsDevice device;
    ThreadedStreamBuffer queue(ThreadedStreamBuffer::kModeThreaded, 64 * 1024);
    GfxDeviceWorker worker(4, &queue);
    worker.StartReplayThread(nullptr, &device);
    queue.WriteValueType<uint32_t>(kGfxCmd_SetTextureName);
    queue.WriteValueType<uint32_t>(7);
    // The length normally counts the terminating zero. Here it is 4 and all four bytes are
    // letters, so the block has no end to the string inside it.
    queue.WriteValueType<uint32_t>(4);
    std::memcpy(queue.GetWriteDataPointer(4), "abcd", 4);
    queue.WriteValueType<uint32_t>(kGfxCmd_InsertCustomMarker);
    queue.WriteValueType<int32_t>(5);
    queue.WriteValueType<uint32_t>(kGfxCmd_Quit);
    queue.WriteSubmitData();
    worker.WaitForSignal();
    // The first line ends in a space because an empty name follows the id. The marker shows that
    // all four characters were still consumed.
    const std::vector<std::string> expected = { "SetTextureName 7 ", "InsertCustomMarker 5" };
    EXPECT_EQ(expected, device.Log());
    EXPECT_FALSE(worker.HasFailed());
}

TEST(GfxThreadedCommands, LargeUploadsAreStreamedInChunks)
{
    // A streamed block starts with its size; each 4096-byte chunk is followed by a sentinel word.
    const std::vector<uint8_t> cube = Pattern(5 * 1024 * 1024);
    StreamClient stream;
    stream.client.UploadTextureCube(4, cube.data(), (int)cube.size(), (int)cube.size() / 6, 64, (TextureFormat)4, 1,
                                    0, (TextureColorSpace)0);
    EXPECT_EQ((uint32_t)kGfxCmd_UploadTextureCube, stream.U32At(0));
    EXPECT_EQ((uint32_t)cube.size(), stream.U32At(36));
    uint32_t first, second;
    std::memcpy(&first, cube.data(), 4);
    // The first word of the second chunk. Pattern makes it 0x160F0801 where the first chunk starts
    // 0x150E0700, so the two checks cannot both be met by the same bytes.
    std::memcpy(&second, cube.data() + 4096, 4);
    // The size word at 36 puts the data at 40. The second chunk starts at 40 + 4096 + 4 = 4140,
    // because the sentinel word stands between the two.
    EXPECT_EQ(first, stream.U32At(40));
    EXPECT_EQ(second, stream.U32At(40 + 4096 + 4));

    // Replayed, the faces arrive whole.
    ReplayRig rig;
    rig.client.UploadTextureCube(4, cube.data(), (int)cube.size(), (int)cube.size() / 6, 64, (TextureFormat)4, 1, 0,
                                 (TextureColorSpace)0);
    EXPECT_EQ("UploadTextureCube 4" + Args((int)cube.size(), (int)cube.size() / 6) + " 64 4 1 0 0" +
                  Args(Sum(cube.data(), (int)cube.size())),
              rig.Finish().back());
}

TEST(GfxThreadedCommands, FailedSurfacesAreFlaggedOnBothSidesAndMissingTargetsAreTheBackBuffer)
{
    ReplayRig rig;
    // The back buffers must exist before the setup is replayed, since the worker replaces the
    // empty targets by them and the device compares against them.
    rig.device.MakeBackBuffers();
    rig.device.failSurfaceCreation = true;
    RenderSurfaceBase* surface = rig.client.AllocRenderSurface(true);
    rig.client.CreateColorRenderSurfacePlatform(surface, (RenderTextureFormat)0);
    // The setup names one colour target but leaves its surface null, as it does the depth. The
    // worker has to fill in the back buffer for both, which gives the line "SetRenderTargets 1 1
    // 1".
    GfxRenderTargetSetup setup = {}; // every byte zero: the setup has no padding
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    rig.client.SetRenderTargets(setup);
    EXPECT_EQ("SetRenderTargets 1 1 1", rig.Finish().back());
    // The failure happens on the render thread, after the client's call has returned. It is
    // therefore read from the flags, and only after the Finish above.
    EXPECT_NE(0u, surface->flags & RenderSurfaceBase::kSurfaceCreateFailed);
    RenderSurfaceBase* real = static_cast<ClientDeviceRenderSurface*>(surface)->internalHandle;
    ASSERT_NE(nullptr, real);
    EXPECT_NE(0u, real->flags & RenderSurfaceBase::kSurfaceCreateFailed);
    rig.client.DeallocRenderSurface(surface);
    rig.Finish();
}

TEST(GfxThreadedCommands, ComputeCellsStayEmptyUntilReplayedAndTheGPUIsKeptPerFrame)
{
    StreamClient stream; // nobody replays
    void* program = stream.client.CreateComputeProgram(g_Bytes, 8);
    ASSERT_NE(nullptr, program);
    // The cell exists, but its handle is still null. Code that gets a program from the client may
    // send it along in further commands, but must not take the handle out before the worker has
    // run.
    EXPECT_EQ(nullptr, static_cast<ComputeProgramCell*>(program)->program);
    EXPECT_EQ((uint32_t)kGfxCmd_CreateComputeProgram, stream.U32At(0));
    EXPECT_EQ((uint64_t)(uintptr_t)program, stream.ReadAt<uint64_t>(8));
    EXPECT_EQ(8u, stream.ReadAt<uint64_t>(16));
    // Only the worker's replay of a destroy command would free the cell, so the test frees it
    // directly, under the same memory label that the other tests use for such cells.
    ORVEL_FREE(kMemGfxThread, program); // its destruction is never replayed here

    ReplayRig rig;
    rig.client.BeginFrame();
    const int gpu = rig.client.GetCurrentGPU();
    rig.client.BeginFrame();
    EXPECT_EQ(gpu, rig.client.GetCurrentGPU());
    rig.Finish();
}

namespace
{
// Notes each draw's topology and vertex count.
class DrawCountingDevice : public RecordingGfxDevice
{
public:
    // Written by the worker without a lock, so it may be read only after FinishRendering has
    // returned.
    std::vector<std::string> draws;
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges, int rangeCount,
                     VertexDeclaration*, const ChannelAssigns&) override
    {
        for (int i = 0; i < rangeCount; ++i)
            draws.push_back("draw" + Args((int)ranges[i].topology, ranges[i].vertexCount));
    }
};
}

TEST(GfxThreadedCommands, ImmediateGeometryIsDrawnByTheRenderThreadsBatcher)
{
    const GraphicsCaps savedCaps = GetGraphicsCaps();
    // The whole of the caps is saved above and put back at the end. With this one off, the
    // batcher's geometry is expected through DrawBuffers, the call the device notes.
    GetGraphicsCaps().hasDynamicVBO = false;
    DrawCountingDevice device;
    // The batcher's vertex format asks the process's devices for declarations.
    SetRealGfxDevice(&device);
    // The device in use may be none at all, so it is asked for first and remembered as null in
    // that case. It is put back after the client is gone, because the batcher may need this test's
    // device until then.
    GfxDevice* previous = IsGfxDevice() ? &GetUncheckedGfxDevice() : nullptr;
    SetGfxDevice(&device);
    {
        GfxDeviceClient client(true, 0);
        StartTestReplay(client, device);
        client.ImmediateBegin(kPrimitiveTriangles, nullptr);
        // Ten vertices are three triangles and one left over. The batcher passes on the full
        // count, and not 9.
        for (int i = 0; i < 10; ++i)
            client.ImmediateVertex((float)i, 0, 0);
        client.ImmediateEnd();
        client.FinishRendering();
        // One draw of all ten vertices (three whole triangles).
        EXPECT_EQ(std::vector<std::string>{ "draw" + Args((int)kPrimitiveTriangles, 10) }, device.draws);
        // The worker destroys the real device it was given; this one belongs to the test.
        SetRealGfxDevice(nullptr);
    }
    SetGfxDevice(previous);
    GetGraphicsCaps() = savedCaps;
}

// Uploads and skinning matrices: their values as one block, then the bulk data
// by pointer (8-aligned), in place (padded to 4, published before and after) or
// streamed when larger than half the ring.
TEST(GfxThreadedCommands, BulkPayloadsAreLaidOutAsTheStreamFormatSays)
{
    static ThreadedGPUSkinPoseBuffer s_Poses;
    static Matrix4x4f s_Bone;
    s_Bone.SetIdentity();
    // Marks one element so that the order within the matrix can be checked. Matrices are stored by
    // columns, so row 0, column 3 is the thirteenth float, 48 bytes into the bone and at offset 24
    // + 48 of the record.
    s_Bone.Get(0, 3) = 2.0f;
    const uint64_t bytesAddress = (uint64_t)(uintptr_t)g_Bytes;
    const uint64_t posesAddress = (uint64_t)(uintptr_t)&s_Poses;
    const RecordCase cases[] = {
        { "UploadTexture3D handed over",
          [](GfxDeviceClient& c) { c.UploadTexture3D(5, g_Bytes, 48, 2, 3, 4, (TextureFormat)6, 2, 1); },
          { { 0, 10064, false }, { 4, 5, false }, { 8, 48, false }, { 12, 2, false }, { 16, 3, false },
            { 20, 4, false }, { 24, 6, false }, { 28, 2, false }, { 32, 1, false }, { 40, bytesAddress, true } },
          48, true },
        { "UploadTexture3D of 6 bytes in place",
          [](GfxDeviceClient& c) { c.UploadTexture3D(5, g_Bytes, 6, 1, 1, 1, (TextureFormat)6, 1, 0); },
          { { 0, 10064, false }, { 8, 6, false }, { 32, 0, false }, { 36, 0x04030201u, false },
            { 40, 0x0605u, false } },
          44, true },
        { "UploadTexture2D handed over",
          [](GfxDeviceClient& c) {
              // With flags 1 the record ends in an address: the values stop at 44, which is padded
              // to 48 for the pointer, and the record ends at 56. With flags 0, as in the row
              // after this, the bytes themselves follow the values without that padding.
              c.UploadTexture2D(4, kTexDim2D, g_Bytes, 64, 4, 4, (TextureFormat)4, 1, 1, (TextureUsageMode)2,
                                (TextureColorSpace)1);
          },
          { { 0, 10061, false }, { 4, 4, false }, { 8, kTexDim2D, false }, { 12, 64, false }, { 32, 1, false },
            { 36, 2, false }, { 40, 1, false }, { 48, bytesAddress, true } },
          56, true },
        { "UploadTextureCube of 8 bytes in place",
          [](GfxDeviceClient& c) {
              c.UploadTextureCube(4, g_Bytes, 8, 1, 1, (TextureFormat)4, 1, 0, (TextureColorSpace)1);
          },
          { { 0, 10063, false }, { 8, 8, false }, { 12, 1, false }, { 32, 1, false }, { 36, 0x04030201u, false },
            { 40, 0x08070605u, false } },
          44, true },
        { "UpdateSkinPoseBuffer of one bone",
          [](GfxDeviceClient& c) { c.UpdateSkinPoseBuffer(&s_Poses, &s_Bone, 1); },
          { { 0, 10049, false }, { 8, posesAddress, true }, { 16, 1, false }, { 24, FloatBits(1), false },
            { 24 + 48, FloatBits(2), false } },
          24 + 64, true },
        { "UpdateSkinPoseBuffer of a negative count sends no bones",
          [](GfxDeviceClient& c) { c.UpdateSkinPoseBuffer(&s_Poses, &s_Bone, -2); },
          { { 0, 10049, false }, { 8, posesAddress, true }, { 16, 0, false } }, 24, true },
    };
    for (const RecordCase& test : cases)
        CheckRecordCase(test);

    // While the main thread owns the device, uploads still go to the render thread.
    StreamClient owned;
    // Taking ownership writes a command of four bytes, so the upload is looked for at offset 4.
    // Ownership is given back before the client is destroyed.
    owned.client.AcquireThreadOwnership();
    owned.client.UploadTexture3D(5, g_Bytes, 4, 1, 1, 1, (TextureFormat)6, 1, 0);
    EXPECT_EQ((uint32_t)kGfxCmd_UploadTexture3D, owned.U32At(4));
    owned.client.ReleaseThreadOwnership();
}

namespace
{
// Notes the skinning matrices it is given, and whether it got its own buffer.
class PoseNotingDevice : public ArgsDevice
{
public:
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override { return &m_Poses; }
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount) override
    {
        // The flag shows that the client's pose buffer was replaced by the one this device handed
        // out. A negative bone count must arrive as 0, with a sum of 0 as well.
        Note("UpdateSkinPoseBuffer" + Args((int)(buffer == &m_Poses), boneCount,
                                           Sum(bones, boneCount * (int)sizeof(Matrix4x4f))));
    }

private:
    GPUSkinPoseBuffer m_Poses;
};
}

TEST(GfxThreadedCommands, SkinningMatricesReachTheDeviceOnBothPaths)
{
    std::vector<Matrix4x4f> bones(3);
    for (size_t i = 0; i < bones.size(); ++i)
    {
        bones[i].SetIdentity();
        // Each matrix carries its index, so that matrices in the wrong order, or one sent three
        // times, change the sum.
        bones[i].Get(1, 3) = (float)i;
    }
    const uint32_t sum = Sum(bones.data(), 3 * (int)sizeof(Matrix4x4f));
    const std::vector<std::string> expected = { "UpdateSkinPoseBuffer 1 3" + Args(sum),
                                                "UpdateSkinPoseBuffer 1 0 0" };
    {
        PoseNotingDevice device;
        GfxDeviceClient client(true, 0);
        StartTestReplay(client, device);
        GPUSkinPoseBuffer* poses = client.CreateGPUSkinPoseBuffer();
        client.UpdateSkinPoseBuffer(poses, bones.data(), 3);
        // A count of -1 is still a command, but one with no matrices; the device must not be told
        // to read backwards or a huge number of bones.
        client.UpdateSkinPoseBuffer(poses, bones.data(), -1);
        client.DeleteGPUSkinPoseBuffer(poses);
        client.FinishRendering();
        EXPECT_EQ(expected, device.Log());
    }
    {
        PoseNotingDevice device;
        GfxDeviceClient client(false, kGfxCreateNoWorker);
        client.SetRealGfxDevice(&device);
        GPUSkinPoseBuffer* poses = client.CreateGPUSkinPoseBuffer();
        client.UpdateSkinPoseBuffer(poses, bones.data(), 3);
        client.UpdateSkinPoseBuffer(poses, bones.data(), -1);
        client.DeleteGPUSkinPoseBuffer(poses);
        EXPECT_EQ(expected, device.Log());
    }
}

// Recorded, an upload larger than half the ring stays in place in the list; the
// list, called once before it is dropped (an upload cannot be kept), hands the
// device the whole of it.
TEST(GfxThreadedCommands, ARecordedLargeUploadIsReplayedFromTheList)
{
    // Larger than half the ring, so outside a recording it would be streamed in chunks. In a list
    // there is no worker to drain the ring, and the data has to be kept whole.
    const std::vector<uint8_t> big = Pattern(5 * 1024 * 1024 + 8);
    ReplayRig rig;
    ShaderPropertySheet sheet;
    ASSERT_TRUE(rig.client.BeginRecording());
    rig.client.UploadTexture2D(3, kTexDim2D, big.data(), (int)big.size(), 1024, 1280, (TextureFormat)4, 1, 0,
                               (TextureUsageMode)0, (TextureColorSpace)0);
    GfxDisplayList* list = nullptr;
    // The answer is false and the list stays null, yet the recorded upload is not lost: the device
    // has it exactly once after Finish.
    EXPECT_FALSE(rig.client.EndRecording(&list, sheet));
    EXPECT_EQ(nullptr, list);
    const std::vector<std::string> expected = { "UploadTexture2D 3 2" + Args((int)big.size()) + " 1024 1280 4 1 0 0 0" +
                                                Args(Sum(big.data(), (int)big.size())) };
    EXPECT_EQ(expected, rig.Finish());
}

namespace
{
// A device that moves to the next GPU with every frame it begins and notes the
// back-buffer surfaces it is handed.
class FrameGpuDevice : public ArgsDevice
{
public:
    // Atomic because the render thread raises it in BeginFrame while the client may ask for it
    // from its own thread.
    std::atomic<int> gpu{ 0 };
    void BeginFrame() override
    {
        ++gpu;
        // The base class keeps the count of calls that CountCalls answers from, so it must be
        // called as well.
        ArgsDevice::BeginFrame();
    }
    int GetCurrentGPU() override { return gpu.load(); }
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override
    {
        Note("SetBackBufferColorDepthSurface" + Args((long long)(intptr_t)color, (long long)(intptr_t)depth));
    }
};
} // namespace

// Fixed payloads whose client does more than write them: the frame's start,
// the geometry jobs' fences and frames, the back buffer's surfaces, targets
// and surface creation.
TEST(GfxThreadedCommands, FramesFencesAndBackBuffersAreLaidOutAsTheStreamFormatSays)
{
    static ClientDeviceRenderSurface* s_Color = GfxDeviceClient_AllocRenderSurface(true);
    static ClientDeviceRenderSurface* s_Depth = GfxDeviceClient_AllocRenderSurface(false);
    const uint64_t colorAddress = (uint64_t)(uintptr_t)s_Color;
    const uint64_t depthAddress = (uint64_t)(uintptr_t)s_Depth;
    const RecordCase cases[] = {
        { "BeginFrame goes with the next submission", [](GfxDeviceClient& c) { c.BeginFrame(); },
          { { 0, 10068, false } }, 4, false },
        { "PutGeometryJobFence once, however often it is put",
          [](GfxDeviceClient& c) {
              // Making a fence writes nothing, and the second put finds it no longer alive. What
              // remains is one record of 8 bytes.
              const UniqueSmallID fence = c.CreateGeometryJobFence();
              c.PutGeometryJobFence(fence);
              c.PutGeometryJobFence(fence);
              EXPECT_FALSE(c.IsGeometryJobFenceAlive(fence));
          },
          { { 0, 10035, false } }, 8, false },
        { "a fence never made writes nothing", [](GfxDeviceClient& c) { c.PutGeometryJobFence(12345); }, {}, 0,
          false },
        { "EndGeometryJobFrame is published and ends the fences",
          [](GfxDeviceClient& c) {
              // Ending the frame ends fences that were never put. The client knows this at once,
              // without a worker's answer, and the fence's creation has left no bytes before the
              // record.
              const UniqueSmallID fence = c.CreateGeometryJobFence();
              c.EndGeometryJobFrame();
              EXPECT_FALSE(c.IsGeometryJobFenceAlive(fence));
          },
          { { 0, 10034, false } }, 4, true },
        { "SetBackBufferColorDepthSurface, then the base class's two descriptions",
          [](GfxDeviceClient& c) { c.SetBackBufferColorDepthSurface(s_Color, s_Depth); },
          { { 0, 10163, false }, { 8, colorAddress, true }, { 16, depthAddress, true }, { 24, 10114, false },
            { 48, 10114, false } },
          72, true },
        { "SetRenderTargets, the setup at 8-byte alignment",
          [](GfxDeviceClient& c) {
              // The setup is copied to offset 8 and begins with its colour handles, so the first
              // surface's address stands at 8 and the empty second at 16. The expected end shows a
              // setup of 112 bytes.
              GfxRenderTargetSetup setup = {};
              setup.colorCount = 1;
              setup.color[0] = RenderSurfaceHandle(s_Color);
              setup.cubemapFace = -1;
              c.SetRenderTargets(setup);
          },
          { { 0, 10055, false }, { 8, colorAddress, true }, { 16, 0, true } }, 8 + 112, true },
        { "CreateColorRenderSurfacePlatform, a 16-byte block",
          [](GfxDeviceClient& c) { EXPECT_TRUE(c.CreateColorRenderSurfacePlatform(s_Color, (RenderTextureFormat)7)); },
          { { 0, 10051, false }, { 8, colorAddress, true }, { 16, 7, false }, { 20, 0, false } }, 24, false },
        { "CreateDepthRenderSurfacePlatform, a 16-byte block",
          [](GfxDeviceClient& c) { EXPECT_TRUE(c.CreateDepthRenderSurfacePlatform(s_Depth, (DepthBufferFormat)2)); },
          { { 0, 10052, false }, { 8, depthAddress, true }, { 16, 2, false } }, 24, false },
    };
    for (const RecordCase& test : cases)
        CheckRecordCase(test);
}

// The same commands replayed reach the real device's own geometry-job tasks and
// surfaces; called directly, the fences and frames are the client's own, and
// the current GPU is read after the frame has begun.
TEST(GfxThreadedCommands, FramesFencesAndBackBuffersReachTheirOwnersOnBothPaths)
{
    {
        FrameGpuDevice device;
        GfxDeviceClient client(true, 0);
        StartTestReplay(client, device);
        const UniqueSmallID fence = client.CreateGeometryJobFence();
        client.PutGeometryJobFence(fence);
        client.EndGeometryJobFrame();
        client.BeginFrame();
        ClientDeviceRenderSurface* color = GfxDeviceClient_AllocRenderSurface(true);
        RenderSurfaceBase real;
        std::memset(&real, 0, sizeof(real));
        // The surface is given a real one that lives on this test's stack. It is taken out again
        // before the surface is released, so that the release does not concern an object it does
        // not own.
        color->internalHandle = &real;
        client.SetBackBufferColorDepthSurface(color, nullptr);
        client.FinishRendering();
        const GeometryJobTasks& tasks = device.GetGeometryJobTasks();
        EXPECT_EQ(1u, tasks.GetEndedFrameCount());
        // The low 24 bits of a fence are its index, and the device's tasks report only that part.
        // The bits above have to be masked off before comparing.
        EXPECT_EQ(fence & 0xFFFFFFu, tasks.GetLastPutFenceIndex());
        EXPECT_EQ(1u, tasks.GetPutFenceCount()); // no task was scheduled: the frame's end puts none
        // With a worker the put is counted by the real device's tasks; the client's own must not
        // count it as well.
        EXPECT_EQ(0u, client.GetGeometryJobTasks().GetPutFenceCount());
        EXPECT_EQ(1, device.CountCalls("BeginFrame"));
        const std::vector<std::string> log = device.Log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ("SetBackBufferColorDepthSurface" + Args((long long)(intptr_t)&real, 0LL), log.back());
        color->internalHandle = nullptr;
        GfxDeviceClient_DeallocRenderSurface(color);
    }
    {
        FrameGpuDevice device;
        GfxDeviceClient client(false, kGfxCreateNoWorker);
        client.SetRealGfxDevice(&device);
        const UniqueSmallID fence = client.CreateGeometryJobFence();
        client.PutGeometryJobFence(fence);
        client.PutGeometryJobFence(fence);
        // Two puts of one fence count once, as on the threaded path. Here the client's own tasks
        // do the counting, and the device's stay at 0.
        EXPECT_EQ(1u, client.GetGeometryJobTasks().GetPutFenceCount());
        EXPECT_EQ(fence & 0xFFFFFFu, client.GetGeometryJobTasks().GetLastPutFenceIndex());
        client.EndGeometryJobFrame();
        EXPECT_EQ(1u, client.GetGeometryJobTasks().GetEndedFrameCount());
        EXPECT_EQ(0u, device.GetGeometryJobTasks().GetEndedFrameCount());
        client.BeginFrame();
        // The device moves to the next GPU inside BeginFrame. Read before that call the number
        // would still be 0, so 1 shows that the client asks afterwards.
        EXPECT_EQ(1, client.GetCurrentGPU());
        client.BeginFrame();
        EXPECT_EQ(2, client.GetCurrentGPU());
        ClientDeviceRenderSurface* depth = GfxDeviceClient_AllocRenderSurface(false);
        RenderSurfaceBase real;
        std::memset(&real, 0, sizeof(real));
        real.width = 320;
        depth->internalHandle = &real;
        depth->width = 320;
        client.SetBackBufferColorDepthSurface(nullptr, depth);
        EXPECT_EQ("SetBackBufferColorDepthSurface" + Args(0LL, (long long)(intptr_t)&real), device.Log().back());
        // The client holds its own description of the back buffer, copied from the surface it was
        // given and marked as a back buffer. It is a different object from the real surface that
        // the device was handed.
        EXPECT_EQ(320, client.GetBackBufferDepthSurface().object->width);
        EXPECT_TRUE(client.GetBackBufferDepthSurface().object->backBuffer);
        depth->internalHandle = nullptr;
        GfxDeviceClient_DeallocRenderSurface(depth);
    }
}

// Made directly, a surface takes its description into its real one and the
// device's answer is the client's; nothing is flagged, and a surface without a
// real one is not made.
TEST(GfxThreadedCommands, DirectSurfaceCreationAnswersWhatTheDeviceSays)
{
    RecordingGfxDevice device;
    GfxDeviceClient client(false, kGfxCreateNoWorker);
    client.SetRealGfxDevice(&device);
    ClientDeviceRenderSurface* surface = GfxDeviceClient_AllocRenderSurface(true);
    // Nothing stands behind the surface yet, so the answer is false and the device is not called.
    // The counts at the end include only the calls with a real surface.
    EXPECT_FALSE(client.CreateColorRenderSurfacePlatform(surface, (RenderTextureFormat)0));
    EXPECT_EQ(0, device.CountCalls("CreateColorRenderSurfacePlatform"));
    RenderSurfaceBase real;
    std::memset(&real, 0, sizeof(real));
    surface->internalHandle = &real;
    surface->width = 64;
    EXPECT_TRUE(client.CreateColorRenderSurfacePlatform(surface, (RenderTextureFormat)0));
    // The client copies its description into the real surface before it calls the device. The
    // height below shows the same for a creation that then fails.
    EXPECT_EQ(64, real.width);
    device.failSurfaceCreation = true;
    surface->height = 32;
    EXPECT_FALSE(client.CreateDepthRenderSurfacePlatform(surface, (DepthBufferFormat)1));
    EXPECT_EQ(32, real.height);
    // The caller already has the failure as the return value, so no flag is set on either surface.
    // With a worker the call has returned by then, and the flag is the only way to tell.
    EXPECT_EQ(0u, surface->flags & RenderSurfaceBase::kSurfaceCreateFailed);
    EXPECT_EQ(0u, real.flags & RenderSurfaceBase::kSurfaceCreateFailed);
    EXPECT_EQ(1, device.CountCalls("CreateColorRenderSurfacePlatform"));
    EXPECT_EQ(1, device.CountCalls("CreateDepthRenderSurfacePlatform"));
    surface->internalHandle = nullptr;
    GfxDeviceClient_DeallocRenderSurface(surface);

    GfxDeviceClient alone(false, kGfxCreateNoWorker);
    ClientDeviceRenderSurface* without = GfxDeviceClient_AllocRenderSurface(false);
    EXPECT_FALSE(alone.CreateDepthRenderSurfacePlatform(without, (DepthBufferFormat)1));
    GfxDeviceClient_DeallocRenderSurface(without);
}

// A buffer write staged by the client reaches the real buffer where it was
// begun, never with more than was staged; written directly, the real buffer
// gets the caller's size.
TEST(GfxThreadedCommands, BufferWritesReachTheRealBufferOnBothPaths)
{
    {
        RecordingGfxDevice device;
        GfxDeviceClient client(true, 0);
        StartTestReplay(client, device);
        GfxBuffer* buffer = client.CreateVertexBuffer();
        const std::vector<uint8_t> zeros(16, 0);
        // Gives the buffer its 16 bytes and known contents, so that the write below has something
        // to land in and the bytes around it can be checked.
        client.UpdateBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 16, zeros.data(), 0);
        uint8_t* staged = static_cast<uint8_t*>(client.BeginBufferWrite(buffer, 4, 8));
        ASSERT_NE(nullptr, staged);
        std::memset(staged, 0xCD, 8);
        // Claims 12 bytes although 8 were staged. Only the staged 8 may arrive, at bytes 4 to 11;
        // the last four of the buffer have to remain zero.
        client.EndBufferWrite(buffer, 12);
        EXPECT_EQ(nullptr, static_cast<ThreadedBuffer*>(buffer)->stagingData);
        client.FinishRendering();
        std::vector<uint8_t> expected(16, 0);
        std::fill(expected.begin() + 4, expected.begin() + 12, 0xCD);
        // The recorded contents are looked up by the real buffer, so this has to happen after the
        // worker has filled it in and before the buffer is deleted.
        EXPECT_EQ(expected, device.contents[static_cast<ThreadedBuffer*>(buffer)->realBuffer]);
        EXPECT_EQ(1, device.CountCalls("EndBufferWrite"));
        client.DeleteBuffer(buffer);
        client.FinishRendering();
    }
    {
        RecordingGfxDevice device;
        GfxDeviceClient client(false, kGfxCreateNoWorker);
        client.SetRealGfxDevice(&device);
        GfxBuffer* buffer = client.CreateVertexBuffer();
        const std::vector<uint8_t> zeros(16, 0);
        client.UpdateBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 16, zeros.data(), 0);
        // Directly, the write begins at the real buffer and no staging copy is made. The caller's
        // size of 4 is passed on as it is, and the fourth byte shows that the whole write arrived.
        uint8_t* target = static_cast<uint8_t*>(client.BeginBufferWrite(buffer, 0, 4));
        ASSERT_NE(nullptr, target);
        std::memset(target, 0xEF, 4);
        client.EndBufferWrite(buffer, 4);
        EXPECT_EQ(1, device.CountCalls("EndBufferWrite"));
        EXPECT_EQ(0xEF, device.contents[static_cast<ThreadedBuffer*>(buffer)->realBuffer][3]);
        client.DeleteBuffer(buffer);
    }
}

namespace
{
// Only its address is wanted, as the job in the schedule; the layout tests never run it.
void NoGeometryJob(void*) {}
} // namespace

// Geometry-job schedules: the function and count as a 16-byte block, then each
// instruction at 8-byte alignment; a dynamic buffer's schedule follows them
// with the primitive type and the chunk handle the client gives out.
TEST(GfxThreadedCommands, GeometryJobSchedulesAreLaidOutAsTheStreamFormatSays)
{
    static GeometryJobInstruction s_Instructions[2] = {};
    s_Instructions[0].vertexCount = 7;
    s_Instructions[1].vertexCount = 9;
    const uint64_t jobAddress = (uint64_t)(uintptr_t)&NoGeometryJob;
    // The first instruction starts at 24: four bytes of number, four of padding and the 16-byte
    // block with the function, the count and its padding. Offsets are built from the size of the
    // instruction, so they follow along if a field is added to it.
    const size_t second = 24 + sizeof(GeometryJobInstruction);
    const size_t afterBoth = 24 + 2 * sizeof(GeometryJobInstruction);
    const RecordCase cases[] = {
        { "ScheduleGeometryJobsInternal of two",
          [](GfxDeviceClient& c) { c.ScheduleGeometryJobsInternal(&NoGeometryJob, s_Instructions, 2); },
          { { 0, 10036, false }, { 8, jobAddress, true }, { 16, 2, false },
            { 24 + offsetof(GeometryJobInstruction, vertexCount), 7, false },
            { second + offsetof(GeometryJobInstruction, vertexCount), 9, false } },
          afterBoth, true },
        { "ScheduleGeometryJobsInternal of none",
          [](GfxDeviceClient& c) { c.ScheduleGeometryJobsInternal(&NoGeometryJob, nullptr, 0); },
          { { 0, 10036, false }, { 16, 0, false } }, 24, true },
        { "ScheduleDynamicVBOGeometryJobsInternal of two, the primitive, then the handle",
          [](GfxDeviceClient& c) {
              // The client fills in the handle while it writes the command, so it is valid at once
              // and can be used for a draw before the worker has run. It travels after the
              // primitive type, whose four bytes are padded to eight.
              DynamicVBOChunkHandle handle;
              c.ScheduleDynamicVBOGeometryJobsInternal(&NoGeometryJob, s_Instructions, 2, kPrimitiveLines, &handle);
              EXPECT_TRUE(handle.IsValid());
          },
          { { 0, 10037, false }, { 8, jobAddress, true }, { 16, 2, false },
            { second + offsetof(GeometryJobInstruction, vertexCount), 9, false },
            { afterBoth, kPrimitiveLines, false } },
          afterBoth + 8 + sizeof(DynamicVBOChunkHandle), true },
    };
    for (const RecordCase& test : cases)
        CheckRecordCase(test);
    StreamClient stream;
    DynamicVBOChunkHandle handle;
    stream.client.ScheduleDynamicVBOGeometryJobsInternal(&NoGeometryJob, s_Instructions, 1, kPrimitiveTriangles,
                                                         &handle);
    const size_t handleAt = 24 + sizeof(GeometryJobInstruction) + 8;
    // The handle's value is chosen during the call and cannot stand in the table. The bytes in the
    // stream are therefore compared with what the caller got: both sides must name the same chunk.
    EXPECT_EQ(0, std::memcmp(&handle, stream.Queue().GetBuffer() + handleAt, sizeof(handle)));
}
