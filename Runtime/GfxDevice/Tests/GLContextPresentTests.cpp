/*
 * Checks the exact order of GL calls that PresentContextGL and CleanupPresentSync make, without a
 * real GL context. The fixture installs a table of fake legacy GL entries and a pre-blit hook, and
 * each of them appends a line of text to one shared list. A test registers a recording device to
 * choose the renderer, presents, and compares the list with the expected one. The entries, hooks,
 * capabilities and device are process-wide, so the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/LegacyGL.h"

// Presenting a context: the framebuffer binding around the legacy device's
// flush, and the frame-pacing fence with GL_APPLE_fence.
namespace
{
// The fake entries are lambdas without captures, as plain function pointers require, so they reach
// the running test through these statics. The pointer is valid only between SetUp and TearDown.
std::vector<std::string>* s_PresentCalls = nullptr;
int s_PresentBoundFramebuffer = 0;

void RecordPresentCall(const std::string& call)
{
    s_PresentCalls->push_back(call);
}

class GLContextPresentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_PresentCalls = &calls;
        // A non-zero binding tells a real restore from a bind of framebuffer 0: the 7 handed out
        // by getIntegerv has to come back as the second argument of bindFramebufferEXT.
        s_PresentBoundFramebuffer = 7;
        entries.getIntegerv = [](unsigned name, int* values) {
            RecordPresentCall("GetIntegerv(" + std::to_string(name) + ")");
            *values = s_PresentBoundFramebuffer;
        };
        entries.bindFramebufferEXT = [](unsigned target, unsigned framebuffer) {
            RecordPresentCall("BindFramebufferEXT(" + std::to_string(target) + "," + std::to_string(framebuffer) + ")");
        };
        entries.deleteSync = [](void*) { RecordPresentCall("DeleteSync"); };
        // Names start at 41, so the same number in later set, finish and delete lines shows that
        // the generated fence was used.
        entries.genFencesAPPLE = [](int count, unsigned* fences) {
            for (int i = 0; i < count; ++i)
                fences[i] = 41u + (unsigned)i;
            RecordPresentCall("GenFencesAPPLE(" + std::to_string(count) + ")");
        };
        entries.deleteFencesAPPLE = [](int, const unsigned* fences) { RecordPresentCall("DeleteFencesAPPLE(" + std::to_string(fences[0]) + ")"); };
        entries.setFenceAPPLE = [](unsigned fence) { RecordPresentCall("SetFenceAPPLE(" + std::to_string(fence) + ")"); };
        entries.finishFenceAPPLE = [](unsigned fence) { RecordPresentCall("FinishFenceAPPLE(" + std::to_string(fence) + ")"); };
        legacyGL::SetEntries(&entries);
        // Saved before preBlit is replaced; the other hooks stay as they were.
        m_SavedHooks = gShellGLHooks;
        gShellGLHooks.preBlit = []() { RecordPresentCall("PreBlit"); };
        gGraphicsCaps = GraphicsCaps();
    }
    void TearDown() override
    {
        // The tests register devices that live on their own stack and are gone by now, so the
        // pointer is dropped first. The call list is detached last, after the hooks and entries
        // that write to it.
        SetRealGfxDevice(nullptr);
        gShellGLHooks = m_SavedHooks;
        legacyGL::SetEntries(nullptr);
        gGraphicsCaps = GraphicsCaps();
        s_PresentCalls = nullptr;
    }

    std::vector<std::string> calls;
    legacyGL::Entries entries = {};
    GraphicsContextGL record; // no CGL context: the flush itself fails quietly

private:
    ShellGLHooks m_SavedHooks = {};
};

TEST_F(GLContextPresentTest, LegacyPresentRestoresTheFramebufferBinding)
{
    RecordingGfxDevice device(kGfxRendererOpenGL);
    SetRealGfxDevice(&device);
    PresentContextGL(&record);
    // The binding is read before the pre-blit hook runs and put back at the end, so a framebuffer
    // bound by the hook does not outlast the present.
    const std::vector<std::string> expected = {"GetIntegerv(36006)", "PreBlit", "BindFramebufferEXT(36160,7)"};
    EXPECT_EQ(expected, calls);
}

TEST_F(GLContextPresentTest, GLCorePresentLeavesTheBindingAlone)
{
    RecordingGfxDevice device(kGfxRendererOpenGLCore);
    SetRealGfxDevice(&device);
    PresentContextGL(&record);
    EXPECT_EQ(std::vector<std::string>{"PreBlit"}, calls);
    calls.clear();
    // With a null context even the pre-blit hook must stay silent.
    PresentContextGL(nullptr);
    EXPECT_TRUE(calls.empty()) << "no context: nothing presented";
}

// Each case presents twice and then cleans up. The first present generates and sets the fence; the
// second finishes that fence before setting it again, so a frame waits for the one before it. The
// fence name is reused, not generated anew.
TEST_F(GLContextPresentTest, AppleFencePacesFrames)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        bool appleFence;
        std::vector<std::string> first, second, cleanup;
    };
    const Case cases[] = {
        {kGfxRendererOpenGL, true,
         {"GenFencesAPPLE(1)", "SetFenceAPPLE(41)", "GetIntegerv(36006)", "PreBlit", "BindFramebufferEXT(36160,7)"},
         {"FinishFenceAPPLE(41)", "SetFenceAPPLE(41)", "GetIntegerv(36006)", "PreBlit", "BindFramebufferEXT(36160,7)"},
         {"DeleteSync", "DeleteFencesAPPLE(41)"}},
        {kGfxRendererOpenGLCore, true, {"GenFencesAPPLE(1)", "SetFenceAPPLE(41)", "PreBlit"},
         {"FinishFenceAPPLE(41)", "SetFenceAPPLE(41)", "PreBlit"}, {"DeleteSync", "DeleteFencesAPPLE(41)"}},
        {kGfxRendererOpenGL, false, {"GetIntegerv(36006)", "PreBlit", "BindFramebufferEXT(36160,7)"},
         {"GetIntegerv(36006)", "PreBlit", "BindFramebufferEXT(36160,7)"}, {}},
    };
    for (const Case& c : cases)
    {
        RecordingGfxDevice device(c.renderer);
        SetRealGfxDevice(&device);
        gGraphicsCaps.gl.hasAppleFence = c.appleFence;
        GraphicsContextGL context;
        // Any non-zero value works, as the fake deleteSync ignores its argument. In the case
        // without a fence, cleanup makes no calls although this field is set.
        context.sync = 0x1234;
        // Cleared before each step, so every expected list covers one call only.
        calls.clear();
        PresentContextGL(&context);
        EXPECT_EQ(c.first, calls) << "renderer " << c.renderer << " fence " << c.appleFence;
        EXPECT_EQ(c.appleFence, context.fenceCreated != 0);
        calls.clear();
        PresentContextGL(&context);
        EXPECT_EQ(c.second, calls) << "renderer " << c.renderer << " fence " << c.appleFence;
        calls.clear();
        CleanupPresentSync(&context);
        EXPECT_EQ(c.cleanup, calls) << "renderer " << c.renderer << " fence " << c.appleFence;
        if (c.appleFence)
        {
            EXPECT_EQ(0u, context.sync);
            EXPECT_EQ(0u, context.presentFence);
            EXPECT_EQ(0, context.fenceCreated);
        }
        // The device ends with this loop pass, so it is unregistered first.
        SetRealGfxDevice(nullptr);
    }
    calls.clear();
    CleanupPresentSync(nullptr);
    EXPECT_TRUE(calls.empty());
}
} // namespace
