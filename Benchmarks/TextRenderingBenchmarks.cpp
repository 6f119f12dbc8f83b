// Dynamic font glyph look-up and insertion: CacheFontForText on a warm atlas
// (1,000 ASCII characters at one size, cost per character), and the cold
// insertion of 500 distinct glyphs against FreeType alone loading and
// rendering the same glyphs (the packing and upload overhead). Text layout of
// a wrapped rich-text paragraph against summing its advances, and text mesh
// cache hits among 1,000 generators against a hash look-up of the same keys.

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Benchmarks/TextBenchmarkFont.h"
#include "Platform/Fonts/FontFolders.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/ScriptingTextGenerator.h"
#include "Runtime/TextRendering/TextFormatting.h"
#include "Runtime/TextRendering/TextGenerator.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"

using namespace TextRenderingPrivate;
using namespace TextBenchmarks;

namespace
{
/// The first 500 characters from U+0100 on that DejaVu Sans has.
std::vector<uint16_t> DistinctCharacters(FT_Face face)
{
    // Walks the code points upward and keeps those the face maps. The benchmarks that share this
    // list therefore work on the same glyphs in the same order; a face with fewer mapped
    // characters gives a shorter list.
    std::vector<uint16_t> chars;
    // The counter is wider than 16 bits and stops below 0xFFFF, so the loop can't wrap round and
    // the cast to uint16_t loses nothing.
    for (unsigned int c = 0x100; c < 0xFFFF && chars.size() < 500; ++c)
    {
        // Glyph index 0 is FreeType's missing glyph. Keeping such characters would make many
        // entries share one glyph, and the list would no longer be distinct.
        if (FT_Get_Char_Index(face, c) != 0)
            chars.push_back((uint16_t)c);
    }
    return chars;
}

// Owns a FreeType library, one face and the font bytes the face reads from, all for the lifetime
// of the object.
struct RawFreeType
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // A member initialiser, so the bytes are loaded before the constructor body opens the face and
    // are released only after the destructor body has closed it.
    std::vector<char> bytes = ReadFontBytes();
    RawFreeType()
    {
        FT_Init_FreeType(&library);
        // FreeType doesn't copy a memory font: the face keeps reading from this buffer, which must
        // neither move nor be freed while the face is open.
        FT_New_Memory_Face(library, (const FT_Byte*)bytes.data(), (FT_Long)bytes.size(), 0, &face);
        // Sizes are in 1/64 point, so 16 * 64 = 1024 means 16 points, and at 72 dpi a point is one
        // pixel. That matches the size 16 of the benchmark font. A width of 0 means the same as
        // the height.
        FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
    }
    ~RawFreeType()
    {
        // The face goes first: closing the library also destroys the faces it still holds, which
        // would leave this pointer dangling.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

void BM_CacheFontForText_WarmAscii(benchmark::State& state)
{
    Font* font = NewBenchmarkFont();
    std::vector<uint16_t> text(1000);
    // Cycles through printable ASCII: i = 0 gives 32 (space), i = 94 gives 126 (~) and i = 95
    // starts again at 32. The 1,000 characters hold 95 distinct ones, each ten or eleven times.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = (uint16_t)(32 + i % 95);
    const std::vector<TextFormatChange> none;
    // The untimed first call inserts the 95 glyphs, so the identical calls in the loop measure
    // look-ups.
    font->CacheFontForText(text.data(), (int)text.size(), 0, 1.0f, 0, none);
    for (auto _ : state)
        benchmark::DoNotOptimize(font->CacheFontForText(text.data(), (int)text.size(), 0, 1.0f, 0, none));
    state.SetItemsProcessed(state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_CacheFontForText_WarmAscii);

void BM_CacheFontForText_Cold500Glyphs(benchmark::State& state)
{
    // Needed here just to choose the characters; the timed work goes through the engine's font.
    RawFreeType raw;
    const std::vector<uint16_t> chars = DistinctCharacters(raw.face);
    Font* font = NewBenchmarkFont();
    const std::vector<TextFormatChange> none;
    for (auto _ : state)
    {
        // Emptying the atlas is kept out of the timing but must happen in each iteration.
        // Otherwise the second one would find the 500 glyphs already cached and measure the warm
        // path.
        state.PauseTiming();
        font->ResetCachedTexture();
        state.ResumeTiming();
        benchmark::DoNotOptimize(font->CacheFontForText(chars.data(), (int)chars.size(), 0, 1.0f, 0, none));
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)chars.size());
}
BENCHMARK(BM_CacheFontForText_Cold500Glyphs)->Unit(benchmark::kMicrosecond);

/// The baseline: FreeType loading and rendering the same glyphs, nothing packed.
void BM_FreeType_LoadAndRender500Glyphs(benchmark::State& state)
{
    RawFreeType raw;
    const std::vector<uint16_t> chars = DistinctCharacters(raw.face);
    for (auto _ : state)
    {
        // The character-to-glyph look-up is inside the timing too, since the font's insertion has
        // to map characters as well.
        for (uint16_t c : chars)
        {
            // Loading replaces what the face's single glyph slot holds, so each glyph has to be
            // rendered and its bitmap used before the next load.
            FT_Load_Glyph(raw.face, FT_Get_Char_Index(raw.face, c), FT_LOAD_NO_HINTING);
            FT_Render_Glyph(raw.face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(raw.face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)chars.size());
}
BENCHMARK(BM_FreeType_LoadAndRender500Glyphs)->Unit(benchmark::kMicrosecond);

void BM_TextLayout_WrappedRichParagraph(benchmark::State& state)
{
    Font* font = NewBenchmarkFont();
    const UTF16String text(Paragraph().c_str());
    dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
    // Four vertices for each character plus one spare quad: 10,000 characters need 4 * 10,001 =
    // 40,004. The buffer is made once, so its allocation isn't timed.
    vertices.resize_initialized(4 * ((size_t)text.length + 1), UI::UIVertex());
    for (auto _ : state)
    {
        // A new generator for each iteration, so construction counts towards the cost. Setup has
        // to run before ProcessString. The width of 400 forces wrapping, while the huge height
        // leaves room for every line.
        NativeTextGenerator generator(text, *font, ColorRGBA32(255, 255, 255, 255), 0, 1.0f,
                                      Vector2f(400.0f, 3.0e38f), true, 0, 1.0f, 0, 4, true, 1.0f, 1.0f, false, false,
                                      false, &vertices);
        generator.Setup();
        benchmark::DoNotOptimize(generator.ProcessString());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)text.length);
}
BENCHMARK(BM_TextLayout_WrappedRichParagraph)->Unit(benchmark::kMicrosecond);

/// The baseline: summing the advances of the same characters.
void BM_TextLayout_SumOfAdvances(benchmark::State& state)
{
    Font* font = NewBenchmarkFont();
    const UTF16String text(Paragraph().c_str());
    // Requests the glyphs before the timing starts, so the loop below reads advances and inserts
    // nothing.
    font->CacheFontForText(text.text, text.length, 0, 1.0f, 0, std::vector<TextFormatChange>());
    for (auto _ : state)
    {
        float sum = 0.0f;
        // Markup isn't parsed here: the letters of tags such as <b> are summed like other text,
        // and there is no wrapping and no vertex output.
        for (int i = 0; i < text.length; ++i)
            sum += font->GetCharacterAdvance(text.text[i], 0, 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)text.length);
}
BENCHMARK(BM_TextLayout_SumOfAdvances)->Unit(benchmark::kMicrosecond);

// "label 0" to "label 999": distinct keys, shared by the generator benchmark and its hash map
// baseline.
std::vector<std::string> CacheKeys()
{
    std::vector<std::string> keys;
    for (int i = 0; i < 1000; ++i)
        keys.push_back("label " + std::to_string(i));
    return keys;
}

void BM_TextMeshGenerator_HitAmong1000(benchmark::State& state)
{
    Font* font = NewBenchmarkFont();
    const std::vector<std::string> keys = CacheKeys();
    std::vector<UTF16String> texts;
    for (const std::string& key : keys)
        texts.emplace_back(key.c_str());
    const ColorRGBA32 white(255, 255, 255, 255);
    // Fills the cache with the very arguments the timed loop repeats; a different size, spacing or
    // colour there could turn hits into misses.
    for (const UTF16String& text : texts)
        TextMeshGenerator::Get(text, font, 0, 0, 0.0f, 4.0f, 1.0f, false, true, white, 1.0f, 0, 0);
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(TextMeshGenerator::Get(texts[next], font, 0, 0, 0.0f, 4.0f, 1.0f, false, true, white,
                                                        1.0f, 0, 0));
        // Round robin, from 999 back to 0, so 999 other texts are requested between two requests
        // for the same one.
        next = (next + 1) % texts.size();
    }
    TextMeshGenerator::Flush();
}
BENCHMARK(BM_TextMeshGenerator_HitAmong1000);

/// The baseline: a hash look-up of the same keys.
void BM_TextMeshGenerator_HashLookupBaseline(benchmark::State& state)
{
    const std::vector<std::string> keys = CacheKeys();
    std::unordered_map<std::string, size_t> map;
    // Built before the timing, so each find below succeeds and costs one string hash plus the key
    // comparison.
    for (size_t i = 0; i < keys.size(); ++i)
        map[keys[i]] = i;
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(keys[next]));
        next = (next + 1) % keys.size();
    }
}
BENCHMARK(BM_TextMeshGenerator_HashLookupBaseline);
}

// The script generator's population of a 2,000-character wrapped paragraph
// (the layout plus its conversion to y-up records placed about the pivot)
// against the native generator laying out the same text directly; and the
// best-fit search over sizes 10 to 40 against one layout at the size it ends on.
namespace
{
// Fields not set here keep the defaults of TextGenerationSettings. Rich text must stay on, because
// the paragraph contains bold and colour tags that would otherwise be laid out as letters.
TextGenerationSettings WrappedParagraphSettings()
{
    TextGenerationSettings settings;
    settings.layoutExtents = Vector2f(400.0f, 3000.0f);
    settings.verticalWrapMode = 1;
    settings.richText = true;
    settings.anchor = 4;
    settings.pivot = Vector2f(0.5f, 0.5f);
    return settings;
}

}

void BM_ScriptingTextGenerator_Populate2000(benchmark::State& state)
{
    Font* font = NewBenchmarkFont();
    const UTF16String text(Paragraph2000().c_str());
    const TextGenerationSettings settings = WrappedParagraphSettings();
    // One generator serves all iterations, unlike the native benchmark, which builds a new one
    // each time.
    ScriptingTextGenerator generator;
    for (auto _ : state)
    {
        generator.GetStringRenderInfo(text, font, settings);
        benchmark::DoNotOptimize(generator.vertexCount);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)text.length);
}
BENCHMARK(BM_ScriptingTextGenerator_Populate2000)->Unit(benchmark::kMicrosecond);

void BM_NativeTextGenerator_Layout2000(benchmark::State& state)
{
    // The loop lives in the shared header. It lays out the same 2,000 characters as the population
    // benchmark, into one vertex buffer kept across iterations.
    RunNativeLayoutOfParagraph2000(state);
}
BENCHMARK(BM_NativeTextGenerator_Layout2000)->Unit(benchmark::kMicrosecond);

namespace
{
// The search and the single layout share this box and size range, so they differ only in the flag
// and the starting size.
TextGenerationSettings BestFitSettings(bool bestFit, int size)
{
    TextGenerationSettings settings;
    settings.fontSize = size;
    settings.bestFit = bestFit;
    settings.bestFitMinSize = 10;
    settings.bestFitMaxSize = 40;
    settings.layoutExtents = Vector2f(300.0f, 120.0f);
    return settings;
}
const char* const kBestFitText = "The quick brown fox jumps over the lazy dog, twice over, in a box of its own.";
}

void BM_ScriptingTextGenerator_BestFit10To40(benchmark::State& state)
{
    Font* font = NewBenchmarkFont();
    const UTF16String text(kBestFitText);
    // The search is bounded by 10 and 40; the 14 is just the nominal font size.
    const TextGenerationSettings settings = BestFitSettings(true, 14);
    ScriptingTextGenerator generator;
    for (auto _ : state)
    {
        generator.GetStringRenderInfo(text, font, settings);
        benchmark::DoNotOptimize(generator.fontSizeUsedForBestFit);
    }
}
BENCHMARK(BM_ScriptingTextGenerator_BestFit10To40)->Unit(benchmark::kMicrosecond);

void BM_ScriptingTextGenerator_OneLayoutAtTheFittedSize(benchmark::State& state)
{
    Font* font = NewBenchmarkFont();
    const UTF16String text(kBestFitText);
    // An untimed search finds the size first, so the baseline follows the search's result if the
    // font or the box changes. The timed layouts use a second generator, which carries nothing
    // over from this one.
    ScriptingTextGenerator search;
    search.GetStringRenderInfo(text, font, BestFitSettings(true, 14));
    // Best fit is off, so each iteration does one layout at the size found above.
    const TextGenerationSettings settings = BestFitSettings(false, search.fontSizeUsedForBestFit);
    ScriptingTextGenerator generator;
    for (auto _ : state)
    {
        generator.GetStringRenderInfo(text, font, settings);
        benchmark::DoNotOptimize(generator.vertexCount);
    }
}
BENCHMARK(BM_ScriptingTextGenerator_OneLayoutAtTheFittedSize)->Unit(benchmark::kMicrosecond);
