/*
 * Loads a whole file into one block that the image owns and frees.
 */
#include "Runtime/Serialize/CacheWrap/ResourceImage.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/FileIO/FileUtilities.h"

ResourceImage::ResourceImage(const std::string& path) : m_Data(nullptr), m_Size(0)
{
    const size_t length = (size_t)GetFileLength(path);
    if (length == 0)
        return;
    m_Data = (uint8_t*)ORVEL_MALLOC_ALIGNED(kMemResource, length, 16);
    if (m_Data == nullptr)
        return;
    if (!ReadFromFile(path, m_Data, 0, length))
    {
        ORVEL_FREE(kMemResource, m_Data);
        m_Data = nullptr;
        return;
    }
    // Set last, so a non-zero size implies a filled buffer; each early return leaves null and 0.
    m_Size = length;
}

ResourceImage::~ResourceImage()
{
    if (m_Data != nullptr)
        ORVEL_FREE(kMemResource, m_Data);
}

void ResourceImageGroup::Cleanup()
{
    // The reference makes the null below land in the group's own slot rather than in a copy.
    for (ResourceImage*& image : resourceImages)
    {
        ORVEL_DELETE(image, kMemResource);
        image = nullptr;
    }
}
