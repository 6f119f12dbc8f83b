#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// Which of a file's three resource images a resource-image transfer refers to.
enum ActiveResourceImage
{
    kResourceImage0 = 0,
    kResourceImage1 = 1,
    kResourceImage2 = 2,
    kResourceImageCount = 3
};

/// The whole content of a resource side file, read into memory at construction
/// (memory label Resource, 16-byte aligned).
class ResourceImage
{
public:
    /// Reads the whole file; a file that cannot be read gives an empty image.
    explicit ResourceImage(const std::string& path);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Data;
    size_t m_Size;
};

/// The resource images of one serialized file, indexed by ActiveResourceImage;
/// each is made with ORVEL_NEW under label Resource.
struct ResourceImageGroup
{
    ResourceImage* resourceImages[kResourceImageCount] = {nullptr, nullptr, nullptr};

    /// Destroys each image and clears its slot.
    void Cleanup();
};
