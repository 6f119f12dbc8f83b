#pragma once

// The polygon tessellator the sprite mesh generator triangulates with. Only the
// calls and constants the engine uses are declared. On this system the work is
// done by the GLU tessellator (see tesselator.cpp); no GL context is needed.

typedef float TESSreal;
typedef int TESSindex;
typedef struct TESStesselator TESStesselator;
typedef struct TESSalloc TESSalloc;

enum TessWindingRule
{
    TESS_WINDING_ODD = 0,
    TESS_WINDING_NONZERO = 1
};

/// The index that pads a polygon of fewer than polySize vertices in the elements.
#define TESS_UNDEF (~(TESSindex)0)

enum TessElementType
{
    TESS_POLYGONS = 0
};

/// A new tessellator; alloc must be null (the default allocator).
TESStesselator* tessNewTess(TESSalloc* alloc);
void tessDeleteTess(TESStesselator* tess);
/// Adds one closed contour of count points. Each point is a record of stride
/// bytes starting with size (2 or 3) floats; x and y are read, z is 0.
void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);
/// Tessellates the contours added so far with the odd or non-zero winding
/// rule into polygons of at most polySize (3 to 8) vertices of vertexSize (2)
/// coordinates. With polySize 3 the polygons are the triangles; above it
/// neighbouring triangles are merged greedily while the result stays convex
/// and within polySize vertices, and the merged polygons run counter-clockwise.
/// normal may be null (the normal is computed). Returns 1 on success, 0 on
/// failure (then there are no elements).
int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal* normal);
/// The vertices of the result: vertexSize floats each.
const TESSreal* tessGetVertices(TESStesselator* tess);
/// The polygons of the result: polySize vertex indices each, a polygon of
/// fewer vertices padded with TESS_UNDEF.
const TESSindex* tessGetElements(TESStesselator* tess);
int tessGetElementCount(TESStesselator* tess);
