#include "Runtime/GfxDevice/AsyncUploadManager.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Textures/Texture2D.h"

AsyncUploadManager::~AsyncUploadManager()
{
    for (FileTextureUploadInstruction* instruction : m_Queue)
        ORVEL_DELETE(instruction, kMemTexture);
    for (FileTextureUploadInstruction* instruction : m_Free)
        ORVEL_DELETE(instruction, kMemTexture);
}

FileTextureUploadInstruction* AsyncUploadManager::CreateInstruction()
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Free.empty())
    {
        FileTextureUploadInstruction* instruction = m_Free.back();
        m_Free.pop_back();
        return instruction;
    }
    return ORVEL_NEW(FileTextureUploadInstruction, kMemTexture)();
}

AsyncFence AsyncUploadManager::UploadStreamingTexture(FileTextureUploadInstruction* instruction)
{
    Mutex::AutoLock lock(m_Mutex);
    AsyncFence fence;
    fence.instruction = instruction;
    fence.generation = instruction->generation.load();
    instruction->queued = true;
    m_Queue.push_back(instruction);
    return fence;
}

bool AsyncUploadManager::HasCompleted(const AsyncFence& fence) const
{
    return fence.instruction == nullptr || fence.instruction->generation.load() != fence.generation;
}

AsyncFence AsyncUploadManager::GetAsyncFence(Object& object)
{
    if (!object.IsDerivedFrom(ClassTraits_Texture2D::kClassID))
        return AsyncFence();
    const AsyncFence& fence = static_cast<Texture2D&>(object).GetAsyncFence();
    return HasCompleted(fence) ? AsyncFence() : fence;
}

void AsyncUploadManager::RunUploads(GfxDevice& device)
{
    for (;;)
    {
        FileTextureUploadInstruction* instruction = nullptr;
        {
            Mutex::AutoLock lock(m_Mutex);
            if (m_Queue.empty())
                return;
            instruction = m_Queue.front();
            m_Queue.erase(m_Queue.begin());
        }
        Upload(device, *instruction);
        instruction->queued = false;
        instruction->generation.fetch_add(1);
        Mutex::AutoLock lock(m_Mutex);
        m_Free.push_back(instruction);
    }
}

static bool ReadFileRange(const std::string& path, uint64_t offset, uint64_t size, uint8_t* out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bool ok = std::fseek(file, (long)offset, SEEK_SET) == 0 && std::fread(out, 1, (size_t)size, file) == (size_t)size;
    std::fclose(file);
    return ok;
}

void AsyncUploadManager::Upload(GfxDevice& device, FileTextureUploadInstruction& in)
{
    const uint64_t readBytes = (uint64_t)in.readSize * (uint64_t)in.imageCount;
    const size_t spare = IsCompressedTextureFormat(in.format) ? 0 : (size_t)GetBytesForOnePixel(in.format);
    in.readBuffer.resize_initialized((size_t)readBytes + spare, 0);
    if (readBytes > (uint64_t)INT32_MAX || !ReadFileRange(in.filePath, in.fileOffset, readBytes, in.readBuffer.data()))
    {
        printf_console("async texture load: failed to load %s from %s\n", in.textureName.c_str(), in.filePath.c_str());
        return;
    }
    const int mipCount = (int)(in.settings & kUploadSettingsMipCountMask);
    const TextureUsageMode usage = (TextureUsageMode)((in.settings >> kUploadSettingsUsageShift) & 0xF);
    const TextureColorSpace colorSpace = (TextureColorSpace)((in.settings >> kUploadSettingsColorSpaceShift) & 0x3);
    bool ok = true;
    if ((in.settings & kUploadSettingsScaleAndPad) == 0)
    {
        ok = UploadTexture2DData(in.textureID, in.readBuffer.data(), (size_t)readBytes, in.width, in.height, mipCount,
                                 in.format, in.uploadFlags, usage, colorSpace, gTextureBaseLevel, device);
    }
    else
    {
        // Scaled and padded copies from the read pixels.
        SharedTextureData source(kMemTexture, in.width, in.height, in.format, (int)in.readSize, (int)in.imageCount,
                                 std::max(mipCount, 1), in.readBuffer.data());
        SharedTextureData* scaled = ORVEL_NEW(SharedTextureData, kMemTexture)(
            kMemTexture, in.scaledData.width, in.scaledData.height, in.scaledData.format, (int)in.scaledData.imageSize,
            in.scaledData.imageCount, in.scaledData.mipCount, true, true);
        SharedTextureData* padded = ORVEL_NEW(SharedTextureData, kMemTexture)(
            kMemTexture, in.paddedData.width, in.paddedData.height, in.paddedData.format, (int)in.paddedData.imageSize,
            in.paddedData.imageCount, in.paddedData.mipCount, true, true);
        in.scaledData.data = scaled->m_Data.data();
        in.paddedData.data = padded->m_Data.data();
        const bool modeAlwaysPadded = (int)usage == 6;
        TextureOp::FillScaledAndPadded(&source, modeAlwaysPadded ? nullptr : scaled, padded, in.paddedData.mipCount);
        if (modeAlwaysPadded)
        {
            ok = UploadTexture2DData(in.textureID, padded->m_Data.data(), (size_t)in.paddedData.imageSize, padded->m_Width,
                                     padded->m_Height, in.paddedData.mipCount, padded->m_Format, in.uploadFlags, usage,
                                     colorSpace, gTextureBaseLevel, device);
        }
        else
        {
            ok = UploadTexture2DData(in.textureID, scaled->m_Data.data(), (size_t)in.scaledData.imageSize,
                                     scaled->m_Width, scaled->m_Height, in.scaledData.mipCount, scaled->m_Format,
                                     in.uploadFlags, usage, colorSpace, gTextureBaseLevel, device);
            if (in.settings & kUploadSettingsUploadPadded)
                ok = UploadTexture2DData(in.unscaledTextureID, padded->m_Data.data(), (size_t)in.paddedData.imageSize,
                                         padded->m_Width, padded->m_Height, in.paddedData.mipCount, padded->m_Format,
                                         in.uploadFlags, usage, colorSpace, gTextureBaseLevel, device) &&
                     ok;
        }
        in.scaledData.data = nullptr;
        in.paddedData.data = nullptr;
        scaled->Release();
        padded->Release();
    }
    device.SetTextureParams(in.textureID, (TextureDimension)((in.settings >> kUploadSettingsDimensionShift) & 0xF),
                            (TextureFilterMode)((in.settings >> kUploadSettingsFilterShift) & 0x7),
                            (TextureWrapMode)((in.settings >> kUploadSettingsWrapShift) & 0x3),
                            (int)((in.settings >> kUploadSettingsAnisoShift) & 0x3F), in.mipBias,
                            (in.settings & kUploadSettingsHasMips) != 0, colorSpace, (ShadowSamplingMode)2);
    if (!ok)
        ErrorString("AsyncResourceUpload failed.");
    in.readBuffer.clear();
}

namespace
{
std::atomic<AsyncUploadManager*> gInstalledUploadManager{nullptr};
}

AsyncUploadManager& GetAsyncUploadManager()
{
    if (AsyncUploadManager* installed = gInstalledUploadManager.load(std::memory_order_acquire))
        return *installed;
    static AsyncUploadManager* manager = ORVEL_NEW(AsyncUploadManager, kMemTexture)();
    return *manager;
}

void SetAsyncUploadManager(AsyncUploadManager* manager)
{
    gInstalledUploadManager.store(manager, std::memory_order_release);
}
