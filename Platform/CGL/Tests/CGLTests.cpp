/*
 * Exercises the CGL layer over EGL without any window: error names, one context for each level
 * family, object sharing and the lookup of GL functions. The fixture skips its tests where no
 * surfaceless display exists and leaves no context current afterwards. The tests create a context,
 * make it current and only then look up functions, because CGLGetProcAddress answers for the
 * current context. Contexts are released by hand at the end of each use.
 */
#include <gtest/gtest.h>

#include <EGL/egl.h>

#include <vector>

#include "Platform/CGL/CGL.h"

namespace
{
// The GL entry points are reached through CGLGetProcAddress alone, so their signatures are
// declared here.
typedef unsigned (*CheckFramebufferStatusFn)(unsigned);
typedef void (*GetIntegervFn)(unsigned, int*);

class CGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
    }
    // Runs even when an ASSERT has left the test body early, so a context left current there does
    // not reach the next test.
    void TearDown() override { CGLSetCurrentContext(nullptr); }
};
} // namespace

// Uses no fixture, so it also runs without a display. The lookup of glClear relies on no context
// being current yet.
TEST(CGLErrors, ErrorNamesAreTheEGLNames)
{
    EXPECT_STREQ(CGLErrorString(kCGLNoError), "kCGLNoError");
    EXPECT_STREQ(CGLErrorString(EGL_BAD_ACCESS), "EGL_BAD_ACCESS");
    EXPECT_STREQ(CGLErrorString(EGL_BAD_MATCH), "EGL_BAD_MATCH");
    EXPECT_STREQ(CGLErrorString(12345), "unknown EGL error");
    EXPECT_EQ(CGLGetProcAddress("glClear"), nullptr) << "no current context";
}

TEST_F(CGLTest, ContextsForEachLevelFamilyHaveAWindowFramebuffer)
{
    // A level that is not required may be refused, and the loop then goes on to the next; levels
    // 13, 6 and 5 must give a context.
    const struct { int level; bool required; } cases[] = {{13, true}, {6, true}, {5, true}, {2, false}, {1, false}};
    for (const auto& c : cases)
    {
        CGLError error = kCGLNoError;
        CGLContextObj context = CGLCreateContextForLevel(c.level, nullptr, 32, 24, &error);
        if (context == nullptr)
        {
            EXPECT_FALSE(c.required) << "level " << c.level << ": " << CGLErrorString(error);
            continue;
        }
        EXPECT_EQ(CGLGetContextLevel(context), c.level);
        ASSERT_EQ(CGLSetCurrentContext(context), kCGLNoError);
        EXPECT_EQ(CGLGetCurrentContext(), context);
        auto status = (CheckFramebufferStatusFn)CGLGetProcAddress("glCheckFramebufferStatus");
        auto getIntegerv = (GetIntegervFn)CGLGetProcAddress("glGetIntegerv");
        ASSERT_NE(status, nullptr);
        // Starts at -1 so that a query that writes nothing cannot pass for framebuffer 0.
        int bound = -1;
        getIntegerv(0x8CA6 /* GL_FRAMEBUFFER_BINDING */, &bound);
        EXPECT_EQ(bound, 0) << "the pbuffer is framebuffer 0";
        EXPECT_EQ(status(0x8D40 /* GL_FRAMEBUFFER */), 0x8CD5u /* complete */) << "level " << c.level;
        EXPECT_EQ(CGLFlushDrawable(context), kCGLNoError);
        EXPECT_EQ(CGLReleaseContext(context), kCGLNoError);
        // Releasing the current context must also leave none current.
        EXPECT_EQ(CGLGetCurrentContext(), nullptr);
    }
}

TEST_F(CGLTest, SharingAndBadRequests)
{
    CGLError error = kCGLNoError;
    // 0 and 14 are the levels just outside the range; 13 is accepted below.
    EXPECT_EQ(CGLCreateContextForLevel(0, nullptr, 8, 8, &error), nullptr);
    EXPECT_EQ(error, EGL_BAD_MATCH);
    EXPECT_EQ(CGLCreateContextForLevel(14, nullptr, 8, 8, &error), nullptr);

    CGLContextObj master = CGLCreateContextForLevel(13, nullptr, 8, 8);
    ASSERT_NE(master, nullptr);
    CGLContextObj shared = CGLCreateContextForLevel(13, master, 8, 8);
    ASSERT_NE(shared, nullptr);
    CGLContextObj es = CGLCreateContextForLevel(2, master, 8, 8, &error);
    EXPECT_EQ(es, nullptr) << "an ES context cannot share with a desktop one";
    EXPECT_EQ(CGLReleaseContext(shared), kCGLNoError);
    EXPECT_EQ(CGLReleaseContext(master), kCGLNoError);
    EXPECT_NE(CGLReleaseContext(nullptr), kCGLNoError);
}

// The answer must change with the current context: glPolygonMode is found under the core context
// and is null under the ES one.
TEST_F(CGLTest, FilterFollowsTheContextVersion)
{
    CGLContextObj core = CGLCreateContextForLevel(13, nullptr, 8, 8);
    ASSERT_NE(core, nullptr);
    ASSERT_EQ(CGLSetCurrentContext(core), kCGLNoError);
    EXPECT_NE(CGLGetProcAddress("glDispatchCompute"), nullptr);
    EXPECT_NE(CGLGetProcAddress("glPolygonMode"), nullptr);
    for (const char* sync : {"glFenceSync", "glClientWaitSync", "glDeleteSync"})
        EXPECT_NE(CGLGetProcAddress(sync), nullptr) << sync << " is core from 3.2";
    EXPECT_EQ(CGLGetProcAddress("glBindVertexArrayOES"), nullptr);
    // eglGetProcAddress may return a non-null pointer for a name it does not know, so null here
    // has to come from the layer's own filter.
    EXPECT_EQ(CGLGetProcAddress("glNotAFunction"), nullptr);

    CGLContextObj es = CGLCreateContextForLevel(1, nullptr, 8, 8);
    // ES support is optional, so a null context skips this part without a failure.
    if (es != nullptr)
    {
        ASSERT_EQ(CGLSetCurrentContext(es), kCGLNoError);
        EXPECT_EQ(CGLGetProcAddress("glPolygonMode"), nullptr) << "OpenGL ES has no polygon mode";
        EXPECT_NE(CGLGetProcAddress("glClear"), nullptr);
        CGLReleaseContext(es);
    }
    CGLReleaseContext(core);
}
