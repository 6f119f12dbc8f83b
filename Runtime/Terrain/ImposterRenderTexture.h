#pragma once

// The imposter atlas of a terrain's mesh trees: every prototype drawn side by
// side into one render texture by a hidden orthographic camera that takes the
// pitch and yaw of the camera being rendered. Far mesh trees are billboards
// textured from it. Main thread only.

#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Terrain/TreeDatabase.h"

class Camera;
class RenderTexture;

class ImposterRenderTexture
{
public:
    enum
    {
        kTextureHeight = 256,
        kMaxTextureWidth = 2048
    };

    explicit ImposterRenderTexture(const TreeDatabase& database);
    ~ImposterRenderTexture();
    ImposterRenderTexture(const ImposterRenderTexture&) = delete;
    ImposterRenderTexture& operator=(const ImposterRenderTexture&) = delete;

    /// Redraws the atlas when the camera has turned by 0.1 degree or more in pitch or yaw, or the texture was lost.
    void UpdateImposters(const Camera& camera);
    /// Draws one prototype into its rectangle of the atlas.
    void UpdateImposter(const Rectf& area, const TreeDatabase::Prototype& prototype);
    /// The billboard shading values of the last refresh's pitch.
    void GetBillboardParams(float& a, float& b) const;

    /// The atlas width for the prototypes' aspect ratios.
    static int CalculateTextureWidth(const std::vector<TreeDatabase::Prototype>& prototypes);

    bool IsSupported() const { return m_Supported; }
    RenderTexture* GetTexture() const { return m_Texture; }
    Camera* GetCamera() const { return m_Camera; }
    const std::vector<Rectf>& GetAreas() const { return m_Areas; }
    const Matrix4x4f& GetCameraMatrix() const { return m_CameraMatrix; }
    float GetAngleX() const { return m_AngleX; }
    float GetAngleY() const { return m_AngleY; }

private:
    const TreeDatabase* m_Database;
    std::vector<Rectf> m_Areas;
    Camera* m_Camera;
    RenderTexture* m_Texture;
    bool m_Supported;
    float m_AngleX;
    float m_AngleY;
    Matrix4x4f m_CameraMatrix;
};
