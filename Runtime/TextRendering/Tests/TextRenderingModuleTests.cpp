/*
 * Takes the text module through start-up, use and clean-up, checking the mesh cache and the
 * callbacks on the way. A call through the interface and the direct call on the same generator or
 * font must agree, which tests the interface as a plain forwarder. Frame, after-load and device
 * callbacks are fired by hand, and the generator list is read afterwards to see whether it
 * emptied. That list, the default font and the time manager slot are global, so the fixture resets
 * them around each test.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/TextRendering/Tests/FontTestSupport.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/TextRendering/TextRenderingModule.h"

using namespace fonttests;

// The module functions the statically linked module list adds.
void InitializeModule_TextRendering();
void CleanupModule_TextRendering();

namespace
{
class TextRenderingModuleTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // The time manager goes into the context before a test makes generators, because the test
        // ages them by stepping this same object.
        m_Time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
        m_Time->Reset();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        ResetDefaultFont();
    }
    void TearDown() override
    {
        // A test may already have cleaned the module up itself, so this runs just when an
        // interface is still installed. The flush below does not depend on it and keeps cached
        // meshes out of the next test.
        if (TextRendering::GetITextRendering() != nullptr)
            CleanupModule_TextRendering();
        TextMeshGenerator::Flush();
        ResetDefaultFont();
        // Cleared before the base tear-down, so that nothing run there finds this test's manager
        // through the context.
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        FontTest::TearDown();
    }

    /// A static font of size 10: letters advance 5, space 3, lines 12 apart.
    Font* FixtureFont()
    {
        Font* font = NewFont();
        font->m_FontSize = 10;
        font->m_LineSpacing = 12.0f;
        std::vector<CharacterInfo> glyphs;
        // Codes 33 to 126 are the printable ASCII characters except the space, which gets its own
        // narrower entry. "ab cd" is therefore 5 + 5 + 3 + 5 + 5 = 23 wide.
        for (unsigned int c = 33; c < 127; ++c)
            glyphs.push_back(Entry(c, 5.0f));
        glyphs.push_back(Entry(' ', 3.0f));
        font->m_CharacterRects = glyphs;
        font->CacheRects();
        return font;
    }

    static TextMeshGenerator* Get(TextRendering::ITextRendering& module, Font* font, const char* text)
    {
        // The first test repeats these arguments value for value in a direct call and expects the
        // same pointer back, so a change here has to be made there too.
        return module.TMGenGet(UTF16String(text), font, 0, 0, 0.0f, 4.0f, 1.0f, false, true,
                               ColorRGBA32(255, 255, 255, 255), 1.0f, 0, 0);
    }

    TimeManager* m_Time = nullptr;
};
}

TEST_F(TextRenderingModuleTest, InitialiseInstallsTheInterfaceAndHooksAndCleanupRemovesTheInterface)
{
    // Counts are taken first and compared as differences, since the lists are global and may
    // already hold entries.
    const uint32_t afterLoad = GlobalCallbacks::Get().cleanupAfterLoad.GetNumRegistered();
    const uint32_t deviceInit = GfxDevice::InitializeGfxDeviceResourcesCallbacks.GetNumRegistered();
    const uint32_t deviceCleanup = GfxDevice::CleanupGfxDeviceResourcesCallbacks.GetNumRegistered();

    InitializeModule_TextRendering();
    TextRendering::ITextRendering* module = TextRendering::GetITextRendering();
    ASSERT_NE(nullptr, module);
    ASSERT_NE(nullptr, gPlayerLoopCallbacks.TextRenderingGarbageCollect);
    EXPECT_EQ(afterLoad + 1, GlobalCallbacks::Get().cleanupAfterLoad.GetNumRegistered());
    EXPECT_EQ(deviceInit + 1, GfxDevice::InitializeGfxDeviceResourcesCallbacks.GetNumRegistered());
    EXPECT_TRUE(GfxDevice::InitializeGfxDeviceResourcesCallbacks.Contains(&Font::LoadAllFonts));
    EXPECT_EQ(deviceCleanup + 1, GfxDevice::CleanupGfxDeviceResourcesCallbacks.GetNumRegistered());

    // Every interface call is the direct call.
    Font* font = FixtureFont();
    TextMeshGenerator* generator = Get(*module, font, "ab\ncd");
    ASSERT_NE(nullptr, generator);
    EXPECT_EQ(generator, TextMeshGenerator::Get(UTF16String("ab\ncd"), font, 0, 0, 0.0f, 4.0f, 1.0f, false, true,
                                                ColorRGBA32(255, 255, 255, 255), 1.0f, 0, 0));
    const Rectf rect(1.0f, 2.0f, 100.0f, 50.0f);
    // The text has five characters, so these indices cover one before the start, both lines, the
    // end (5) and one well past it.
    for (int index : {-1, 0, 2, 3, 5, 9})
        EXPECT_EQ(generator->GetCursorPosition(rect, index), module->TMGenGetCursorPosition(generator, rect, index))
            << index;
    for (Vector2f point : {Vector2f(0.0f, 0.0f), Vector2f(7.0f, 3.0f), Vector2f(12.0f, 16.0f), Vector2f(99.0f, 40.0f)})
        EXPECT_EQ(generator->GetCursorIndexAtPosition(rect, point),
                  module->TMGenGetCursorIndexAtPosition(generator, rect, point));
    const UTF16String words("ab cd ef");
    // By the fixture's advances "ab " is 5 + 5 + 3 = 13 wide and the whole text 36, so the widths
    // cover no room, one letter, an exact fit and room to spare.
    for (float width : {0.0f, 6.0f, 13.0f, 100.0f})
        EXPECT_EQ((int)font->GetNumCharactersThatFitWithinWidth(words.text, words.length, width, 0, 0),
                  module->FontGetNumCharactersThatFitWithinWidth(font, words, width, 0, 0))
            << width;
    module->TMGenFlush();
    EXPECT_TRUE(TextMeshGenerator::GetGenerators().empty());

    // The per-frame hook collects, the after-load hook flushes.
    Get(*module, font, "x");
    // Collection depends on age: the frames must pass after the request for "x", or the generator
    // would still count as recently used.
    for (int frame = 0; frame < 6; ++frame)
        m_Time->Update();
    gPlayerLoopCallbacks.TextRenderingGarbageCollect();
    EXPECT_TRUE(TextMeshGenerator::GetGenerators().empty());
    // A new generator is made before each hook is tried; otherwise the empty-list check would pass
    // without the hook doing anything.
    Get(*module, font, "y");
    GlobalCallbacks::Get().cleanupAfterLoad.Invoke();
    EXPECT_TRUE(TextMeshGenerator::GetGenerators().empty());

    // Clean-up: no interface, no cached meshes; the hooks stay.
    Get(*module, font, "z");
    CleanupModule_TextRendering();
    EXPECT_EQ(nullptr, TextRendering::GetITextRendering());
    EXPECT_TRUE(TextMeshGenerator::GetGenerators().empty());
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.TextRenderingGarbageCollect);
    EXPECT_EQ(afterLoad + 1, GlobalCallbacks::Get().cleanupAfterLoad.GetNumRegistered());
}

TEST_F(TextRenderingModuleTest, ADeviceResetEmptiesTheCacheAndResetsDynamicFontTextures)
{
    InitializeModule_TextRendering();
    TextRendering::ITextRendering* module = TextRendering::GetITextRendering();
    ASSERT_NE(nullptr, module);
    Font* font = NewDynamicFont(16);
    TextMeshGenerator* before = Get(*module, font, "abc");
    ASSERT_NE(nullptr, before);
    const size_t glyphs = font->m_CharacterRects.size();
    ASSERT_GE(glyphs, 3u);
    const size_t uploads = device.subUploads.size();

    // The device goes away, then comes back.
    GfxDevice::CleanupGfxDeviceResourcesCallbacks.Invoke();
    // Checked between the two callbacks, so the emptied cache is credited to the clean-up and not
    // to the initialisation that follows.
    EXPECT_TRUE(TextMeshGenerator::GetGenerators().empty());
    GfxDevice::InitializeGfxDeviceResourcesCallbacks.Invoke();
    EXPECT_TRUE(font->m_CharacterRects.empty());
    EXPECT_TRUE(TextMeshGenerator::GetGenerators().empty());

    // The next request lays the glyphs into the atlas again and builds a new mesh.
    TextMeshGenerator* after = Get(*module, font, "abc");
    // The result is not compared with the earlier pointer, because a new generator may be given
    // the freed one's address. The glyph count and the extra uploads show the rebuild instead.
    ASSERT_NE(nullptr, after);
    ASSERT_NE(nullptr, after->m_Mesh);
    EXPECT_EQ(glyphs, font->m_CharacterRects.size());
    EXPECT_GT(device.subUploads.size(), uploads);
    EXPECT_EQ(1u, TextMeshGenerator::GetGenerators().size());
}

TEST_F(TextRenderingModuleTest, TheTextureRebuiltCallbackDoesNothingWithoutScripting)
{
    // No scripting runtime: the font gets no managed object and nothing is looked up.
    Font* font = FixtureFont();
    InvokeFontTextureRebuiltCallback(*font);
    EXPECT_EQ(nullptr, font->GetCachedScriptingObject());
}
