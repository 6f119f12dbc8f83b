/*
 * Derives a billboard's tangent, normal and angle from a view matrix and stores them, with the
 * camera position, as built-in shader vectors beside a keyword that picks the facing mode.
 * SetBillboardShaderProps does this for one view; AutoBillboardShaderProps wraps it for a run of
 * views and puts the earlier state back when its scope ends. The keyword index and the vector
 * slots are looked up on first use and then shared by both paths.
 */
#include "Runtime/TreeShading/BillboardBatchManager.h"

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"

namespace
{
constexpr float kBillboardTwoPi = 6.2831855f;

int s_KeywordBillboardsFaceCameraPosition = -1;

struct BillboardBuiltinSlots
{
    int normal = -1;
    int tangent = -1;
    int cameraParams = -1;
};

const BillboardBuiltinSlots& GetBillboardBuiltinSlots()
{
    // The names are resolved on the first call only; a slot whose lookup writes nothing keeps -1.
    static const BillboardBuiltinSlots slots = [] {
        BillboardBuiltinSlots s;
        IsVectorBuiltinParam("orvel_BillboardNormal", &s.normal);
        IsVectorBuiltinParam("orvel_BillboardTangent", &s.tangent);
        IsVectorBuiltinParam("orvel_BillboardCameraParams", &s.cameraParams);
        return s;
    }();
    return slots;
}

Vector3f BillboardViewRow(const Matrix4x4f& view, int row)
{
    return Vector3f(view.Get(row, 0), view.Get(row, 1), view.Get(row, 2));
}
}

int BillboardBatchManager::GetFaceCameraPositionKeyword()
{
    // A negative index means the keyword has not been created yet.
    if (s_KeywordBillboardsFaceCameraPosition < 0)
        s_KeywordBillboardsFaceCameraPosition = keywords::Create("BILLBOARD_FACE_CAMERA_POS");
    return s_KeywordBillboardsFaceCameraPosition;
}

void BillboardBatchManager::CalculateBillboardProperties(const Matrix4x4f& view, Vector3f& tangent, Vector3f& normal,
                                                         float& angle)
{
    const Vector3f forward = BillboardViewRow(view, 2);
    const Vector3f up(0.0f, 1.0f, 0.0f);
    tangent = Cross(forward, up);
    // This is the squared length, so 1e-6 corresponds to a tangent 0.001 long. Dividing by
    // anything smaller would mostly amplify rounding noise, so the view's own x row takes over.
    const float length = SqrMagnitude(tangent);
    if (length <= 1e-6f)
        tangent = BillboardViewRow(view, 0); // looking straight up or down
    else
        tangent = tangent / std::sqrt(length);
    // Crossing with world up keeps the normal horizontal however far the camera is pitched. A view
    // whose third row is (0, 0, 1) gives tangent (-1, 0, 0) and normal (0, 0, 1).
    normal = Normalize(Cross(up, tangent));
    // atan2 returns -π to π, so negative results are moved up by a full turn: tangent (-1, 0, 0)
    // gives π/2, while (1, 0, 0) gives -π/2 and becomes 3π/2.
    angle = std::atan2(-tangent.x, tangent.z);
    if (angle < 0.0f)
        angle += kBillboardTwoPi;
}

void BillboardBatchManager::SetBillboardShaderProps(ShaderKeywordSet& keywordSet, BuiltinShaderParamValues& values,
                                                    bool faceCameraPosition, const Matrix4x4f& view,
                                                    const Vector3f& position)
{
    const int keyword = GetFaceCameraPositionKeyword();
    if (faceCameraPosition)
        keywordSet.Enable(keyword);
    else
        keywordSet.Disable(keyword);
    Vector3f tangent, normal;
    float angle;
    CalculateBillboardProperties(view, tangent, normal, angle);
    const BillboardBuiltinSlots& slots = GetBillboardBuiltinSlots();
    values.SetVectorParam(slots.normal, Vector4f(normal.x, normal.y, normal.z, 0.0f));
    values.SetVectorParam(slots.tangent, Vector4f(tangent.x, tangent.y, tangent.z, 0.0f));
    values.SetVectorParam(slots.cameraParams, Vector4f(position.x, position.y, position.z, angle));
}

BillboardBatchManager::AutoBillboardShaderProps::AutoBillboardShaderProps(ShaderKeywordSet& keywordSet,
                                                                          BuiltinShaderParamValues& values)
    : m_Keywords(keywordSet), m_Values(values), m_Applied(false)
{
    // The state is captured once, before any Apply, so a run of several Apply calls still ends
    // with the values from before the first. Both references must outlive this object, since the
    // destructor writes through them.
    const BillboardBuiltinSlots& slots = GetBillboardBuiltinSlots();
    m_SavedKeyword = keywordSet.IsEnabled(GetFaceCameraPositionKeyword());
    m_SavedNormal = values.GetVectorParam(slots.normal);
    m_SavedTangent = values.GetVectorParam(slots.tangent);
    m_SavedCameraParams = values.GetVectorParam(slots.cameraParams);
}

BillboardBatchManager::AutoBillboardShaderProps::~AutoBillboardShaderProps()
{
    if (!m_Applied)
        return;
    const int keyword = GetFaceCameraPositionKeyword();
    if (m_SavedKeyword)
        m_Keywords.Enable(keyword);
    else
        m_Keywords.Disable(keyword);
    const BillboardBuiltinSlots& slots = GetBillboardBuiltinSlots();
    m_Values.SetVectorParam(slots.normal, m_SavedNormal);
    m_Values.SetVectorParam(slots.tangent, m_SavedTangent);
    m_Values.SetVectorParam(slots.cameraParams, m_SavedCameraParams);
}

void BillboardBatchManager::AutoBillboardShaderProps::Apply(bool facePosition, const Matrix4x4f& view,
                                                            const Vector3f& position)
{
    SetBillboardShaderProps(m_Keywords, m_Values, facePosition, view, position);
    m_Applied = true;
}
