#pragma once

// A recording graphics device that keeps the matrices and the viewport it is
// given, for the tests of what sets them: the camera-matrix helpers and the
// cameras.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

/// A recording device that keeps the matrices and viewport it is given.
class MatrixKeepingGfxDevice : public RecordingGfxDevice
{
public:
    void SetViewMatrix(const Matrix4x4f& matrix) override { Record("SetViewMatrix"); view = matrix; }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override
    {
        Record("SetProjectionMatrix");
        projection = matrix;
    }
    const Matrix4x4f& GetViewMatrix() const override { return view; }
    const Matrix4x4f& GetProjectionMatrix() const override { return projection; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return projection; }
    void SetViewport(const RectT<int>& rect) override
    {
        Record("SetViewport");
        viewport = rect;
    }
    RectT<int> GetViewport() const override { return viewport; }
    RenderSurfaceHandle GetActiveRenderColorSurface(int) override { return GetBackBufferColorSurface(); }
    void SetRenderTargets(const GfxRenderTargetSetup& setup) override
    {
        Record("SetRenderTargets");
        lastSetup = setup;
    }

    GfxRenderTargetSetup lastSetup = {};

    Matrix4x4f view;
    Matrix4x4f projection;
    RectT<int> viewport;
};
