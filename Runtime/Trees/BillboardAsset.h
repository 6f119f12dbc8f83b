#pragma once

// A flat stand-in for a distant object (class 226): images in a texture atlas,
// a small cutout mesh, the size and lower edge, and the material to draw it
// with. The geometry lives in a reference-counted SharedBillboardData; whoever
// reads it for a while (batch jobs, tree prototypes) holds a reference, and the
// asset copies the data before changing anything someone else holds.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

namespace Orvel
{
class Material;
}
class MessageIdentifier;

/// The geometry of a billboard, shared between the asset and its readers.
class SharedBillboardData : public ThreadSharedObject
{
public:
    explicit SharedBillboardData(MemLabelIdentifier label);
    /// Copies the sizes and deep-copies the arrays; the copy holds one reference.
    SharedBillboardData(MemLabelIdentifier label, const SharedBillboardData& source);

    float width = 0.0f;
    float height = 0.0f;
    float bottom = 0.0f;
    /// One atlas rectangle per image; an image stored rotated has z and w negated.
    dynamic_array<Vector4f> imageTexCoords;
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;

    /// Whether every index lies below the vertex count and there is something
    /// to draw; only such data is drawn (kept by the asset when it changes the
    /// geometry or reads it).
    bool IsDrawable() const { return m_Drawable; }
    void UpdateDrawable();

private:
    bool m_Drawable = false;
};

class BillboardAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(BillboardAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    BillboardAsset(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BillboardAsset() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// Tells every user that the asset goes, unlinks them all and releases the data.
    void MainThreadCleanup() override;
    /// Zero size and empty arrays; the material stays.
    void Reset() override;

    float GetWidth() const { return m_Data->width; }
    float GetHeight() const { return m_Data->height; }
    float GetBottom() const { return m_Data->bottom; }
    /// Each setter leaves an equal value alone; a change tells every user that the bounds moved.
    void SetWidth(float value);
    void SetHeight(float value);
    void SetBottom(float value);

    int GetImageCount() const { return (int)m_Data->imageTexCoords.size(); }
    int GetVertexCount() const { return (int)m_Data->vertices.size(); }
    int GetIndexCount() const { return (int)m_Data->indices.size(); }
    const dynamic_array<Vector4f>& GetImages() const { return m_Data->imageTexCoords; }
    const dynamic_array<Vector2f>& GetVertices() const { return m_Data->vertices; }
    const dynamic_array<uint16_t>& GetIndices() const { return m_Data->indices; }
    void SetImages(const dynamic_array<Vector4f>& images);
    void SetVertices(const dynamic_array<Vector2f>& vertices);
    void SetIndices(const dynamic_array<uint16_t>& indices);

    PPtr<Orvel::Material> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<Orvel::Material> material) { m_Material = material; }

    /// The box around the billboard: its floor at bottom, as deep as it is wide.
    AABB GetBounds() const;

    /// The current geometry (null only after clean-up); readers that keep it take a reference.
    const SharedBillboardData* GetSharedData() const { return m_Data; }

    /// Renderers link themselves in; the asset unlinks them at its clean-up.
    void AddObjectUser(ListNode<Object>& node) { m_ObjectUsers.push_back(node); }
    void NotifyObjectUsers(const MessageIdentifier& message);
    /// Users in the order they linked themselves in (for tests and the clean-up).
    List<ListNode<Object> >& GetObjectUsers() { return m_ObjectUsers; }

    /// Makes the data private when anyone else holds it.
    void UnshareData();

private:
    void SetSizeField(float SharedBillboardData::*field, float value);

    SharedBillboardData* m_Data;
    PPtr<Orvel::Material> m_Material;
    List<ListNode<Object> > m_ObjectUsers;
};
