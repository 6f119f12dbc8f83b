#pragma once

#include "Runtime/Core/Strings/UTF16String.h"

/// What a GUI element shows: text, tooltip and an image (a texture by instance ID, 0 for none).
struct GUIContent
{
    UTF16String m_Text;
    UTF16String m_Tooltip;
    int m_Image = 0;
};
