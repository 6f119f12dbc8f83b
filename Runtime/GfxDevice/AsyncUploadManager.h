#pragma once

// The asynchronous texture upload in its smallest form: instructions are
// queued by the loading thread and their upload step runs when the device
// synchronises on the texture's fence.

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/SharedTextureData.h"

class GfxDevice;
class Object;
class Texture2D;
struct FileTextureUploadInstruction;

/// The link from a queued upload back to its texture: passed once the
/// instruction's generation moved beyond the fence's.
struct AsyncFence
{
    FileTextureUploadInstruction* instruction = nullptr;
    uint32_t generation = 0;
};

struct FileTextureUploadInstruction
{
    TextureID textureID = 0;
    TextureID unscaledTextureID = 0;
    uint32_t readSize = 0;
    uint32_t imageCount = 0;
    int width = 0;
    int height = 0;
    int dataWidth = 0;
    int dataHeight = 0;
    unsigned uploadFlags = 0;
    float mipBias = 0.0f;
    TextureFormat format = kTexFormatNone;
    uint32_t settings = 0;
    TextureData paddedData;
    TextureData scaledData;
    Texture2D* texture = nullptr;
    uint32_t fileOffset = 0;
    std::string filePath;
    std::string textureName;
    int jobState = 0;
    /// The read bytes (one spare pixel behind them) and the copies made from them.
    dynamic_array<uint8_t> readBuffer{kMemTexture};
    dynamic_array<uint8_t> copyBuffer{kMemTexture};
    std::atomic<uint32_t> generation{1};
    bool queued = false;
};

// Bits of the packed settings word.
enum
{
    kUploadSettingsMipCountMask = 0xFF,
    kUploadSettingsAnisoShift = 8,
    kUploadSettingsDimensionShift = 14,
    kUploadSettingsUsageShift = 18,
    kUploadSettingsFilterShift = 22,
    kUploadSettingsWrapShift = 25,
    kUploadSettingsColorSpaceShift = 27,
    kUploadSettingsScaleAndPad = 1u << 29,
    kUploadSettingsUploadPadded = 1u << 30,
    kUploadSettingsHasMips = 1u << 31
};

class AsyncUploadManager
{
public:
    virtual ~AsyncUploadManager();
    /// A free instruction, or a new one.
    FileTextureUploadInstruction* CreateInstruction();
    /// Queues the instruction and gives back its fence.
    AsyncFence UploadStreamingTexture(FileTextureUploadInstruction* instruction);
    virtual bool HasCompleted(const AsyncFence& fence) const;
    /// The fence of a 2D texture whose upload is in flight, else an empty fence.
    virtual AsyncFence GetAsyncFence(Object& object);
    /// The loads' per-step slice of upload work; uploads run when the device
    /// synchronises on a texture's fence, so there is nothing to do here.
    virtual void TimeSlicedUpdate() {}
    /// Runs the upload step of every queued instruction on device.
    void RunUploads(GfxDevice& device);

private:
    void Upload(GfxDevice& device, FileTextureUploadInstruction& instruction);

    Mutex m_Mutex;
    dynamic_array<FileTextureUploadInstruction*> m_Queue{kMemTexture};
    dynamic_array<FileTextureUploadInstruction*> m_Free{kMemTexture};
};

AsyncUploadManager& GetAsyncUploadManager();
/// Installs a manager in place of the process-wide one (null restores it); the caller keeps ownership.
void SetAsyncUploadManager(AsyncUploadManager* manager);
