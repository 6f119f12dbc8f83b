#pragma once

// Draws billboard assets, one at a time or in batches whose geometry worker
// jobs write straight into the device's dynamic vertex buffer, and sets the
// camera-dependent values that every billboard shader reads. The values are
// set here, where camera set-up and shadow rendering reach them; the drawing
// lives with the trees.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/ShaderNames/ShaderKeywordSet.h"

class BuiltinShaderParamValues;
class Camera;
class ChannelAssigns;
class MeshVertexFormat;
class ShaderPropertySheet;
class SharedBillboardData;
struct GeometryJobData;

class BillboardBatchManager
{
public:
    /// One billboard of a batch.
    struct BillboardInstance
    {
        const SharedBillboardData* data; ///< not counted while only in the batch
        Vector3f position;
        float widthScale;
        float heightScale;
        float rotation;
        float extra; ///< passed to the shader unchanged
    };

    struct BillboardBatch;
    struct BillboardBatchJobData;

    /// Bytes of one billboard vertex: position, 2D vertex, four per-instance values.
    static constexpr uint32_t kVertexStride = 36;

    static BillboardBatchManager& Get();
    static BillboardBatchManager* GetPtr();

    /// Draws one billboard with the current world matrix; nothing for a non-positive scale.
    void DrawSingleBillboard(const ChannelAssigns& channels, const SharedBillboardData& data, float widthScale,
                             float heightScale, float rotation, float extra) const;
    /// Opens a batch with room for capacity instances.
    void BeginBatch(size_t capacity);
    /// Appends one instance; a non-positive scale drops it.
    void AddBatchInstance(const SharedBillboardData& data, const Vector3f& position, float widthScale,
                          float heightScale, float rotation, float extra);
    /// Draws the open batch, one draw per asset, and closes it.
    void EndBatchAndSubmit(const ChannelAssigns& channels);

    /// The billboard keyword and the camera values for a view (world-to-view matrix) at position.
    static void SetBillboardShaderProps(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values,
                                        bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& position);
    /// Fills sheet with everything one billboard needs for camera.
    static void MakeTempProperties(ShaderPropertySheet& sheet, const Camera& camera, const SharedBillboardData& data);
    /// Writes the geometry of instances [first, last) of a group from the start of the two destinations;
    /// instance i's indices are offset by i times the vertex count.
    static void TransformBillboards(uint8_t* vertices, uint16_t* indices, const SharedBillboardData& data,
                                    const BillboardInstance* instances, size_t first, size_t last);
    /// T, N and A of the view: the billboard tangent, normal and angle in [0, 2π).
    static void CalculateBillboardProperties(const Matrix4x4f& view, Vector3f& tangent, Vector3f& normal,
                                             float& angle);

    /// The keyword "BILLBOARD_FACE_CAMERA_POS".
    static int GetFaceCameraPositionKeyword();
    /// The 36-byte vertex format, registered with the mesh vertex-format manager.
    static MeshVertexFormat* GetVertexFormat();
    /// The largest group: no 16-bit index of it may exceed 65535.
    static size_t MaxGroupInstances(size_t vertexCount);

    static void StaticInitialize();
    static void StaticCleanup();

    /// The values of a view one after another (shadow-map views); the
    /// destructor puts back what was there before, if Apply ran.
    class AutoBillboardShaderProps
    {
    public:
        AutoBillboardShaderProps(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values);
        ~AutoBillboardShaderProps();
        AutoBillboardShaderProps(const AutoBillboardShaderProps&) = delete;
        AutoBillboardShaderProps& operator=(const AutoBillboardShaderProps&) = delete;

        /// facePosition: billboards face position (a point light's cube faces).
        void Apply(bool facePosition, const Matrix4x4f& view, const Vector3f& position);

    private:
        ShaderKeywordSet& m_Keywords;
        BuiltinShaderParamValues& m_Values;
        bool m_SavedKeyword;
        Vector4f m_SavedNormal;
        Vector4f m_SavedTangent;
        Vector4f m_SavedCameraParams;
        bool m_Applied;
    };

private:
    static void BillboardBatchJob(void* jobData);
    static void ReleaseBatch(BillboardBatch* batch);

    BillboardBatch* m_Batch = nullptr;
};
