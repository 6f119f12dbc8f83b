// The detail database: the patch grid, its layer reads and writes, the
// repair of stored grids, and the prototype meshes with their atlas.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Terrain/Tests/DetailTestSupport.h"

namespace
{
// Drives the detail database through short asset lifetimes: make an asset, set prototypes, paint
// coverage, then compare what the patches, the log and the terrain messages hold. A patch keeps a
// list of prototype indices and, in the same order, one block of samples x samples coverage bytes
// per index; most of the checks rest on that pairing. Tests of loading and repair write the
// members directly, to stand for stored data, and then call the load or validation step. The
// message list is cleared just before the step under test, because the setup sends messages too.
typedef DetailTest DetailDatabaseTest;

// Keeps the second value of each message in the order sent, so comparing with a one-element vector
// checks the flag and the number of messages at once.
std::vector<int> FlagsOf(const std::vector<std::pair<int, int> >& messages)
{
    std::vector<int> flags;
    for (const std::pair<int, int>& message : messages)
        flags.push_back(message.second);
    return flags;
}

TEST_F(DetailDatabaseTest, SetDetailResolutionDividesByTheGivenValueThenClamps)
{
    struct Case
    {
        int resolution, perPatch, patches, samples;
    };
    // The patch count uses the value as given and the samples are clamped afterwards: 1024 / 4
    // gives 256 patches although the samples become 8, where dividing by the clamped 8 would give
    // 128. 1024 / 2000 rounds down to no patches, a zero or negative divisor also ends at 0, and
    // 200000 / 8 = 25000 is cut to 1024.
    const Case cases[] = {
        { 1024, 16, 64, 16 }, { 1024, 4, 256, 8 }, { 1024, 2000, 0, 1000 },
        { 1024, 0, 0, 8 },    { 100, -3, 0, 8 },   { 200000, 8, 1024, 8 },
    };
    TerrainData& data = NewDetailAsset();
    DetailDatabase& details = data.GetDetailDatabase();
    for (const Case& c : cases)
    {
        details.SetDetailResolution(c.resolution, c.perPatch);
        EXPECT_EQ(c.patches, details.GetPatchCount()) << c.resolution << "/" << c.perPatch;
        EXPECT_EQ(c.samples, details.GetPatchSamples()) << c.resolution << "/" << c.perPatch;
        // The grid is square, so the list holds the count squared; a count of 0 means an empty
        // list, not one patch.
        ASSERT_EQ((size_t)c.patches * c.patches, details.m_Patches.size());
        for (const DetailPatch& patch : details.m_Patches)
            ASSERT_TRUE(patch.numberOfObjects.empty() && patch.layerIndices.empty() && !patch.dirty);
    }
    // The resolution reported is patches times samples after the clamp, 256 x 8 = 2048, not the
    // 1024 asked for.
    EXPECT_EQ(2048, [&] {
        details.SetDetailResolution(1024, 4);
        return details.GetResolution();
    }());
}

TEST_F(DetailDatabaseTest, EveryLayerCallOnAGridWithoutPatchesReportsZeroResolution)
{
    // 1024 cells at 2000 per patch divide to zero patches, which gives a database with prototypes
    // but no grid.
    TerrainData& data = NewDetailAsset(1024, 2000);
    DetailDatabase& details = data.GetDetailDatabase();
    details.SetDetailPrototypes({ TexturePrototype(NewDetailTexture(ColorRGBA32(1, 2, 3, 255))) });
    LogRecorder log;
    int buffer[4] = { 9, 9, 9, 9 };
    // The supported-layer query answers 0 here as it does for an empty rectangle; the log line is
    // what tells the two apart.
    EXPECT_EQ(0, details.GetSupportedLayers(0, 0, 2, 2, buffer));
    details.GetLayer(0, 0, 2, 2, 0, buffer);
    details.SetLayer(0, 0, 2, 2, 0, buffer);
    EXPECT_EQ(std::vector<std::string>(3, "Terrain has zero detail resolution"), log.texts());
    // The buffer keeps its nines, so a caller can't take its contents for coverage after the
    // error.
    EXPECT_EQ(9, buffer[0]);
}

TEST_F(DetailDatabaseTest, SetLayerClampsRemovesEmptyLayersAndNotifiesOnceEvenWithoutChange)
{
    // 16 cells at 8 per patch give a 2 x 2 grid of 8 x 8-cell patches, the layout many tests below
    // share.
    TerrainData& data = NewDetailAsset(16, 8);
    Orvel::GameObject& user = NewGameObject("User");
    data.AddUser(&user);
    DetailDatabase& details = data.GetDetailDatabase();
    Texture2D* texture = NewDetailTexture(ColorRGBA32(1, 2, 3, 255));
    details.SetDetailPrototypes({ TexturePrototype(texture), TexturePrototype(texture) });
    // Setting the prototypes has already sent a message to the user; without this the count below
    // would include it.
    TerrainMessages().clear();

    // Coverage is stored as a byte, so -5 becomes 0 and 300 becomes 255 instead of wrapping to 251
    // and 44.
    const int values[2] = { -5, 300 };
    details.SetLayer(3, 4, 2, 1, 1, values);
    EXPECT_EQ(std::vector<int>{ 16 }, FlagsOf(TerrainMessages()));
    const DetailPatch& patch = details.GetPatch(0, 0);
    ASSERT_EQ(std::vector<uint8_t>{ 1 }, patch.layerIndices);
    // One block of 8 x 8 = 64 bytes: space is taken per painted layer, not per prototype, of which
    // there are two.
    ASSERT_EQ(64u, patch.numberOfObjects.size());
    // Blocks are stored row by row, so cell (3, 4) is at 4 * 8 + 3 = 35 and its right neighbour at
    // 36.
    EXPECT_EQ(0, patch.numberOfObjects[4 * 8 + 3]);
    EXPECT_EQ(255, patch.numberOfObjects[4 * 8 + 4]);
    // Painting a layer leaves no patch marked dirty once the call returns.
    for (const DetailPatch& each : details.m_Patches)
        EXPECT_FALSE(each.dirty);

    // The same values again: nothing changes, the users still hear of it.
    TerrainMessages().clear();
    details.SetLayer(3, 4, 2, 1, 1, values);
    EXPECT_EQ(std::vector<int>{ 16 }, FlagsOf(TerrainMessages()));

    // A second prototype beside it, then zeros over the whole patch for each.
    PaintPatch(details, 0, 0, 0, 2);
    // The list keeps the order in which layers were first painted, not ascending order; the
    // coverage blocks follow the same order.
    EXPECT_EQ((std::vector<uint8_t>{ 1, 0 }), details.GetPatch(0, 0).layerIndices);
    // Zeros over the whole patch drop layer 1 along with its 64 bytes. Its block came first, so
    // the block of layer 0 must move to the front, and the byte at 0 then reads 2.
    PaintPatch(details, 0, 0, 1, 0);
    EXPECT_EQ(std::vector<uint8_t>{ 0 }, details.GetPatch(0, 0).layerIndices);
    EXPECT_EQ(64u, details.GetPatch(0, 0).numberOfObjects.size());
    EXPECT_EQ(2, details.GetPatch(0, 0).numberOfObjects[0]);
    PaintPatch(details, 0, 0, 0, 0);
    // With its last layer gone the patch counts as empty again.
    EXPECT_TRUE(details.IsPatchEmpty(0, 0));
}

TEST_F(DetailDatabaseTest, SupportedLayersAreAscendingAndCountedWithoutABuffer)
{
    TerrainData& data = NewDetailAsset(16, 8);
    DetailDatabase& details = data.GetDetailDatabase();
    Texture2D* texture = NewDetailTexture(ColorRGBA32(1, 2, 3, 255));
    details.SetDetailPrototypes(std::vector<DetailPrototype>(4, TexturePrototype(texture)));
    // The layers are painted in descending order in both patches, so an ascending answer can't
    // come from simply copying the stored lists.
    PaintPatch(details, 0, 0, 3, 1);
    PaintPatch(details, 0, 0, 1, 1);
    PaintPatch(details, 1, 0, 1, 1);
    PaintPatch(details, 1, 0, 0, 1);
    // An index past the prototypes, as a stored record may hold, is not reported.
    details.m_Patches[1].layerIndices.push_back(9);
    // Three blocks for the three indices keep the patch consistent, so the stray index is the one
    // thing out of order in it.
    details.m_Patches[1].numberOfObjects.resize(3 * 64, 1);
    // A null buffer asks for the count alone. Layer 1 lies in both patches and is counted once: 0,
    // 1 and 3.
    EXPECT_EQ(3, details.GetSupportedLayers(0, 0, 16, 8, nullptr));
    int found[4] = { -1, -1, -1, -1 };
    EXPECT_EQ(3, details.GetSupportedLayers(0, 0, 16, 8, found));
    // The entry past the three found stays -1: the call writes as many entries as it returns and
    // no more.
    EXPECT_EQ((std::vector<int>{ 0, 1, 3, -1 }), std::vector<int>(found, found + 4));
    // Only patch (0, 0) under the rectangle.
    EXPECT_EQ(2, details.GetSupportedLayers(0, 0, 8, 8, found));
    EXPECT_EQ((std::vector<int>{ 1, 3 }), std::vector<int>(found, found + 2));
}

TEST_F(DetailDatabaseTest, GetLayerCopiesTheRectangleAndLeavesPatchesWithoutTheLayerUntouched)
{
    TerrainData& data = NewDetailAsset(16, 8);
    DetailDatabase& details = data.GetDetailDatabase();
    Texture2D* texture = NewDetailTexture(ColorRGBA32(1, 2, 3, 255));
    details.SetDetailPrototypes(std::vector<DetailPrototype>(2, TexturePrototype(texture)));
    // The values run from 1 to 200, so none is clamped to the byte range and no cell is zero; what
    // is read back must equal what was written.
    std::vector<int> written(16 * 16);
    for (size_t i = 0; i < written.size(); ++i)
        written[i] = (int)(i % 200) + 1;
    details.SetLayer(0, 0, 16, 16, 0, written.data());
    // Prototype 1 only in patch (1, 1).
    PaintPatch(details, 1, 1, 1, 5);

    // No coverage byte can be -7, so a cell that keeps it was not written.
    std::vector<int> read(6 * 4, -7);
    // Columns 5 to 10 and rows 6 to 9 cross the patch borders at 8 both ways, so the read is put
    // together from parts of four patches.
    details.GetLayer(5, 6, 6, 4, 0, read.data());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(written[(6 + y) * 16 + 5 + x], read[y * 6 + x]) << x << "," << y;

    std::fill(read.begin(), read.end(), -7);
    // Where a patch lacks the layer its cells are skipped, not zeroed, so a caller that wants
    // zeros has to fill the buffer beforehand.
    details.GetLayer(5, 6, 6, 4, 1, read.data());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
        {
            const bool inPatch11 = 5 + x >= 8 && 6 + y >= 8;
            EXPECT_EQ(inPatch11 ? 5 : -7, read[y * 6 + x]) << x << "," << y;
        }
}

TEST_F(DetailDatabaseTest, RectanglesOnPatchBordersAndPastTheGridTouchOnlyTheirCells)
{
    TerrainData& data = NewDetailAsset(16, 8);
    DetailDatabase& details = data.GetDetailDatabase();
    details.SetDetailPrototypes({ TexturePrototype(NewDetailTexture(ColorRGBA32(1, 2, 3, 255))) });
    // Patch (0, 0) ends at cell 7; an end taken as inclusive would reach cell 8 and leave coverage
    // in one of the neighbours tested below.
    PaintPatch(details, 0, 0, 0, 1);
    EXPECT_FALSE(details.IsPatchEmpty(0, 0));
    EXPECT_TRUE(details.IsPatchEmpty(1, 0));
    EXPECT_TRUE(details.IsPatchEmpty(0, 1));
    EXPECT_TRUE(details.IsPatchEmpty(1, 1));

    // Wholly right of, below, or before the grid, and of no size: nothing is
    // read from or written to the buffer (the sanitizers watch the four ints).
    struct Rect
    {
        int x, y, w, h;
    };
    // The last two rectangles start inside the grid, so their size alone has to stop them; the -2
    // must not be taken for a span to the left of cell 3.
    const Rect outside[] = { { 40, 0, 2, 2 }, { 0, 40, 2, 2 }, { -10, -10, 2, 2 }, { 3, 3, 0, 0 }, { 3, 3, -2, 2 } };
    for (const Rect& rect : outside)
    {
        // A heap block of exactly four ints lets a sanitizer notice an access just past it.
        int* buffer = new int[4]{ 7, 7, 7, 7 };
        details.SetLayer(rect.x, rect.y, rect.w, rect.h, 0, buffer);
        details.GetLayer(rect.x, rect.y, rect.w, rect.h, 0, buffer);
        EXPECT_EQ((std::vector<int>{ 7, 7, 7, 7 }), std::vector<int>(buffer, buffer + 4)) << rect.x << "," << rect.y;
        delete[] buffer;
    }
    // Comparing the buffer can't reveal a stored 7, which would be read back as 7, so the grid
    // itself is looked at: patch (1, 1) is still empty and cell (3, 3), where the rectangles
    // without size begin, still holds 1.
    EXPECT_TRUE(details.IsPatchEmpty(1, 1));
    EXPECT_EQ(1, details.GetPatch(0, 0).numberOfObjects[3 * 8 + 3]);
}

TEST_F(DetailDatabaseTest, RectanglesReachingPastTheIntRangeAreClampedNotWrapped)
{
    TerrainData& data = NewDetailAsset(16, 8);
    DetailDatabase& details = data.GetDetailDatabase();
    details.SetDetailPrototypes({ TexturePrototype(NewDetailTexture(ColorRGBA32(1, 2, 3, 255))) });
    PaintPatch(details, 0, 0, 0, 1);
    const int kMax = std::numeric_limits<int>::max();
    const int kMin = std::numeric_limits<int>::min();
    // From inside the grid to beyond the int range: every patch from the base on is searched.
    EXPECT_EQ(1, details.GetSupportedLayers(0, 0, kMax, kMax, nullptr));
    // 3 + kMax does not fit an int; wrapped, the end would be negative and lie before the base,
    // and the painted patch would be missed.
    EXPECT_EQ(1, details.GetSupportedLayers(3, 3, kMax, 1, nullptr));
    // From column 8 on the search starts at the second patch column, where nothing was painted.
    EXPECT_EQ(0, details.GetSupportedLayers(8, 0, kMax, kMax, nullptr));
    // Bases at the ends of the range: nothing is found, read or written.
    struct Rect
    {
        int x, y, w, h;
    };
    // The first two and the fifth start far beyond the grid with an end that doesn't fit an int.
    // The others start at kMin on one or both axes, so offsets measured from the base are at risk
    // of overflow as well.
    const Rect extreme[] = { { kMax - 1, 0, kMax, 2 }, { 0, kMax, 2, kMax }, { kMin, 0, 2, 2 }, { 0, kMin, 2, kMax },
                             { kMax, kMax, kMax, kMax }, { kMin, kMin, kMin, kMin } };
    for (const Rect& rect : extreme)
    {
        EXPECT_EQ(0, details.GetSupportedLayers(rect.x, rect.y, rect.w, rect.h, nullptr)) << rect.x << "," << rect.y;
        int* buffer = new int[4]{ 7, 7, 7, 7 };
        // The buffer holds 2 x 2 ints, so the sizes are cut to 2 for the calls that take it; the
        // search above has no buffer and gets the full sizes. A size of kMin stays negative and
        // covers nothing.
        details.SetLayer(rect.x, rect.y, std::min(rect.w, 2), std::min(rect.h, 2), 0, buffer);
        details.GetLayer(rect.x, rect.y, std::min(rect.w, 2), std::min(rect.h, 2), 0, buffer);
        EXPECT_EQ((std::vector<int>{ 7, 7, 7, 7 }), std::vector<int>(buffer, buffer + 4)) << rect.x << "," << rect.y;
        delete[] buffer;
    }
    EXPECT_EQ(1, details.GetPatch(0, 0).numberOfObjects[3 * 8 + 3]);
}

TEST_F(DetailDatabaseTest, SetLayerRejectsIndicesOutsideThePrototypesWithoutNotifying)
{
    TerrainData& data = NewDetailAsset(16, 8);
    Orvel::GameObject& user = NewGameObject("User");
    data.AddUser(&user);
    DetailDatabase& details = data.GetDetailDatabase();
    Texture2D* texture = NewDetailTexture(ColorRGBA32(1, 2, 3, 255));
    // 300 prototypes are more than a patch can name, since its layer indices are bytes.
    details.SetDetailPrototypes(std::vector<DetailPrototype>(300, TexturePrototype(texture)));
    TerrainMessages().clear();
    LogRecorder log;
    const int value = 4;
    // -1 and 300 lie outside the list. 256 does name a prototype, but cut to a byte it would
    // become 0 and paint the wrong layer, so it is refused as well.
    for (int index : { -1, 300, 256 })
        details.SetLayer(0, 0, 1, 1, index, &value);
    EXPECT_EQ(std::vector<std::string>(3, "Detail index out of bounds in DetailDatabase.SetLayers"), log.texts());
    // The index is refused before the users are told; this differs from a write of unchanged
    // values, which still sends a message.
    EXPECT_TRUE(TerrainMessages().empty());
    EXPECT_TRUE(details.IsPatchEmpty(0, 0));
    // 255 is the highest index that fits the byte, and it must still work.
    details.SetLayer(0, 0, 1, 1, 255, &value);
    EXPECT_EQ(std::vector<uint8_t>{ 255 }, details.GetPatch(0, 0).layerIndices);
}

TEST_F(DetailDatabaseTest, ValidateDetailsRemovesMissingPrototypesEverywhereAndLogsEachOnceAscending)
{
    // 24 cells at 8 per patch give a 3 x 3 grid, so patch (x, y) is at y * 3 + x in the list.
    TerrainData& data = NewDetailAsset(24, 8);
    DetailDatabase& details = data.GetDetailDatabase();
    Texture2D* texture = NewDetailTexture(ColorRGBA32(1, 2, 3, 255));
    details.SetDetailPrototypes(std::vector<DetailPrototype>(8, TexturePrototype(texture)));
    PaintPatch(details, 0, 0, 7, 1);
    PaintPatch(details, 0, 0, 5, 2);
    PaintPatch(details, 0, 0, 2, 3);
    PaintPatch(details, 2, 1, 5, 1);
    PaintPatch(details, 1, 2, 7, 1);
    PaintPatch(details, 1, 2, 6, 1);
    // Shrinking the list directly leaves prototypes 0 to 4, while the patches still name 5, 6 and
    // 7, as a damaged asset might.
    details.m_DetailPrototypes.resize(5);
    details.m_Patches[1 * 3 + 1].layerIndices.push_back(6);
    // 64 bytes match the single index, so the grid still agrees with its counts and only the layer
    // has to go; a mismatch would lead to the whole grid being cleared, as the next test shows.
    details.m_Patches[1 * 3 + 1].numberOfObjects.resize(64, 1);

    LogRecorder log;
    details.ValidateDetails();
    // Each of the three missing indices lies in two patches, yet gives one line. Patch (0, 0)
    // lists 7 before 5, so the ascending order doesn't come from the order of the patches' lists.
    ASSERT_EQ(3u, log.entries().size());
    EXPECT_EQ("Detail removed: invalid detail layer 5", log.entries()[0].text);
    EXPECT_EQ("Detail removed: invalid detail layer 6", log.entries()[1].text);
    EXPECT_EQ("Detail removed: invalid detail layer 7", log.entries()[2].text);
    EXPECT_EQ(data.GetInstanceID(), log.entries()[0].instanceID);
    // The blocks of 7 and 5 stood before that of 2. Once they are removed the block of 2 comes
    // first, so its value 3 is at offset 0; removing indices without their bytes would leave 1
    // there.
    EXPECT_EQ(std::vector<uint8_t>{ 2 }, details.GetPatch(0, 0).layerIndices);
    EXPECT_EQ(3, details.GetPatch(0, 0).numberOfObjects[0]);
    EXPECT_EQ(64u, details.GetPatch(0, 0).numberOfObjects.size());
    EXPECT_TRUE(details.IsPatchEmpty(2, 1));
    EXPECT_TRUE(details.IsPatchEmpty(1, 2));
    EXPECT_TRUE(details.IsPatchEmpty(1, 1));
}

TEST_F(DetailDatabaseTest, StoredGridsThatDisagreeWithTheirCountsAreClearedWithOneError)
{
    struct Case
    {
        const char* what;
        int patchCount, samples;
        size_t patches;
        // Coverage bytes of the first patch; 0 means the intact 64 of one 8 x 8 layer.
        size_t badPatchBytes;
        int expectedCount, expectedSamples;
    };
    // A count of 3 needs 9 patches and a count of 2 needs 4, so 8 and 9 stored ones disagree. Such
    // counts are kept and the grid is made anew, empty; the samples are brought into 8 to 1000.
    // One byte more or less than 64 is enough to clear the grid.
    const Case cases[] = {
        { "fewer patches", 3, 8, 8, 0, 3, 8 },
        { "more patches", 2, 8, 9, 0, 2, 8 },
        { "samples too small", 2, 4, 4, 0, 2, 8 },
        { "samples too large", 1, 4000, 1, 0, 1, 1000 },
        { "negative count", -3, 8, 0, 0, 0, 8 },
        { "short coverage", 2, 8, 4, 63, 2, 8 },
        { "long coverage", 2, 8, 4, 65, 2, 8 },
        // Counts whose grid the file never held: no grid is built for them.
        { "count past the limit", 10000, 8, 0, 0, 0, 8 },
        { "count past the stored patches", 500, 8, 4, 0, 0, 8 },
    };
    for (const Case& c : cases)
    {
        TerrainData& data = NewDetailAsset(16, 8);
        data.SetName("Hill");
        DetailDatabase& details = data.GetDetailDatabase();
        details.m_PatchCount = c.patchCount;
        details.m_PatchSamples = c.samples;
        details.m_Patches.assign(c.patches, DetailPatch());
        // Two cases store no patches at all, so there is no first patch to fill.
        if (!details.m_Patches.empty())
        {
            details.m_Patches[0].layerIndices = { 0 };
            details.m_Patches[0].numberOfObjects.assign(c.badPatchBytes != 0 ? c.badPatchBytes : 64, 1);
        }
        LogRecorder log;
        details.ValidateDetails();
        ASSERT_EQ(1u, log.entries().size()) << c.what;
        // The asset is named (and its file, when it lies in one), as the
        // terrain's other repairs of damaged data name theirs.
        EXPECT_EQ("Terrain detail data is inconsistent: the detail layers were cleared. (terrain asset 'Hill')",
                  log.entries()[0].text);
        EXPECT_EQ(data.GetInstanceID(), log.entries()[0].instanceID);
        EXPECT_EQ(c.expectedCount, details.GetPatchCount()) << c.what;
        EXPECT_EQ(c.expectedSamples, details.GetPatchSamples()) << c.what;
        // The repaired list matches the repaired count again, which the layer calls need to index
        // it.
        ASSERT_EQ((size_t)c.expectedCount * c.expectedCount, details.m_Patches.size()) << c.what;
        for (const DetailPatch& patch : details.m_Patches)
            EXPECT_TRUE(patch.numberOfObjects.empty() && patch.layerIndices.empty()) << c.what;
        // Once repaired, nothing more is reported.
        log.clear();
        details.AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_TRUE(log.entries().empty()) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Prototypes and the atlas.

TEST_F(DetailDatabaseTest, ATexturePrototypeBecomesTheUnitQuadInsideItsAtlasRectangle)
{
    TerrainData& data = NewDetailAsset();
    DetailDatabase& details = data.GetDetailDatabase();
    Texture2D* red = NewDetailTexture(ColorRGBA32(255, 0, 0, 255));
    Texture2D* blue = NewDetailTexture(ColorRGBA32(0, 0, 255, 255), 32);
    LogRecorder log;
    details.SetDetailPrototypes({ TexturePrototype(red), TexturePrototype(blue) });
    EXPECT_TRUE(log.entries().empty());
    EXPECT_FALSE(details.ArePrototypesDirty());
    Texture2D* atlas = details.GetAtlasTexture();
    ASSERT_NE(nullptr, atlas);
    EXPECT_NE(0, atlas->GetInstanceID());
    EXPECT_EQ(61, atlas->GetHideFlags());
    EXPECT_LE(atlas->GetDataWidth(), 2048);

    const DetailPrototype& quad = details.GetDetailPrototypes()[0];
    // The quad is one unit wide, centred on its root, and rises from y = 0; the corners run bottom
    // left, top left, top right, bottom right.
    EXPECT_EQ((std::vector<Vector3f>{ Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0),
                                      Vector3f(0.5f, 0, 0) }),
              quad.vertices);
    const ColorRGBA32 grey(160, 160, 160, 0);
    const ColorRGBA32 white(255, 255, 255, 255);
    // The colours follow the corner order: the two bottom corners are grey with zero alpha, the
    // two top ones opaque white.
    EXPECT_EQ((std::vector<ColorRGBA32>{ grey, white, white, grey }), quad.colors);
    // Both triangles share the diagonal from corner 0 to corner 2.
    EXPECT_EQ((std::vector<uint16_t>{ 0, 1, 2, 2, 3, 0 }), quad.triangles);
    EXPECT_TRUE(quad.normals.empty());

    // Each prototype's uvs span its own texture's part of the atlas.
    for (int p = 0; p < 2; ++p)
    {
        const std::vector<Vector2f>& uvs = details.GetDetailPrototypes()[p].uvs;
        ASSERT_EQ(4u, uvs.size());
        // Corners 0 and 2 are opposite, so their mean is the centre of the texture's rectangle,
        // away from edges where a neighbour's colour could show.
        const Vector2f middle = (uvs[0] + uvs[2]) * 0.5f;
        const ColorRGBAf texel = atlas->GetPixel(0, (int)(middle.x * atlas->GetDataWidth()),
                                                 (int)(middle.y * atlas->GetDataHeight()));
        EXPECT_NEAR(p == 0 ? 1.0f : 0.0f, texel.r, 0.01f) << p;
        EXPECT_NEAR(p == 0 ? 0.0f : 1.0f, texel.b, 0.01f) << p;
        for (const Vector2f& uv : uvs)
        {
            EXPECT_GE(uv.x, 0.0f);
            EXPECT_LE(uv.x, 1.0f);
            EXPECT_GE(uv.y, 0.0f);
            EXPECT_LE(uv.y, 1.0f);
        }
        // The rectangle has a real extent and isn't mirrored: the top right corner has the larger
        // uv on both axes.
        EXPECT_GT(uvs[2].x, uvs[0].x);
        EXPECT_GT(uvs[2].y, uvs[0].y);
    }
}

TEST_F(DetailDatabaseTest, MeshPrototypesThatCannotBeBuiltEndEmptyWithoutALogLine)
{
    struct Case
    {
        const char* what;
        MeshPrototypeParts parts;
    };
    // Each case takes one part away from, or changes one count in, a prototype that could
    // otherwise be built, so a failure points to that part.
    std::vector<Case> cases(8);
    cases[0].what = "no renderer";
    cases[0].parts.renderer = false;
    cases[1].what = "two materials";
    cases[1].parts.materials = 2;
    cases[2].what = "no material";
    cases[2].parts.material = false;
    cases[3].what = "no mesh filter";
    cases[3].parts.filter = false;
    cases[4].what = "no mesh";
    cases[4].parts.mesh = false;
    cases[5].what = "no uvs";
    cases[5].parts.uvs = false;
    cases[6].what = "no triangles";
    cases[6].parts.triangles = false;
    cases[7].what = "no materials at all";
    cases[7].parts.materials = 0;
    TerrainData& data = NewDetailAsset();
    DetailDatabase& details = data.GetDetailDatabase();
    for (const Case& c : cases)
    {
        DetailPrototype prototype = MeshPrototype(c.parts);
        prototype.normals = { Vector3f(0, 0, 1) };
        LogRecorder log;
        details.SetDetailPrototypes({ prototype });
        EXPECT_TRUE(log.entries().empty()) << c.what;
        // The failed prototype keeps its place in the list and merely has no geometry, so indices
        // stored in the patches would still name the same entries.
        const DetailPrototype& built = details.GetDetailPrototypes()[0];
        EXPECT_TRUE(built.vertices.empty() && built.uvs.empty() && built.colors.empty() && built.triangles.empty())
            << c.what;
    }
    // Neither a mesh nor a texture.
    DetailPrototype nothing;
    details.SetDetailPrototypes({ nothing });
    EXPECT_TRUE(details.GetDetailPrototypes()[0].vertices.empty());
}

TEST_F(DetailDatabaseTest, MeshPrototypesTakeTheirChannelsOrWhiteAndUp)
{
    TerrainData& data = NewDetailAsset();
    DetailDatabase& details = data.GetDetailDatabase();
    MeshPrototypeParts full;
    MeshPrototypeParts bare;
    bare.colors = false;
    bare.normals = false;
    details.SetDetailPrototypes({ MeshPrototype(full), MeshPrototype(bare) });
    const DetailPrototype& a = details.GetDetailPrototypes()[0];
    ASSERT_EQ(4u, a.vertices.size());
    EXPECT_EQ(Vector3f(1, 1, 0), a.vertices[3]);
    EXPECT_EQ(ColorRGBA32(30, 20, 30, 40), a.colors[3]);
    EXPECT_EQ(Vector3f(1, 0, 0), a.normals[2]);
    // The triangles are the mesh's own indices, taken over in their order.
    EXPECT_EQ((std::vector<uint16_t>{ 0, 1, 2, 1, 2, 3 }), a.triangles);
    // No main texture: the empty rectangle, every uv at its corner.
    EXPECT_EQ(Vector2f(0, 0), a.uvs[0]);

    const DetailPrototype& b = details.GetDetailPrototypes()[1];
    // A mesh without colours or normals gets one default per vertex, so these arrays are as long
    // as the vertex array.
    EXPECT_EQ(std::vector<ColorRGBA32>(4, ColorRGBA32(255, 255, 255, 255)), b.colors);
    EXPECT_EQ(std::vector<Vector3f>(4, Vector3f(0, 1, 0)), b.normals);
}

TEST_F(DetailDatabaseTest, AnAtlasPackedOnTheLoadingThreadIsCompletedByAwakeFromLoad)
{
    TerrainData& data = NewDetailAsset();
    DetailDatabase& details = data.GetDetailDatabase();
    Texture2D* green = NewDetailTexture(ColorRGBA32(0, 255, 0, 255));
    Texture2D* blue = NewDetailTexture(ColorRGBA32(0, 0, 255, 255));
    // The members are set directly, as loading would fill them; SetDetailPrototypes would refresh
    // the prototypes at once and leave nothing for the load steps. The preload list names one
    // texture per prototype, in the same order.
    details.m_DetailPrototypes = { TexturePrototype(green), TexturePrototype(blue) };
    details.m_PreloadTextureAtlasData = { PPtr<Texture2D>(green), PPtr<Texture2D>(blue) };

    // The threaded step packs the atlas and keeps the rectangles, but the prototypes stay dirty:
    // their quads are still to be built by AwakeFromLoad.
    details.AwakeFromLoadThreaded();
    EXPECT_TRUE(details.ArePrototypesDirty());
    EXPECT_TRUE(details.DidThreadedLoadCreateTextureAtlas());
    ASSERT_NE(nullptr, details.m_ThreadedAtlasRects);
    // Copied now, because AwakeFromLoad resets the pointer to null.
    const RectT<float> second = details.m_ThreadedAtlasRects[1];
    EXPECT_GT(second.width, 0.0f);

    details.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_FALSE(details.DidThreadedLoadCreateTextureAtlas());
    EXPECT_EQ(nullptr, details.m_ThreadedAtlasRects);
    EXPECT_NE(0, details.GetAtlasTexture()->GetInstanceID());
    const std::vector<Vector2f>& uvs = details.GetDetailPrototypes()[1].uvs;
    // The uvs are the corners of the rectangle from the threaded step, so that packing was carried
    // over; corner 0 is its origin and corner 2 the opposite corner.
    EXPECT_FLOAT_EQ(second.x, uvs[0].x);
    EXPECT_FLOAT_EQ(second.y, uvs[0].y);
    EXPECT_FLOAT_EQ(second.x + second.width, uvs[2].x);
    EXPECT_FLOAT_EQ(second.y + second.height, uvs[2].y);
    EXPECT_FALSE(details.ArePrototypesDirty());
}

TEST_F(DetailDatabaseTest, TheLoadingThreadBuildsNoAtlasFromIncompleteData)
{
    struct Case
    {
        const char* what;
        bool missingTexture;
        bool wrongLength;
    };
    const Case cases[] = { { "a missing texture", true, false }, { "a list of the wrong length", false, true } };
    for (const Case& c : cases)
    {
        TerrainData& data = NewDetailAsset();
        DetailDatabase& details = data.GetDetailDatabase();
        Texture2D* green = NewDetailTexture(ColorRGBA32(0, 255, 0, 255));
        // Two prototypes stand against a preload list that ends up either with one texture or with
        // a null second entry.
        details.m_DetailPrototypes = { TexturePrototype(green), TexturePrototype(green) };
        details.m_PreloadTextureAtlasData = { PPtr<Texture2D>(green) };
        if (!c.wrongLength)
            details.m_PreloadTextureAtlasData.push_back(c.missingTexture ? PPtr<Texture2D>() : PPtr<Texture2D>(green));
        details.AwakeFromLoadThreaded();
        EXPECT_FALSE(details.DidThreadedLoadCreateTextureAtlas()) << c.what;
        // No partial atlas is left behind either, so AwakeFromLoad starts from nothing and makes
        // one itself.
        EXPECT_EQ(nullptr, details.GetAtlasTexture()) << c.what;
        details.AwakeFromLoad(kDidLoadFromDisk);
        ASSERT_NE(nullptr, details.GetAtlasTexture()) << c.what;
        EXPECT_NE(0, details.GetAtlasTexture()->GetInstanceID()) << c.what;
    }
}

TEST_F(DetailDatabaseTest, PrototypeRefreshRunsOnlyWhenDirtyAndAReplacementFlushesTheUsers)
{
    TerrainData& data = NewDetailAsset();
    Orvel::GameObject& user = NewGameObject("User");
    data.AddUser(&user);
    DetailDatabase& details = data.GetDetailDatabase();
    TerrainMessages().clear();
    details.SetDetailPrototypes({ TexturePrototype(NewDetailTexture(ColorRGBA32(0, 255, 0, 255))) });
    // Replacing the prototypes sends a single message, although the refresh runs within the same
    // call.
    EXPECT_EQ(std::vector<int>{ 8 }, FlagsOf(TerrainMessages()));

    details.SetDetailPrototypesDirty();
    details.UpdateDetailPrototypesIfDirty();
    // A refresh would rebuild the quad: a second call must leave this mark.
    details.m_DetailPrototypes[0].vertices.push_back(Vector3f(9, 9, 9));
    details.UpdateDetailPrototypesIfDirty();
    // The extra vertex makes 4 + 1 = 5 and survives, so the call on clean prototypes did nothing.
    EXPECT_EQ(5u, details.GetDetailPrototypes()[0].vertices.size());
    details.SetDetailPrototypesDirty();
    details.UpdateDetailPrototypesIfDirty();
    // A dirty refresh replaces the arrays and does not append to them: 4 vertices again, the mark
    // gone.
    EXPECT_EQ(4u, details.GetDetailPrototypes()[0].vertices.size());

    LogRecorder log;
    details.RemoveDetailPrototype(0);
    EXPECT_EQ(std::vector<std::string>{ "only implemented in editor" }, log.texts());
    // The call logs and leaves the list as it was, so a caller can't count on the prototype being
    // gone.
    EXPECT_EQ(1u, details.GetDetailPrototypes().size());
}
} // namespace
