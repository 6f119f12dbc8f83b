#pragma once

// Fixtures of the movie and video texture tests: the recording device of the
// texture tests, a time manager whose frame clock the test moves (capture
// mode), and a download whose bytes, progress and ETA the test sets.

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"
#include "Runtime/Video/MovieTexture.h"
#include "Runtime/Video/Tests/MovieWriter.h"
#include "Runtime/WebRequest/WWW.h"

namespace movietest
{
/// A download the test grows by hand.
class ManualDownload : public WWW
{
public:
    ManualDownload() : WWW(false, Hash128(), 0) {}
    const uint8_t* GetData() override { return bytes.data(); }
    const uint8_t* GetPartialData() const override { return bytes.data(); }
    size_t GetSize() override { return bytes.size(); }
    size_t GetPartialSize() const override { return bytes.size(); }
    double GetETA() const override { return eta; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    bool IsDone() const override { return done; }
    float GetProgress() const override { return progress; }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetUrl() const override { return "http://127.0.0.1/movie.ogv"; }
    std::string GetResponseHeaders() override { return std::string(); }
    void BlockUntilDone() override {}
    int GetType() const override { return 0; }
    bool IsDownloadingDone() const override { return done; }

    std::vector<uint8_t> bytes;
    double eta = 0.0;
    float progress = 1.0f;
    bool done = true;
};

class VideoTest : public texturetests::TextureObjectTest
{
protected:
    void SetUp() override
    {
        texturetests::TextureObjectTest::SetUp();
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = static_cast<TimeManager*>(
            Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Time->SetCaptureFramerate(50);
        SetFrameTime(0.0);
    }
    void TearDown() override
    {
        texturetests::TextureObjectTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        DestroySingleObject(m_Time);
    }

    void SetFrameTime(double t) { m_Time->m_ActiveTime.m_CurFrameTime = t; }

    MovieTexture* NewMovie(const std::vector<uint8_t>& bytes)
    {
        MovieTexture* movie = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
        movie->SetMovieData(bytes.data(), (long)bytes.size());
        return movie;
    }

    /// Steps the frame clock by 1/50 s and runs the video-texture update, count times.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            SetFrameTime(m_Time->GetCurTime() + 0.02);
            BaseVideoTexture::UpdateVideoTextures();
        }
    }

    /// Red, green and blue of the buffer pixel (x, row) (row 0 the bottom).
    static std::vector<int> Pixel(const BaseVideoTexture& texture, int x, int row)
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(texture.GetImageBuffer() + row * texture.GetDataWidth() + x);
        return {bytes[1], bytes[2], bytes[3]};
    }

    TimeManager* m_Time = nullptr;
    Object* m_PreviousTime = nullptr;
};

/// A flat Theora-only movie of frames (all one colour unless given).
inline MovieContent FlatMovie(int width, int height, int frames, std::vector<Yuv> colours = {})
{
    MovieContent content;
    content.width = width;
    content.height = height;
    content.frameCount = frames;
    content.frames = std::move(colours);
    return content;
}
/// A movie of both streams, large enough for a download to start (over 16 KiB).
inline MovieContent LargeMovie(std::vector<std::string> theoraComments = {})
{
    MovieContent content = FlatMovie(320, 240, 30);
    content.audio = true;
    content.seconds = 8.0f;
    content.theoraComments = std::move(theoraComments);
    return content;
}
} // namespace movietest
