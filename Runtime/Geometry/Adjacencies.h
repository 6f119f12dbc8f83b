#pragma once

#include <cstdint>

namespace Orvel
{
/// A face of the adjacency database. Edge 0 joins references 0 and 1, edge 1
/// joins 0 and 2, edge 2 joins 1 and 2. A link holds the neighbour across the
/// edge in its low 30 bits and the shared edge's number within the neighbour
/// in its top 2 bits; 0xFFFFFFFF is a boundary edge.
struct AdjTriangle
{
    uint32_t VRef[3];
    uint32_t ATri[3];

    /// The edge joining a and b in either order, 0xFF when there is none.
    uint8_t FindEdge(uint32_t a, uint32_t b) const;
    /// The edge running from a to b (b to a when flip is set) in the face's winding, 0xFF when none.
    uint8_t FindEdgeDirectional(uint32_t a, uint32_t b, bool flip) const;
    /// The reference that is neither a nor b when (a, b) is an edge, else 0xFFFFFFFF.
    uint32_t OppositeVertex(uint32_t a, uint32_t b) const;
};

/// The edge adjacency of an indexed triangle list.
class Adjacencies
{
public:
    Adjacencies();
    /// Builds the database at once (see Init).
    Adjacencies(const uint16_t* wordIndices, const uint32_t* dwordIndices, int faceCount);
    ~Adjacencies();

    Adjacencies(const Adjacencies&) = delete;
    Adjacencies& operator=(const Adjacencies&) = delete;

    /// Builds the database from three indices per face (16-bit ones when given,
    /// else 32-bit ones); false for an edge shared by three or more faces.
    bool Init(const uint16_t* wordIndices, const uint32_t* dwordIndices, int faceCount);
    bool AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    bool AddEdge(uint32_t ref0, uint32_t ref1, uint32_t face);
    bool CreateDatabase();
    bool UpdateLink(uint32_t firstFace, uint32_t secondFace, uint32_t ref0, uint32_t ref1);

    uint32_t mNbEdges;
    uint32_t mCurrentNbFaces;
    uint32_t* mEdges; ///< three values per edge: smaller reference, larger reference, face
    uint32_t mNbFaces;
    AdjTriangle* mFaces;
};
}
