#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Texture2D;

/// A node of a packing tree: a leaf holds one rectangle (taken) or free
/// space; an inner node has two children splitting its rectangle.
struct Node
{
    Node* child[2];
    RectT<float> rect;
    bool taken;

    Node() : rect(), taken(false) { child[0] = child[1] = nullptr; }
    ~Node();

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    /// The leaf that now holds a width x height rectangle (plus padding), or
    /// null when it fits nowhere in this subtree. alignTo4 starts the space
    /// left beside it at a multiple of 4.
    Node* Insert(float width, float height, float padding, bool alignTo4);
    /// Drops the children and frees the rectangle.
    void Reset(const RectT<float>& newRect);
};

/// Packs sizes, in input order, into as many atlases of atlasWidth x
/// atlasHeight as needed; a size larger than an atlas is scaled down to it
/// (keeping its aspect) and written back. Writes each size's offset and atlas.
/// False for negative padding or atlas sides, and when cancel gets set.
bool PackAtlases(dynamic_array<Vector2f, 4>& sizes, int atlasWidth, int atlasHeight, float padding,
                 dynamic_array<Vector2f, 4>& offsets, dynamic_array<int, 4>& atlasIndices, int& atlasCount,
                 bool* cancel);

/// Sizes, creates and fills atlas from count distinct non-null textures;
/// rects receives each one's rectangle in [0, 1] atlas coordinates. False when
/// there is nothing to pack, when no size fits, or when the atlas cannot be made.
bool PackTextureAtlas(Texture2D* atlas, int maxAtlasSize, int count, Texture2D** textures, RectT<float>* rects,
                      int padding, int mipmapFlag);

/// As PackTextureAtlas, accepting null entries (rectangle (0, 0, 0, 0)) and
/// repeated textures (packed once), then optionally finishing the atlas.
bool PackTextureAtlasSimple(Texture2D* atlas, int maxAtlasSize, int count, Texture2D** textures, RectT<float>* rects,
                            int padding, bool upload, bool makeNoLongerReadable);

/// Rebuilds the atlas's mipmaps (uncompressed formats), optionally makes it
/// unreadable, and applies it.
void UploadTextureAtlas(Texture2D* atlas, bool makeNoLongerReadable);
