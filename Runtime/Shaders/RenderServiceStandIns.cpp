#include "Runtime/Shaders/RenderServiceStandIns.h"

#include <algorithm>
#include <cmath>

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int format, unsigned,
                                                  int, int antiAliasing)
{
    if (failRequests)
        return nullptr;
    RenderTexture* texture = new RenderTexture();
    texture->m_Width = width;
    texture->m_Height = height;
    texture->m_DepthFormat = depthFormat;
    texture->m_Format = format;
    texture->m_AntiAliasing = antiAliasing;
    taken.push_back(texture);
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    released.push_back(texture);
}

void RenderBufferManager::Reset()
{
    for (RenderTexture* texture : taken)
        delete texture;
    taken.clear();
    released.clear();
    failRequests = false;
}

RenderBufferManager& GetRenderBufferManager()
{
    static RenderBufferManager manager;
    return manager;
}
