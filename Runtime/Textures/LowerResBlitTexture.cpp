/*
 * Starts the blit texture at size zero, to be set by SetSize, and unregisters its texture ID on
 * cleanup.
 */
#include "Runtime/Textures/LowerResBlitTexture.h"

LowerResBlitTexture::LowerResBlitTexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : Texture(label, mode)
    , m_Width(0)
    , m_Height(0)
{
}

LowerResBlitTexture::~LowerResBlitTexture()
{
}

void LowerResBlitTexture::MainThreadCleanup()
{
    RemoveFromTextureIDMap(m_TexID);
    NamedObject::MainThreadCleanup();
}
