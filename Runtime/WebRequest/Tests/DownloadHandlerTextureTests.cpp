/*
 * Serves a body from a test server and checks what DownloadHandlerTexture makes of it. The fixture
 * prepares what the decoding needs beyond the web code: the object model, a job queue, graphics
 * caps and a recording device that is installed globally. Each test calls Serve with its body,
 * since SetUp does not start the server, then sends a request and reads the texture from the
 * handler. A texture that was created belongs to the test, which destroys it after releasing the
 * handler.
 */
#include "Runtime/WebRequest/Tests/WebRequestTestSupport.h"
#include "Runtime/WebRequest/Tests/WebTestServer.h"

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Tests/ImageCodecFixtures.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/OrvelWebRequest.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
/// A server whose /archive serves the given body; textures upload to a recording device.
class ServedBodyTest : public WebRequestFixture
{
protected:
    void SetUp() override
    {
        WebRequestFixture::SetUp();
        EnsureObjectModel();
        // The decoded texture is finished by a main-thread job of the engine's job queue.
        if (!JobQueueCreated())
            m_JobQueue.reset(new ScopedJobQueue(1));
        // The caps are global, so they are saved here and put back in TearDown. The fixed values
        // keep the result independent of an earlier test, and 16384 is far above the 8 by 8 images
        // used.
        m_SavedCaps = gGraphicsCaps;
        gGraphicsCaps.npotSupport = 2;
        gGraphicsCaps.maxTextureSize = 16384;
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        // The table outlives a test, so the class is initialised only if no earlier test has done
        // it.
        if (Texture::s_TextureIDMap == nullptr)
            Texture::InitializeClass();
    }
    void Serve(const std::string& body)
    {
        m_Path = m_Folder / "body";
        ASSERT_TRUE(archivetest::WriteArchiveFile(m_Path, body));
        ASSERT_TRUE(m_Server.Start(false, m_Path));
    }
    void TearDown() override
    {
        m_Server.Stop();
        // Empty if the test ended before Serve chose a path.
        if (!m_Path.empty())
            unlink(m_Path.c_str());
        WebRequestFixture::TearDown();
        // Both globals point at m_Device, a member, and would dangle once the fixture is
        // destroyed.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        gGraphicsCaps = m_SavedCaps;
        m_JobQueue.reset();
    }

    // Stays null when a job queue already existed, so TearDown takes down only a queue that this
    // fixture created.
    std::unique_ptr<ScopedJobQueue> m_JobQueue;
    RecordingGfxDevice m_Device;
    GraphicsCaps m_SavedCaps;
    WebTestServer m_Server;
    testsupport::TemporaryFolder m_Folder{"orvel-web-texture"};
    std::string m_Path;
};

TEST_F(ServedBodyTest, AServedImageBecomesATextureWithItsPixels)
{
    std::vector<uint8_t> rgb;
    // Pixel 27 of an image 8 wide lies in row 3, column 3 (3 * 8 + 3). It alone has blue 7 instead
    // of 90.
    for (int i = 0; i < 64; ++i)
        rgb.insert(rgb.end(), { 200, 40, (uint8_t)(i == 27 ? 7 : 90) });
    const std::vector<uint8_t> png = codecfixtures::WriteRgbPng(8, 8, rgb);
    Serve(std::string(png.begin(), png.end()));

    DownloadHandlerTexture* handler = ORVEL_NEW(DownloadHandlerTexture, kMemWebRequest)(false);
    OrvelWebRequest* request = MakeRequest(m_Server.Url("/archive"), handler);
    ASSERT_NE(nullptr, request);
    EXPECT_EQ(nullptr, handler->GetTexture()) << "no texture before completion";
    ASSERT_TRUE(SendAndWait(request));
    EXPECT_EQ(0, request->GetResult());
    Texture2D* texture = handler->GetTexture();
    ASSERT_NE(nullptr, texture);
    EXPECT_NE(0, texture->GetInstanceID());
    EXPECT_EQ(8, texture->GetDataWidth());
    EXPECT_EQ(8, texture->GetDataHeight());
    // Rows are stored bottom first: the PNG's row 3 (top first) is texture row 4.
    const ColorRGBAf pixel = texture->GetPixel(0, 3, 4);
    // The tolerance is about half of one 8-bit step (1/255 is about 0.0039), so a channel that is
    // off by one fails.
    EXPECT_NEAR(200.0f / 255.0f, pixel.r, 0.002f);
    EXPECT_NEAR(40.0f / 255.0f, pixel.g, 0.002f);
    EXPECT_NEAR(7.0f / 255.0f, pixel.b, 0.002f);
    // The neighbour in the next column has the common blue, so the odd pixel was neither shifted
    // nor spread.
    EXPECT_NEAR(90.0f / 255.0f, texture->GetPixel(0, 4, 4).b, 0.002f);
    request->Release();
    handler->Release();
    DestroySingleObject(texture);
}

TEST_F(ServedBodyTest, TheTextureIsThereWhenTheRequestFirstReadsDone)
{
    // What a script does after waiting on the request: read isDone, then the
    // texture, which refuses to be read before the handler's done flag.
    const std::vector<uint8_t> png = codecfixtures::WriteRgbPng(8, 8, std::vector<uint8_t>(8 * 8 * 3, 120));
    Serve(std::string(png.begin(), png.end()));
    typedef HeldEndHandler<DownloadHandlerTexture> HeldTexture;
    HeldTexture* handler = ORVEL_NEW(HeldTexture, kMemWebRequest)(false);
    OrvelWebRequest* request = MakeRequest(m_Server.Url("/archive"), handler);
    ASSERT_NE(nullptr, request);
    OrvelWebRequestAsyncOperation* operation = request->Send();
    ASSERT_NE(nullptr, operation);
    // From here the handler is held at its end until released is set, which makes the moment
    // before the texture exists observable.
    ASSERT_TRUE(WaitUntil([&] { return handler->entered.load(); }));
    EXPECT_FALSE(request->IsDone()) << "the body is in, the texture is not";
    EXPECT_FALSE(operation->IsDone());
    handler->released = true;

    // The decoding finishes in a main-thread job: run them as a frame would,
    // after looking at the request as a script would.
    bool seenDone = false;
    // The wait ends once the request has been seen done and its reference count is 2, which is
    // what remains while the test still holds the request and the operation.
    ASSERT_TRUE(WaitUntil([&] {
        // Checked before any job runs in this pass, and only the first time the request reads
        // done: the texture must be there at that very moment.
        if (!seenDone && request->IsDone())
        {
            seenDone = true;
            EXPECT_TRUE(handler->IsDone());
            EXPECT_NE(nullptr, handler->GetTexture());
        }
        // Each call runs one job, and the loop ends when none is left.
        while (ExecuteOneJobInMainThread())
        {
        }
        // The job has ended once it dropped its reference.
        return seenDone && request->GetRefCount() == 2;
    }));
    Texture2D* texture = handler->GetTexture();
    operation->Release();
    request->Release();
    handler->Release();
    // The checks in the wait do not stop the test, so the texture can still be null here.
    if (texture != nullptr)
        DestroySingleObject(texture);
}

TEST_F(ServedBodyTest, ABodyThatIsNoImageLeavesTheTextureNullAndTheRequestSucceeds)
{
    Serve("this is text, not an image");
    DownloadHandlerTexture* handler = ORVEL_NEW(DownloadHandlerTexture, kMemWebRequest)(true);
    OrvelWebRequest* request = MakeRequest(m_Server.Url("/archive"), handler);
    ASSERT_NE(nullptr, request);
    ASSERT_TRUE(SendAndWait(request));
    EXPECT_EQ(0, request->GetResult());
    // Done means that the handler is finished, not that there is a texture, so a caller has to
    // check for null as well.
    EXPECT_TRUE(handler->IsDone());
    EXPECT_EQ(nullptr, handler->GetTexture());
    // The received bytes stay readable even though they could not be decoded.
    EXPECT_EQ(std::string("this is text, not an image"), BodyText(handler));
    request->Release();
    handler->Release();
}
}
