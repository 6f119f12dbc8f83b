// Sparse textures: creation checks, tile checks and the tile uploads the
// device receives.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

namespace
{
using namespace texturetests;

// One recorded tile upload. The bytes are copied, so a test can compare them after the caller's
// buffer has changed or gone.
struct TileUpload
{
    int tileX, tileY, mip;
    bool hasData;
    int dataSize, pitch;
    std::vector<uint8_t> bytes;
};

// Answers every creation with the same tile size and records each tile upload, so the tests see
// what passed the texture's own checks.
class SparseDevice : public TextureRecordingDevice
{
public:
    // The sides differ, so a mix-up of tile width and height shows in the results. One tile has 32
    // * 16 = 512 texels, which is 2048 bytes in RGBA32.
    std::pair<int, int> tile = std::pair<int, int>(32, 16);
    std::vector<TileUpload> tiles;
    std::pair<int, int> CreateSparseTexture(TextureID, int, int, TextureFormat, int, TextureColorSpace) override
    {
        return tile;
    }
    void UploadSparseTextureTile(TextureID, int tileX, int tileY, int mip, const uint8_t* data, int dataSize,
                                 int pitch) override
    {
        // Null data is recorded as a missing pointer with no bytes, which keeps an unload apart
        // from an upload.
        tiles.push_back({tileX, tileY, mip, data != nullptr, dataSize, pitch,
                         data != nullptr ? std::vector<uint8_t>(data, data + dataSize) : std::vector<uint8_t>()});
    }
};

class SparseTextureTest : public TextureObjectTest
{
protected:
    void SetUp() override
    {
        TextureObjectTest::SetUp();
        SetRealGfxDevice(&sparse);
        SetGfxDevice(&sparse);
        // Sparse support and all formats start switched on, so a refusal comes from the one thing
        // a test changes.
        gGraphicsCaps.sparseTextureSupport = 1;
        for (bool& format : gGraphicsCaps.supportsTextureFormat)
            format = true;
    }
    SparseTexture& NewSparse()
    {
        // 171 is the class ID SparseTexture is registered under; the cast relies on it.
        return *Track(static_cast<SparseTexture*>(Object::Produce(171, 0, kMemBaseObject, kCreateObjectDefault)));
    }
    SparseDevice sparse;
};
}

TEST_F(SparseTextureTest, CreationChecksInOrder)
{
    LogRecorder log;
    SparseTexture& texture = NewSparse();
    // The size is valid here, so the message can only be about the format value.
    EXPECT_FALSE(texture.InitTexture(64, 64, (TextureFormat)999, 1, false));
    EXPECT_FALSE(texture.InitTexture(0, 64, kTexFormatRGBA32, 1, false));
    EXPECT_FALSE(texture.InitTexture(64, 16385, kTexFormatRGBA32, 1, false));
    EXPECT_FALSE(texture.InitTexture(INT_MIN, 64, kTexFormatRGBA32, 1, false)) << "no overflow on the way";
    gGraphicsCaps.supportsTextureFormat[kTexFormatRGBA32] = false;
    EXPECT_FALSE(texture.InitTexture(64, 64, kTexFormatRGBA32, 1, false));
    // Switched back on before sparse support goes off, so the next refusal has a single cause.
    gGraphicsCaps.supportsTextureFormat[kTexFormatRGBA32] = true;
    gGraphicsCaps.sparseTextureSupport = 0;
    EXPECT_FALSE(texture.InitTexture(64, 64, kTexFormatRGBA32, 1, false));
    // The whole list is compared: a missing, extra or reordered message fails the test.
    EXPECT_EQ((std::vector<std::string>{"Invalid texture format for SparseTexture",
                                        "SparseTexture has out of range width / height",
                                        "SparseTexture has out of range width / height",
                                        "SparseTexture has out of range width / height",
                                        "SparseTexture format is not supported on this platform",
                                        "Sparse textures are not supported"}),
              log.texts());
    EXPECT_FALSE(texture.IsCreated());

    gGraphicsCaps.sparseTextureSupport = 1;
    // A mip count of -1 asks for the full chain. The width goes 100, 50, 25, 12, 6, 3, 1, which
    // makes seven levels.
    EXPECT_TRUE(texture.InitTexture(100, 40, kTexFormatRGBA32, -1, true));
    EXPECT_TRUE(texture.IsCreated());
    EXPECT_EQ(32, texture.GetTileWidth());
    EXPECT_EQ(16, texture.GetTileHeight());
    EXPECT_EQ(7, texture.CountMipmaps()) << "the full chain of 100 x 40";
    EXPECT_EQ(kTexColorSpaceLinear, texture.GetStoredColorSpace());
    EXPECT_EQ(&texture, Texture::FindTextureByID(texture.GetTextureID()));
    // The same object is initialized a second time, and the new mip count replaces the old one.
    EXPECT_TRUE(texture.InitTexture(100, 40, kTexFormatRGBA32, 0, false));
    EXPECT_EQ(1, texture.CountMipmaps()) << "0 gives one level";
}

TEST_F(SparseTextureTest, TileChecksAndUploads)
{
    LogRecorder log;
    SparseTexture& texture = NewSparse();
    // Exactly one RGBA32 tile, so size() - 1 further down is a single byte short.
    std::vector<uint8_t> bytes(32 * 16 * 4, 5);
    texture.UploadTile(0, 0, 0, bytes.data(), bytes.size());
    ASSERT_TRUE(texture.InitTexture(100, 40, kTexFormatRGBA32, 2, false));
    // With two levels the valid mips are 0 and 1, so 2 is the first one refused.
    texture.UploadTile(0, 0, 2, bytes.data(), bytes.size());
    // Partial tiles count: 100 / 32 rounds up to 4 columns (0 to 3) and 40 / 16 to 3 rows (0 to
    // 2). X 4 and Y 3 are each one past the end.
    texture.UploadTile(4, 0, 0, bytes.data(), bytes.size());
    texture.UploadTile(0, 3, 0, bytes.data(), bytes.size());
    texture.UploadTile(0, 0, 0, bytes.data(), bytes.size() - 1);
    EXPECT_EQ((std::vector<std::string>{"Uploading sparse texture tile before the texture is initialized!",
                                        "Invalid mip level for sparse texture tile upload",
                                        "Invalid tile X index for sparse texture tile upload",
                                        "Invalid tile Y index for sparse texture tile upload",
                                        "Not enough data passed for sparse texture tile upload"}),
              log.texts());
    EXPECT_TRUE(sparse.tiles.empty());

    // The last tile of level 0 reaches beyond the 100 x 40 texture but still takes a full tile of
    // data.
    texture.UploadTile(3, 2, 0, bytes.data(), bytes.size());
    // Level 1 is 50 x 20, which gives 2 x 2 tiles, so (1, 1) is its last. A size of 0 is accepted
    // because the data is null.
    texture.UploadTile(1, 1, 1, nullptr, 0);
    ASSERT_EQ(2u, sparse.tiles.size());
    // One row of a tile: 32 texels of 4 bytes.
    EXPECT_EQ(128, sparse.tiles[0].pitch);
    EXPECT_TRUE(sparse.tiles[0].hasData);
    EXPECT_FALSE(sparse.tiles[1].hasData) << "null data unloads the tile";

    // Colours: a short array is refused; RGB24 is converted.
    ColorRGBA32 colors[32 * 16];
    // Four different channel values, so swapped channels would show in the uploaded bytes.
    for (ColorRGBA32& c : colors)
        c = ColorRGBA32(1, 2, 3, 4);
    log.clear();
    // The length counts colours, not bytes: 511 of the 512 needed.
    texture.UploadTileColor32(0, 0, 0, colors, 32 * 16 - 1);
    EXPECT_EQ(std::vector<std::string>{"Not enough data passed for sparse texture tile upload"}, log.texts());
    texture.UploadTileColor32(0, 0, 0, colors, 32 * 16);
    ASSERT_EQ(3u, sparse.tiles.size());
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}),
              std::vector<uint8_t>(sparse.tiles[2].bytes.begin(), sparse.tiles[2].bytes.begin() + 4));

    ASSERT_TRUE(texture.InitTexture(64, 64, kTexFormatRGB24, 1, false));
    texture.UploadTileColor32(1, 1, 0, colors, 32 * 16);
    ASSERT_EQ(4u, sparse.tiles.size());
    EXPECT_EQ(32 * 16 * 3, sparse.tiles[3].dataSize);
    // The second texel starts at byte 3: alpha is dropped and nothing pads the texels.
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 1, 2, 3}),
              std::vector<uint8_t>(sparse.tiles[3].bytes.begin(), sparse.tiles[3].bytes.begin() + 6));
}
