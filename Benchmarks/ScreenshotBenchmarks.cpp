// Screenshots and the remote screen at the frame sizes they meet.
//
// BM_UpdateCaptureScreenshot_1080p is the main thread's share of a queued
// screenshot (the capture and the hand-off to the write thread; the write is
// waited for outside the timing); BM_CaptureAndEncodeOnMainThread_1080p does
// the capture and the PNG file on the main thread, what the write thread saves
// the frame. BM_RemoteScreenFrame_720p is one remote-screen exchange at the
// largest frame its region holds, against a plain copy of the same bytes.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/ImageEncoder.h"
#include "Runtime/osx/NScreen/NScreenBridge.h"

namespace
{
/// Captures fill the frame with a gradient (what a PNG encoder would meet in a picture).
class CaptureDevice : public RecordingGfxDevice
{
public:
    bool IsValidState() override { return true; }
    bool CaptureScreenshot(int, int, int width, int height, uint8_t* rgba32) override
    {
        for (int y = 0; y < height; ++y)
        {
            uint8_t* row = rgba32 + (size_t)y * width * 4;
            for (int x = 0; x < width; ++x)
            {
                row[x * 4 + 0] = (uint8_t)x;
                row[x * 4 + 1] = (uint8_t)y;
                row[x * 4 + 2] = (uint8_t)(x + y);
                row[x * 4 + 3] = 255;
            }
        }
        return true;
    }
};

CaptureDevice& Device(int width, int height)
{
    static CaptureDevice* device = nullptr;
    EnsureObjectModelForBenchmarks();
    if (device == nullptr)
    {
        device = new CaptureDevice();
        device->MakeBackBuffers();
        SetGfxDevice(device);
        if (GetScreenManagerPtr() == nullptr)
            InitScreenManager();
    }
    GetHeadlessScreenManagerPtr()->SetSize(width, height);
    return *device;
}

std::string ShotPath()
{
    return "/tmp/orvel-bench-shot-" + std::to_string(getpid()) + ".png";
}

void BM_UpdateCaptureScreenshot_1080p(benchmark::State& state)
{
    Device(1920, 1080);
    const std::string path = ShotPath();
    for (auto _ : state)
    {
        QueueScreenshot(path, 0);
        UpdateCaptureScreenshot();
        state.PauseTiming();
        FinishAllCaptureScreenshot();
        state.ResumeTiming();
    }
    unlink(path.c_str());
}
BENCHMARK(BM_UpdateCaptureScreenshot_1080p)->Unit(benchmark::kMillisecond);

void BM_CaptureAndEncodeOnMainThread_1080p(benchmark::State& state)
{
    CaptureDevice& device = Device(1920, 1080);
    const std::string path = ShotPath();
    for (auto _ : state)
    {
        Image image(1920, 1080, kTexFormatRGBA32);
        device.CaptureScreenshot(0, 0, 1920, 1080, image.GetImageData());
        image.ReformatImage(1920, 1080, kTexFormatRGB24);
        benchmark::DoNotOptimize(ConvertImageToPNGFile(image, path));
    }
    unlink(path.c_str());
}
BENCHMARK(BM_CaptureAndEncodeOnMainThread_1080p)->Unit(benchmark::kMillisecond);

struct RemoteScreen
{
    std::unique_ptr<NScreenSharedMem> host;
    NScreenBridge* bridge = nullptr;
};

RemoteScreen& Remote()
{
    static RemoteScreen* remote = nullptr;
    if (remote != nullptr)
        return *remote;
    Device(1280, 720);
    remote = new RemoteScreen();
    if (GetInputManagerPtr() == nullptr)
    {
        InputManager* input = static_cast<InputManager*>(
            Object::Produce(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        input->Reset();
        SetInputManagerPtr(input);
    }
    const int clientId = 800000 + (int)(getpid() % 99999);
    remote->host.reset(new NScreenSharedMem(NScreenBridge::kPixelAreaSize, true, NScreenRegionName(clientId)));
    // The host owns the region and removes it when the program ends.
    std::atexit([] {
        if (remote->bridge != nullptr)
            remote->bridge->Shutdown();
        remote->host.reset();
    });
    if (!remote->host->Init())
        return *remote;
    std::memset(remote->host->GetHeader(), 0, NScreenSharedMem::kMutexOffset);
    remote->host->GetHeader()->width = 1280;
    remote->host->GetHeader()->height = 720;
    remote->host->GetHeader()->mouseButtonEvent = 2;
    remote->bridge = static_cast<NScreenBridge*>(
        Object::Produce(NScreenBridge::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    remote->bridge->InitClient(clientId);
    return *remote;
}

void BM_RemoteScreenFrame_720p(benchmark::State& state)
{
    RemoteScreen& remote = Remote();
    if (remote.bridge == nullptr || remote.bridge->GetClientId() < 0)
    {
        state.SkipWithError("no shared-memory region");
        return;
    }
    for (auto _ : state)
        remote.bridge->UpdateClient();
    state.SetBytesProcessed((int64_t)state.iterations() * NScreenBridge::kPixelAreaSize);
}
BENCHMARK(BM_RemoteScreenFrame_720p)->Unit(benchmark::kMicrosecond);

void BM_RemoteScreenMemcpy_720p(benchmark::State& state)
{
    std::vector<uint8_t> from(NScreenBridge::kPixelAreaSize, 7), to(NScreenBridge::kPixelAreaSize);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * NScreenBridge::kPixelAreaSize);
}
BENCHMARK(BM_RemoteScreenMemcpy_720p)->Unit(benchmark::kMicrosecond);
}
