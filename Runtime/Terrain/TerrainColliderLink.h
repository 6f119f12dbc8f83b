#pragma once

/// What the heightmap asks of a collider whose shape uses its physics height
/// field: to build that shape again, without a rigid body. The terrain
/// collider implements it; the heightmap knows nothing else of physics.
class HeightmapShapeUser
{
public:
    virtual void RecreateShapeWithoutBody() = 0;

protected:
    ~HeightmapShapeUser() {}
};

/// A node of the heightmap's circular list of shape users: (previous, next,
/// user). The root node's user is null; an unlinked node points to itself.
struct HeightmapShapeLink
{
    HeightmapShapeLink* previous;
    HeightmapShapeLink* next;
    HeightmapShapeUser* user;

    explicit HeightmapShapeLink(HeightmapShapeUser* owner = nullptr) : previous(this), next(this), user(owner) {}
    bool IsLinked() const { return next != this; }
    /// Links this node in front of root (at the end of root's list).
    void InsertBefore(HeightmapShapeLink& root)
    {
        Unlink();
        previous = root.previous;
        next = &root;
        root.previous->next = this;
        root.previous = this;
    }
    void Unlink()
    {
        previous->next = next;
        next->previous = previous;
        previous = next = this;
    }
};
