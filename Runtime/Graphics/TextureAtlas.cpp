/*
 * Packs rectangles, and textures with their pixels, into atlases by means of a tree whose nodes
 * split their free space in two. PackAtlases only computes positions and opens as many atlases as
 * it needs. PackTextureAtlas fits everything into one texture: it repeats the layout, growing the
 * atlas and then shrinking the sources, and only then creates the atlas and copies pixels or whole
 * compressed blocks. PackTextureAtlasSimple wraps it for lists with nulls and duplicates. Nodes
 * own their children, so leaf pointers die when the root is reset or destroyed.
 */
#include "Runtime/Graphics/TextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/Textures/Texture2D.h"

// Deletes the whole subtree, as each child does the same. A leaf has two null children, which
// delete accepts.
Node::~Node()
{
    delete child[0];
    delete child[1];
}

// Makes the node an empty leaf again, so that PackTextureAtlas can try another atlas size with the
// same root. Pointers to nodes below it are dangling afterwards.
void Node::Reset(const RectT<float>& newRect)
{
    delete child[0];
    delete child[1];
    // Cleared so that the destructor or the next Reset does not delete them a second time.
    child[0] = child[1] = nullptr;
    rect = newRect;
    taken = false;
}

// Finds room for w x h and returns the leaf whose rect gives the position, or null if nothing
// fits. An inner node tries its first child by recursion and its second by looping. A free leaf
// that is large enough is split at most once per axis, until the slack is small enough; a
// rectangle that is too large leaves the tree unchanged. The leaf may be larger than requested, so
// callers keep their own w and h.
Node* Node::Insert(float w, float h, float padding, bool alignTo4)
{
    Node* node = this;
    for (;;)
    {
        if (node->child[0] != nullptr)
        {
            if (Node* found = node->child[0]->Insert(w, h, padding, alignTo4))
                return found;
            node = node->child[1];
            continue;
        }
        if (node->taken)
            return nullptr;
        const RectT<float>& r = node->rect;
        // The 0.5 allows for float rounding, so a rectangle may exceed the space left after
        // padding by up to half a unit.
        if (w > r.width - padding + 0.5f || h > r.height - padding + 0.5f)
            return nullptr;
        const float slackX = r.width - w;
        const float slackY = r.height - h;
        // With alignment, a slack below 4 is accepted as well. Without padding, a split then has
        // at least 4 units left on its axis, and since the rounding below adds at most 3, the
        // second child cannot start past the far edge.
        if ((slackX <= 2.0f * padding && slackY <= 2.0f * padding) || (alignTo4 && slackX < 4.0f && slackY < 4.0f))
        {
            node->taken = true;
            return node;
        }

        Node* first = new Node();
        Node* second = new Node();
        if (first == nullptr || second == nullptr)
        {
            delete first;
            delete second;
            return nullptr;
        }
        node->child[0] = first;
        node->child[1] = second;
        // Splitting along the axis with more slack leaves the larger leftover as one strip over
        // the full length of the other axis. Equal slack splits along y.
        if (slackX > slackY)
        {
            int s = (int)(w + padding);
            // Rounds up to a multiple of 4: 10 becomes 12 and 12 stays. In a tree whose root
            // starts at 0, leaves then start on block borders, which copying whole compressed
            // blocks depends on.
            if (alignTo4)
                s = (s + 3) & ~3;
            first->rect = RectT<float>(r.x, r.y, w + padding, r.height);
            second->rect = RectT<float>(r.x + s, r.y, (r.x + r.width) - (r.x + s), r.height);
        }
        else
        {
            int s = (int)(h + padding);
            if (alignTo4)
                s = (s + 3) & ~3;
            first->rect = RectT<float>(r.x, r.y, r.width, h + padding);
            second->rect = RectT<float>(r.x, r.y + s, r.width, (r.y + r.height) - (r.y + s));
        }
        // On the split axis the first child has just the requested size plus padding, so the next
        // round either takes it or splits the other axis.
        node = first;
    }
}

// Places the sizes in input order, each into the first atlas with room, and opens a new atlas if
// none has any. On false atlasCount is 0, but sizes and the output arrays may already hold changes
// for earlier rectangles.
bool PackAtlases(dynamic_array<Vector2f, 4>& sizes, int atlasWidth, int atlasHeight, float padding,
                 dynamic_array<Vector2f, 4>& offsets, dynamic_array<int, 4>& atlasIndices, int& atlasCount,
                 bool* cancel)
{
    atlasCount = 0;
    if (padding < 0.0f || atlasWidth < 0 || atlasHeight < 0)
        return false;
    if (sizes.empty())
        return true;

    // Uninitialised entries are enough, because the loop writes each of them before a successful
    // return.
    offsets.resize_uninitialized(sizes.size());
    atlasIndices.resize_uninitialized(sizes.size());
    dynamic_array<Node*> atlases(kMemDynamicArray);
    auto destroy = [&atlases]() {
        for (Node* root : atlases)
            delete root;
        atlases.clear();
    };
    const RectT<float> bin(0.0f, 0.0f, (float)atlasWidth, (float)atlasHeight);

    for (size_t i = 0; i < sizes.size(); ++i)
    {
        // Read before each rectangle, so a flag set during the run takes effect at the next one.
        if (cancel != nullptr && *cancel)
        {
            destroy();
            return false;
        }
        Vector2f& size = sizes[i];
        Node* leaf = nullptr;
        int atlas = 0;
        for (; atlas < (int)atlases.size() && leaf == nullptr; ++atlas)
            leaf = atlases[(size_t)atlas]->Insert(size.x, size.y, padding, false);
        if (leaf != nullptr)
        {
            // The loop's ++atlas still ran after the successful insert, so step back to the atlas
            // that took the rectangle.
            --atlas;
        }
        else
        {
            Node* root = new Node();
            if (root == nullptr)
            {
                destroy();
                return false;
            }
            root->rect = bin;
            atlases.push_back(root);
            atlas = (int)atlases.size() - 1;
            leaf = root->Insert(size.x, size.y, padding, false);
            if (leaf == nullptr)
            {
                // Larger than an empty atlas: scale it down to the atlas, keeping its aspect.
                if ((float)atlasHeight * size.x > (float)atlasWidth * size.y)
                {
                    // Width is the tighter side here. For 128 x 32 in 64 x 64, 64 * 128 > 64 * 32,
                    // so the height becomes 32 * 64 / 128 = 16. The height comes first because it
                    // needs the old width.
                    size.y = size.y * ((float)atlasWidth / size.x);
                    size.x = (float)atlasWidth;
                }
                else
                {
                    size.x = size.x * ((float)atlasHeight / size.y);
                    size.y = (float)atlasHeight;
                }
                // Padding is dropped, because a side that fills the whole atlas leaves no room for
                // it.
                leaf = root->Insert(size.x, size.y, 0.0f, false);
            }
            if (leaf == nullptr)
            {
                destroy();
                return false;
            }
        }
        // Copied out now, as the leaf is deleted together with its root.
        offsets[i] = Vector2f(leaf->rect.x, leaf->rect.y);
        atlasIndices[i] = atlas;
    }
    atlasCount = (int)atlases.size();
    destroy();
    return true;
}

namespace
{
bool IsAtlasCompressedFormat(TextureFormat format)
{
    return (format >= 10 && format <= 12) || format == 28 || format == 29 || (format >= 30 && format <= 36) ||
           (format >= 41 && format <= 59);
}

// Rounds up: 90 gives 128, 64 stays 64, and 1 or less gives 1. The bound of 1 << 30 keeps the
// shift from overflowing an int.
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// The number of blocks of 4 pixels that cover a side, rounded up: 5 pixels need 2.
int Blocks(int side)
{
    return (side + 3) / 4;
}
}

// Returns false before touching the atlas if an argument is missing, a source is null, the total
// area is zero or too large, or shrinking does not make the sources fit. A source whose pixels
// cannot be read does not fail the call; its area stays cleared. rects receives fractions of the
// final atlas size.
bool PackTextureAtlas(Texture2D* atlas, int maxAtlasSize, int count, Texture2D** textures, RectT<float>* rects,
                      int padding, int mipmapFlag)
{
    if (atlas == nullptr || count <= 0 || textures == nullptr || rects == nullptr)
        return false;
    const int maxSize = std::max(maxAtlasSize, 8);
    // 1 stands for a DXT1 atlas, 2 for a DXT5 atlas and 0 for an uncompressed one filled pixel by
    // pixel. A DXT5 source turns 1 into 2, as DXT1 blocks can be converted to DXT5. Once the mode
    // is 0 it stays 0.
    int mode = 1;

    std::vector<int> widths((size_t)count), heights((size_t)count);
    bool allSixteenBit = true;
    bool anyMipMaps = false;
    bool allMipMaps = true;
    for (int i = 0; i < count; ++i)
    {
        Texture2D* texture = textures[i];
        if (texture == nullptr)
            return false;
        int w = texture->GetDataWidth();
        int h = texture->GetDataHeight();
        // Each side is halved on its own: 512 x 64 with a limit of 128 becomes 128 x 64. Blocks
        // cannot be resized without decoding them, so this forces mode 0.
        while (w > maxSize)
        {
            w /= 2;
            mode = 0;
        }
        while (h > maxSize)
        {
            h /= 2;
            mode = 0;
        }
        widths[(size_t)i] = w;
        heights[(size_t)i] = h;
        const TextureFormat format = texture->GetTextureFormat();
        if (format != kTexFormatARGB4444 && format != kTexFormatRGBA4444)
            allSixteenBit = false;
        if (format == kTexFormatDXT5)
            mode = mode == 1 ? 2 : mode;
        else if (format != kTexFormatDXT1)
            mode = 0;
        const bool hasMipMaps = texture->HasMipMap();
        anyMipMaps = anyMipMaps || hasMipMaps;
        allMipMaps = allMipMaps && hasMipMaps;
    }
    // Block copies fill only the levels a source has, and UploadTextureAtlas does not rebuild the
    // levels of a compressed atlas, so a mix goes through the pixel path.
    if (anyMipMaps && !allMipMaps)
        mode = 0;

    std::vector<int> order((size_t)count);
    for (int i = 0; i < count; ++i)
        order[(size_t)i] = i;
    // Larger areas go first, as small rectangles can still use the gaps that large ones leave.
    // Equal areas keep their input order, and 64-bit products keep large sides from overflowing.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return (long long)widths[(size_t)a] * heights[(size_t)a] > (long long)widths[(size_t)b] * heights[(size_t)b];
    });

    long long total = 0;
    for (int i = 0; i < count; ++i)
        total += (long long)widths[(size_t)i] * heights[(size_t)i];
    // Nothing to place: the starting size would divide by zero.
    if (total <= 0 || total > 0x7FFFFFFF)
        return false;
    // Two 64 x 64 sources have a total of 8192 and a root of 90, so the width is 128 and the
    // height 8192 / 128 = 64. The limit is applied last, so a limit of 100 can give a side that is
    // no power of two.
    int width = std::min(NextPowerOfTwo((int)std::sqrt((double)total)), maxSize);
    int height = std::min(NextPowerOfTwo((int)(total / width)), maxSize);

    Node root;
    std::vector<Node*> leaves((size_t)count, nullptr);
    int shrinks = 0;
    // Each round lays out all sources from the start. If one does not fit, the shorter side
    // doubles, or the height on a tie. Once both sides are at the limit, the sources shrink
    // instead.
    for (;;)
    {
        root.Reset(RectT<float>(0.0f, 0.0f, (float)width, (float)height));
        bool allFit = true;
        for (int index : order)
        {
            leaves[(size_t)index] = root.Insert((float)widths[(size_t)index], (float)heights[(size_t)index],
                                                (float)padding, mode != 0);
            if (leaves[(size_t)index] == nullptr)
            {
                allFit = false;
                break;
            }
        }
        if (allFit)
            break;
        if (width == maxSize && height == maxSize)
        {
            for (int i = 0; i < count; ++i)
            {
                // A source of 64 x 64 goes to 48 and then 36, while one with a side of 4 or less
                // keeps its size. If nothing can shrink any more, the counter below ends the loop.
                if (widths[(size_t)i] > 4 && heights[(size_t)i] > 4)
                {
                    widths[(size_t)i] = widths[(size_t)i] * 3 / 4;
                    heights[(size_t)i] = heights[(size_t)i] * 3 / 4;
                }
            }
            // Also turns off alignment for the next layout, since Insert receives mode != 0.
            mode = 0;
            if (++shrinks >= 100)
                return false;
        }
        else if (width == maxSize)
            height = std::min(height * 2, maxSize);
        else if (height == maxSize)
            width = std::min(width * 2, maxSize);
        else if (width < height)
            width = std::min(width * 2, maxSize);
        else
            height = std::min(height * 2, maxSize);
    }

    for (int i = 0; i < count; ++i)
    {
        const RectT<float>& leaf = leaves[(size_t)i]->rect;
        const float x = leaf.x, y = leaf.y;
        const float w = (float)widths[(size_t)i], h = (float)heights[(size_t)i];
        // Uses the source's own size and not the leaf's, which may include padding or alignment
        // slack.
        rects[i] = RectT<float>(x / width, y / height, (w + x) / width - x / width, (h + y) / height - y / height);
    }

    TextureFormat atlasFormat = kTexFormatARGB32;
    if (mode == 1)
        atlasFormat = kTexFormatDXT1;
    else if (mode == 2)
        atlasFormat = kTexFormatDXT5;
    else if (allSixteenBit)
    {
        // Reached only in mode 0, as a 16-bit source has already ruled out compression. If neither
        // format is supported, ARGB32 stays.
        const GraphicsCaps& caps = GetGraphicsCaps();
        if (caps.supportsTextureFormat[kTexFormatARGB4444])
            atlasFormat = kTexFormatARGB4444;
        else if (caps.supportsTextureFormat[kTexFormatRGBA4444])
            atlasFormat = kTexFormatRGBA4444;
    }

    // One source with mipmaps is enough to give the atlas a mip chain.
    const int flags = (anyMipMaps ? 1 : 0) | mipmapFlag;
    if (!atlas->InitTexture(width, height, atlasFormat, flags, 1, -1, 0))
    {
        ErrorString("Unable to init atlas texture");
        return false;
    }
    // Must come before the clearing, which would otherwise overwrite pixels shared with another
    // texture.
    atlas->UnshareTextureData();
    // Padding, gaps and the areas of unreadable sources keep these zeros.
    if (atlas->GetRawImageData() != nullptr)
        memset(atlas->GetRawImageData(), 0, atlas->GetRawImageDataSize());

    const int atlasMips = atlas->CountDataMipmaps();
    if (mode == 0)
    {
        Image temporary;
        for (int index : order)
        {
            Texture2D* source = textures[index];
            const RectT<float>& leaf = leaves[(size_t)index]->rect;
            int x = (int)leaf.x, y = (int)leaf.y;
            int w = widths[(size_t)index], h = heights[(size_t)index];
            // A leaf may exceed the source by up to twice the padding. A source 64 wide with
            // padding 2 in a leaf of 67 gives 65, which the limit to w then cuts to 64.
            int cw = (int)leaf.width - padding;
            if (cw <= 0)
                cw = 1;
            cw = std::min(cw, w);
            int ch = (int)leaf.height - padding;
            if (ch <= 0)
                ch = 1;
            ch = std::min(ch, h);
            // A source with fewer levels fills only those it has; for the rest of the chain
            // UploadTextureAtlas calls RebuildMipMap.
            const int levels = std::min(source->CountDataMipmaps(), atlasMips);
            for (int level = 0; level < levels; ++level)
            {
                ImageReference atlasLevel;
                if (!atlas->GetWriteImageReference(&atlasLevel, 0, level))
                    break;
                ImageReference clip = atlasLevel.ClipImage(x, y, cw, ch);
                ImageReference sourceLevel;
                if (source->GetWriteImageReference(&sourceLevel, 0, level))
                {
                    const bool sameSize =
                        clip.GetWidth() == sourceLevel.GetWidth() && clip.GetHeight() == sourceLevel.GetHeight();
                    clip.BlitImage(sourceLevel, sameSize ? ImageReference::kBlitCopy : ImageReference::kBlitBilinearScale);
                }
                else
                {
                    // Reached when the pixels cannot be addressed directly, as with DXT sources:
                    // they are first decoded into an image of this level's size. If that fails
                    // too, the area stays clear and packing goes on.
                    temporary.SetImage(w, h, kTexFormatRGBA32, false);
                    if (source->ExtractImageImpl(&temporary, ImageReference::kBlitBilinearScale, false, 0))
                    {
                        const bool sameSize = clip.GetWidth() == temporary.GetWidth() && clip.GetHeight() == temporary.GetHeight();
                        clip.BlitImage(temporary, sameSize ? ImageReference::kBlitCopy : ImageReference::kBlitBilinearScale);
                    }
                }
                // Moves to the same place in the next level. Position and clip size may reach 0,
                // while w and h stay at 1 or more because they size the temporary image.
                x /= 2;
                y /= 2;
                cw /= 2;
                ch /= 2;
                w = std::max(w / 2, 1);
                h = std::max(h / 2, 1);
            }
        }
        return true;
    }

    // In this path no source was halved or shrunk, so blocks are copied at their stored size. A
    // DXT1 block takes 8 bytes and a DXT5 block 16.
    const size_t blockBytes = atlasFormat == kTexFormatDXT1 ? 8 : 16;
    for (int index : order)
    {
        Texture2D* source = textures[index];
        if (!source->HasPixelData())
        {
            ErrorString(Format("Could not read texture data for texture '%s'. Make sure that Read/Write access is "
                               "enabled in the texture importer advanced settings\n",
                               source->GetName()));
            continue;
        }
        const TextureFormat sourceFormat = source->GetTextureFormat();
        const uint8_t* sourceData = source->GetRawImageData();
        const uint8_t* sourceEnd = sourceData + source->GetRawImageDataSize();
        uint8_t* atlasData = atlas->GetRawImageData();
        const uint8_t* atlasEnd = atlasData + atlas->GetRawImageDataSize();
        const RectT<float>& leaf = leaves[(size_t)index]->rect;
        int x = (int)leaf.x, y = (int)leaf.y;
        int leafWidth = (int)leaf.width, leafHeight = (int)leaf.height;
        int sourceWidth = source->GetDataWidth(), sourceHeight = source->GetDataHeight();
        int levelWidth = width, levelHeight = height;
        const int levels = std::min(source->CountDataMipmaps(), atlasMips);
        for (int level = 0; level < levels; ++level)
        {
            // Copy only when the source's blocks lie inside the atlas level and both buffers.
            const bool inside = x / 4 + Blocks(sourceWidth) <= Blocks(levelWidth) &&
                                y / 4 + Blocks(sourceHeight) <= Blocks(levelHeight) &&
                                sourceData + CalculateImageSize(sourceWidth, sourceHeight, sourceFormat) <= sourceEnd &&
                                atlasData + CalculateImageSize(levelWidth, levelHeight, atlasFormat) <= atlasEnd;
            // Block row times blocks per row, plus the block column. For x = 64 and y = 0 in a
            // DXT5 level 128 wide, that is 16 blocks or 256 bytes.
            uint8_t* destination = atlasData + ((size_t)(y / 4) * Blocks(levelWidth) + (size_t)(x / 4)) * blockBytes;
            if (inside && sourceFormat == atlasFormat)
                BlitCopyCompressedImage(atlasFormat, sourceData, sourceWidth, sourceHeight, destination, levelWidth,
                                        levelHeight, false);
            else if (inside && atlasFormat == kTexFormatDXT5 && sourceFormat == kTexFormatDXT1)
                BlitCopyCompressedDXT1ToDXT5(sourceData, sourceWidth, sourceHeight, destination, levelWidth,
                                             levelHeight);

            // Stops where the next level would start inside a block or the leaf would become
            // smaller than one block. From x = 64 the starts are 32, 16, 8 and 4; after that comes
            // 2, which is no multiple of 4.
            if ((x / 2) % 4 != 0 || (y / 2) % 4 != 0 || leafWidth < 8 || leafHeight < 8 || level + 1 >= levels)
                break;
            // Both pointers advance by the size of the level just handled, so this has to happen
            // before the sizes are halved.
            sourceData += CalculateImageSize(sourceWidth, sourceHeight, sourceFormat);
            atlasData += CalculateImageSize(levelWidth, levelHeight, atlasFormat);
            x /= 2;
            y /= 2;
            leafWidth /= 2;
            leafHeight /= 2;
            // A level below 4 pixels still occupies a whole block, so 4 is the smallest side used
            // for the size calculation.
            sourceWidth = std::max(sourceWidth / 2, 4);
            sourceHeight = std::max(sourceHeight / 2, 4);
            levelWidth = std::max(levelWidth / 2, 4);
            levelHeight = std::max(levelHeight / 2, 4);
        }
    }
    return true;
}

// Packs each distinct texture once and gives repeated entries the same rectangle. Null entries get
// an empty one. A list of nulls only, or an empty list, succeeds without packing.
bool PackTextureAtlasSimple(Texture2D* atlas, int maxAtlasSize, int count, Texture2D** textures, RectT<float>* rects,
                            int padding, bool upload, bool makeNoLongerReadable)
{
    if (count < 0 || (count > 0 && (textures == nullptr || rects == nullptr)))
        return false;
    const int maxSize = std::min(GetGraphicsCaps().maxTextureSize, maxAtlasSize);

    std::vector<Texture2D*> distinct;
    std::vector<int> sourceOf((size_t)count, -1);
    for (int i = 0; i < count; ++i)
    {
        Texture2D* texture = textures[i];
        if (texture == nullptr)
        {
            // Written before packing, so null entries are zeroed even if packing fails.
            rects[i] = RectT<float>(0.0f, 0.0f, 0.0f, 0.0f);
            continue;
        }
        const auto found = std::find(distinct.begin(), distinct.end(), texture);
        // For a new texture found is the end, and its distance from the start is the index
        // push_back will give it. Taken first, because push_back may invalidate the iterator.
        sourceOf[(size_t)i] = (int)(found - distinct.begin());
        if (found == distinct.end())
            distinct.push_back(texture);
    }

    if (!distinct.empty())
    {
        // Packing into a local array keeps the caller's other entries unchanged on failure.
        std::vector<RectT<float> > packed(distinct.size());
        if (!PackTextureAtlas(atlas, maxSize, (int)distinct.size(), distinct.data(), packed.data(), padding, 0))
            return false;
        for (int i = 0; i < count; ++i)
            if (sourceOf[(size_t)i] >= 0)
                rects[i] = packed[(size_t)sourceOf[(size_t)i]];
    }
    // atlas can still be null here if no entry had a texture, because PackTextureAtlas, which
    // refuses a null atlas, was not called.
    if (upload && atlas != nullptr)
        UploadTextureAtlas(atlas, makeNoLongerReadable);
    return true;
}

void UploadTextureAtlas(Texture2D* atlas, bool makeNoLongerReadable)
{
    if (atlas == nullptr)
        return;
    // Rebuilding applies to pixel formats only; a compressed atlas keeps the levels that were
    // copied block by block.
    if (!IsAtlasCompressedFormat(atlas->GetTextureFormat()))
        atlas->RebuildMipMap();
    if (makeNoLongerReadable)
    {
        // Both flags are set before AwakeFromLoad, so that it already sees the new state.
        atlas->m_IsReadable = false;
        atlas->m_IsUnreloadable = false;
    }
    atlas->AwakeFromLoad(kDefaultAwakeFromLoad);
}
