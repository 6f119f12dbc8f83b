#pragma once

#include <memory>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Terrain/TreeDatabase.h"

class Mesh;

/// One node of the horizontal partition of a terrain's mesh trees. A leaf
/// lists instance indices and may hold its cached billboard batch mesh; an
/// inner node holds the splitting plane and two children.
struct TreeBinaryTree
{
    explicit TreeBinaryTree(TreeDatabase* owner);
    ~TreeBinaryTree();
    TreeBinaryTree(const TreeBinaryTree&) = delete;
    TreeBinaryTree& operator=(const TreeBinaryTree&) = delete;

    bool IsLeaf() const { return left == nullptr && right == nullptr; }

    TreeDatabase* database;
    dynamic_array<unsigned long> instances;
    MinMaxAABB bounds;
    Mesh* mesh;
    int meshSortDirection;
    int sortDirection;
    /// 0 no mesh, 1 used by the current render, -1 kept from the previous one.
    int meshState;
    Plane plane;
    /// Trees strictly on the positive side of the plane.
    std::unique_ptr<TreeBinaryTree> left;
    /// The others, on the plane or behind it.
    std::unique_ptr<TreeBinaryTree> right;
};

/// Builds the partition and inserts single new trees into it.
struct TreeBinaryTreeBuilder
{
    /// Null when the database holds no mesh tree.
    static std::unique_ptr<TreeBinaryTree> Build(TreeDatabase& database, const Vector3f& terrainPosition,
                                                 const Vector3f& terrainSize, int maxTreesPerLeaf);
    static void Split(TreeBinaryTree& node, const Vector3f& terrainPosition, const Vector3f& terrainSize,
                      int maxTreesPerLeaf);
    /// Puts the database's last instance into the partition; false: the leaf
    /// it belongs to is full and the caller rebuilds.
    static bool AddLastTree(TreeBinaryTree& root, const Vector3f& terrainPosition, const Vector3f& terrainSize,
                            int maxTreesPerLeaf);
    static MinMaxAABB CalculateBounds(const std::vector<TreeInstance>& instances,
                                      const dynamic_array<unsigned long>& indices,
                                      const std::vector<TreeDatabase::Prototype>& prototypes,
                                      const Vector3f& terrainPosition, const Vector3f& terrainSize);
    static MinMaxAABB CalculatePosBounds(const std::vector<TreeInstance>& instances,
                                         const dynamic_array<unsigned long>& indices,
                                         const Vector3f& terrainPosition, const Vector3f& terrainSize);
    static void EncapsulateBounds(MinMaxAABB& box, const TreeInstance& tree,
                                  const std::vector<TreeDatabase::Prototype>& prototypes,
                                  const Vector3f& terrainPosition, const Vector3f& terrainSize);
};
