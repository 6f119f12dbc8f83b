/*
 * Turns the rendered frame into PNG files. QueueScreenshot leaves one request in the globals
 * below, and UpdateCaptureScreenshot later takes it, reads the picture on its own thread and
 * passes a job to the single write thread. Factors below 2 read the back buffer once, while larger
 * ones go through CaptureSuperSized, which renders the frame again for each tile.
 * CaptureScreenshotImmediate uses neither the queue nor the thread. Both paths end in
 * WriteImageAsyncThread, which frees the job and its image.
 */
#include "Runtime/Player/Screenshot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/ImageEncoder.h"
#include "Runtime/Textures/Texture.h"

namespace
{
enum { kMaxSuperSize = 16, kAnisoDuringSuperSize = 16 };

// The pending request: a path, absent while nothing is queued.
bool gHasCaptureScreenshotPath = false;
std::string gCaptureScreenshotPath;
// Values 0 and 1 both mean a plain capture without extra rendering.
int s_CaptureSuperSize = 0;

// The one thread that writes screenshot files.
Thread gCaptureScreenshotThread;

// Holds an id instead of a pointer, because a camera may be destroyed while the tiles render.
struct CameraRecord
{
    int instanceID;
    Rectf viewport;
};

// Stores the original bias itself, so restoring is exact and needs no reverse arithmetic.
struct TextureRecord
{
    int instanceID;
    float mipMapBias;
};

// Gives null when the id no longer names an object or names one of another type, so callers must
// test the result on every lookup.
template<class T>
T* FindLive(int instanceID)
{
    return dynamic_cast<T*>(Object::IDToPointer(instanceID));
}

// The file holds RGB: each pixel's alpha byte is squeezed out within the
// picture's own memory (an RGB byte is written at or before the RGBA byte it
// comes from), instead of into a second picture of three quarters its size.
// The image's bytes are RGB rows afterwards; the reference returned reads them.
ImageReference PackRGBInPlace(Image& image)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    uint8_t* bytes = image.GetImageData();
    // A picture in another format, or an empty one, is passed on unconverted.
    if (image.GetFormat() != kTexFormatRGBA32 || bytes == nullptr || width <= 0 || height <= 0)
        return image;
    const int rowBytes = image.GetRowBytes();
    uint8_t* to = bytes;
    for (int y = 0; y < height; ++y)
    {
        // Reading follows the image's row stride while writing is packed tightly. With a width of
        // 2 and rows of 8 bytes, the second row is read from byte 8 and written from byte 6.
        const uint8_t* from = bytes + (size_t)y * rowBytes;
        for (int x = 0; x < width; ++x, from += 4, to += 3)
        {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    // The reference points into the image's own memory, so the image must outlive it.
    return ImageReference(width, height, width * 3, kTexFormatRGB24, bytes);
}

// Shifts a camera's projection by a fraction of a pixel for one tile.
void JitterCameraProjection(Camera& camera, int tx, int ty, int superSize)
{
    // Each tile starts from the reset projection; otherwise the offsets of earlier tiles would add
    // up.
    camera.ResetProjectionMatrix();
    const Rectf rect = camera.GetCameraRect(true);
    const float s = (float)superSize;
    // Clip space is 2 units wide, so one pixel measures 1 / (width * 0.5). The shift runs from
    // -0.5 pixel to just under +0.5: a factor of 4 gives -0.5, -0.25, 0 and 0.25. At a width of
    // 800 and tx 0, dx is -0.5 / 400 = -0.00125.
    const float dx = ((float)tx / s - 0.5f) / (rect.width * 0.5f);
    const float dy = ((float)ty / s - 0.5f) / (rect.height * 0.5f);
    Matrix4x4f projection = camera.GetProjectionMatrix();
    if (camera.GetOrthographic())
    {
        // An orthographic projection keeps w at 1, so the shift goes into the translation column.
        projection.Get(0, 3) -= dx;
        projection.Get(1, 3) -= dy;
    }
    else
    {
        // In perspective the third column is multiplied by view z and then divided by w, which is
        // -z. The sign therefore flips, and adding here moves the picture the same way as
        // subtracting does above.
        projection.Get(0, 2) += dx;
        projection.Get(1, 2) += dy;
    }
    camera.SetProjectionMatrix(projection);
}

// Renders the frame once per sub-pixel position and interleaves the tiles.
Image* CaptureSuperSized(GfxDevice& device, int width, int height, int superSize)
{
    const int s = superSize;
    // The caller owns the returned picture, or gets null when any tile could not be read.
    Image* result = new Image(width * s, height * s, kTexFormatRGBA32);
    bool captured = true;
    Image tile(width, height, kTexFormatRGBA32);
    const bool srgbWrite = device.GetSRGBWrite();

    std::vector<CameraRecord> cameras;
    if (RenderManager* renderManager = GetRenderManagerPtr())
    {
        for (int id : renderManager->GetOnscreenCameras())
        {
            if (Camera* camera = FindLive<Camera>(id))
                cameras.push_back({id, camera->GetNormalizedViewportRect()});
        }
    }

    // A factor of 4 gives 2 levels, so a texture bias of 0 becomes -3 below: two levels to match
    // the denser pixels and one more for sharpness.
    const float levels = std::log2((float)s);
    std::vector<TextureRecord> textures;
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(Texture::GetClassIDStatic(), found, false);
        textures.reserve(found.size());
        for (Object* object : found)
        {
            Texture& texture = static_cast<Texture&>(*object);
            const float bias = texture.GetSettings().m_MipBias;
            // The bias is recorded for every texture found, including those left unchanged,
            // because the list also tells later which textures existed before the capture.
            textures.push_back({texture.GetInstanceID(), bias});
            if (texture.HasMipMap() && texture.GetDimension() == kTexDim2D)
                texture.SetMipMapBias(bias + (-1.0f - levels));
            texture.ApplySettings();
        }
    }

    // The current limits must be read before they are overwritten, since they are put back after
    // the last tile.
    int minAniso = 1, maxAniso = 1;
    TextureSettings::GetAnisoLimits(minAniso, maxAniso);
    TextureSettings::SetAnisoLimits(kAnisoDuringSuperSize, kAnisoDuringSuperSize);

    for (int ty = 0; ty < s; ++ty)
    {
        for (int tx = 0; tx < s; ++tx)
        {
            // Cameras are looked up anew for each tile, as the rendering and hooks of the previous
            // one may have destroyed some.
            for (const CameraRecord& record : cameras)
            {
                if (Camera* camera = FindLive<Camera>(record.instanceID))
                    JitterCameraProjection(*camera, tx, ty, s);
            }

            // The canvas hooks come after the projections have moved, so anything they derive from
            // a camera matches this tile.
            CALL_PLAYER_LOOP_HOOK(AlignCanvasRectTransformWithCamera);
            CALL_PLAYER_LOOP_HOOK(WillRenderCanvases);
            CALL_PLAYER_LOOP_HOOK(CanvasmanagerEmitScreenSpaceCameraGeometry);
            if (RenderManager* renderManager = GetRenderManagerPtr())
                renderManager->RenderCameras(0);

            // sRGB writing is off for the IMGUI overlays only; the canvas overlays get the
            // previous state back.
            const bool overlaySRGB = device.GetSRGBWrite();
            device.SetSRGBWrite(false);
            CALL_PLAYER_LOOP_HOOK(IMGUIRenderOverlays, 0);
            device.SetSRGBWrite(overlaySRGB);
            CALL_PLAYER_LOOP_HOOK(CanvasManagerRenderOverlays, 0);
            // A VR device that composes its eyes at the end of the frame
            // (the split device) puts this render's picture together now.
            CALL_PLAYER_LOOP_HOOK(VREndFrame);

            // A tile the device could not read leaves the whole picture
            // unwritten: it is refused rather than stored with stale bytes.
            if (!device.CaptureScreenshot(0, 0, width, height, tile.GetImageData()))
                captured = false;
            // After one failed read the remaining tiles are still rendered, but nothing more is
            // copied.
            if (!captured || width <= 0 || height <= 0)
                continue;
            const uint32_t* from = reinterpret_cast<const uint32_t*>(tile.GetImageData());
            uint32_t* to = reinterpret_cast<uint32_t*>(result->GetImageData());
            const int resultWidth = width * s;
            for (int py = 0; py < height; ++py)
            {
                const uint32_t* row = from + (size_t)py * width;
                // Each tile fills every s-th column and row, starting at (tx, ty). With s 2, width
                // 3 and tile (1, 0), source pixel (2, 1) goes to index (1 * 2 + 0) * 6 + 1 + 2 * 2
                // = 17, which is column 5 of row 2.
                uint32_t* target = to + (size_t)(py * s + ty) * resultWidth + tx;
                for (int px = 0; px < width; ++px)
                    target[(size_t)px * s] = row[px];
            }
        }
    }

    // The limits go back before the textures, so that the ApplySettings calls below pick up the
    // restored values.
    TextureSettings::SetAnisoLimits(minAniso, maxAniso);
    for (const TextureRecord& record : textures)
    {
        if (Texture* texture = FindLive<Texture>(record.instanceID))
        {
            texture->SetMipMapBias(record.mipMapBias);
            texture->ApplySettings();
        }
    }
    // Textures made during the capture (a camera's render textures or atlases
    // on its first render) applied the capture's limits: they take the
    // restored ones too, or keep the capture's filtering for good.
    {
        std::vector<int> recorded;
        recorded.reserve(textures.size());
        for (const TextureRecord& record : textures)
            recorded.push_back(record.instanceID);
        // The binary search below relies on this order.
        std::sort(recorded.begin(), recorded.end());
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(Texture::GetClassIDStatic(), found, false);
        for (Object* object : found)
        {
            if (!std::binary_search(recorded.begin(), recorded.end(), object->GetInstanceID()))
                static_cast<Texture&>(*object).ApplySettings();
        }
    }
    for (const CameraRecord& record : cameras)
    {
        if (Camera* camera = FindLive<Camera>(record.instanceID))
        {
            camera->SetNormalizedViewportRect(record.viewport);
            // Removes the offset left by the last tile.
            camera->ResetProjectionMatrix();
        }
    }
    device.SetSRGBWrite(srgbWrite);
    if (!captured)
    {
        delete result;
        result = nullptr;
    }
    return result;
}

// Rounds to the nearest integer with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
int RoundEdge(float value)
{
    return (int)std::floor(value + 0.5f);
}
}

void QueueScreenshot(const std::string& path, int superSize)
{
    // The path is resolved when the request is made, not when the file is written.
    gCaptureScreenshotPath = PathToAbsolutePath(path);
    gHasCaptureScreenshotPath = true;
    s_CaptureSuperSize = superSize < 0 ? 0 : (superSize > kMaxSuperSize ? kMaxSuperSize : superSize);
}

bool IsScreenshotQueued()
{
    return gHasCaptureScreenshotPath;
}

bool GetQueuedScreenshot(std::string& path, int& superSize)
{
    // Without a request both output arguments keep their old values.
    if (!gHasCaptureScreenshotPath)
        return false;
    path = gCaptureScreenshotPath;
    superSize = s_CaptureSuperSize;
    return true;
}

void ClearQueuedScreenshot()
{
    gHasCaptureScreenshotPath = false;
    gCaptureScreenshotPath.clear();
    s_CaptureSuperSize = 0;
}

namespace
{
/// Without a graphics device nothing is drawn: the capture is refused with a
/// warning that says why rather than written as an empty picture.
bool RefusedWithoutGraphicsDevice(const std::string& path)
{
    if (!IsRunningWithoutGraphicsDevice())
        return false;
    DebugStringToFile(("Screenshot \"" + path +
                       "\" not captured: the player runs without a graphics device (-nographics).")
                          .c_str(),
                      0, __FILE__, __LINE__, 0x200);
    return true;
}
}

void UpdateCaptureScreenshot()
{
    if (!gHasCaptureScreenshotPath)
        return;
    if (RefusedWithoutGraphicsDevice(gCaptureScreenshotPath))
    {
        ClearQueuedScreenshot();
        return;
    }

    const int superSize = s_CaptureSuperSize;
    Image* image = nullptr;
    ScreenManager* screen = GetScreenManagerPtr();
    // Without a device or a screen manager the image stays null and the error below is reported.
    if (IsGfxDevice() && screen != nullptr)
    {
        GfxDevice& device = GetGfxDevice();
        const int width = RoundEdge((float)screen->GetWidth());
        const int height = RoundEdge((float)screen->GetHeight());
        if (superSize < 2)
        {
            image = new Image(width, height, kTexFormatRGBA32);
            if (!device.CaptureScreenshot(0, 0, width, height, image->GetImageData()))
            {
                delete image;
                image = nullptr;
            }
        }
        else
        {
            image = CaptureSuperSized(device, width, height, superSize);
        }
    }

    if (image == nullptr)
    {
        ErrorString("Failed to capture screen shot");
    }
    else
    {
        // The job takes its own copy of the path, because the request is cleared while the thread
        // may still be writing. Ownership of the image moves to the job.
        ScreenshotWriteJob* job = new ScreenshotWriteJob{gCaptureScreenshotPath, image};
        // The previous file must be finished before the thread object is reused, so a second
        // capture blocks here while the first is still being written.
        gCaptureScreenshotThread.WaitForExit(false);
        gCaptureScreenshotThread.Run(WriteImageAsyncThread, job);
    }
    ClearQueuedScreenshot();
}

void FinishAllCaptureScreenshot()
{
    // Waits for the writer only; a request still in the queue is not captured by this call.
    gCaptureScreenshotThread.WaitForExit(false);
}

void CaptureScreenshotImmediate(const std::string& path, int x, int y, int width, int height)
{
    if (RefusedWithoutGraphicsDevice(path))
        return;
    Image* image = new Image(width, height, kTexFormatRGBA32);
    // The device is touched only after the check that it exists.
    if (!IsGfxDevice() || !GetGfxDevice().CaptureScreenshot(x, y, width, height, image->GetImageData()))
    {
        delete image;
        ErrorString("Failed to capture screen shot");
        return;
    }
    // Called directly, so the file is written before this returns; the callee frees the job and
    // the image.
    WriteImageAsyncThread(new ScreenshotWriteJob{path, image});
}

void* WriteImageAsyncThread(void* data)
{
    ScreenshotWriteJob* job = static_cast<ScreenshotWriteJob*>(data);
    // The encoder reads the image's memory through the packed reference, so both deletes must come
    // afterwards. They also run when storing fails.
    if (!ConvertImageToPNGFile(PackRGBInPlace(*job->image), job->path))
        ErrorString("Failed to store screen shot");
    delete job->image;
    delete job;
    return nullptr;
}
