// The operations of GUI styles and the drawing resources they share.

#include "Runtime/IMGUI/GUIStyle.h"

#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
RectT<float> s_GUIClipRect(0.0f, 0.0f, 1.0f, 1.0f);

const char* const kBuiltinMatrixNames[] = {
#define BUILTIN_MATRIX(name) name,
#include "Runtime/GfxDevice/BuiltinShaderParams.inc"
};

/// The built-in matrix slot of "_GUIClipTextureMatrix".
int GUIClipTextureMatrixSlot()
{
    static const int slot = [] {
        for (int i = 0; i < (int)(sizeof(kBuiltinMatrixNames) / sizeof(kBuiltinMatrixNames[0])); ++i)
            if (std::strcmp(kBuiltinMatrixNames[i], "_GUIClipTextureMatrix") == 0)
                return i;
        return -1;
    }();
    return slot;
}
}

void GUIStyle::SetGUIClipRect(const RectT<float>& rect)
{
    s_GUIClipRect = rect;
    const float infinity = std::numeric_limits<float>::infinity();
    Matrix4x4f matrix;
    matrix.Get(0, 0) = rect.width > 0.0f ? 0.875f / rect.width : infinity;
    matrix.Get(1, 1) = rect.height > 0.0f ? 0.875f / rect.height : infinity;
    matrix.Get(0, 3) = 0.0625f - matrix.Get(0, 0) * rect.x;
    matrix.Get(1, 3) = 0.0625f - matrix.Get(1, 1) * rect.y;
    matrix.Get(2, 2) = 1.0f;
    matrix.Get(3, 3) = 1.0f;
    const int slot = GUIClipTextureMatrixSlot();
    if (slot >= 0)
        GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(slot, matrix);
}

RectT<float> GUIStyle::GetGUIClipRect()
{
    return s_GUIClipRect;
}
