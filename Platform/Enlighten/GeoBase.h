#pragma once
// The base library of our realtime GI kit: memory through an installable
// allocator, the value types the kit's calls exchange (GUIDs, vectors, matrices,
// strings) and the stream interface its readers read from.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <string>

namespace Geo
{
// The allocator the kit allocates through. Allocate returns null when it cannot.
class IGeoMemoryAllocator
{
public:
    virtual ~IGeoMemoryAllocator() {}
    virtual void* Allocate(size_t size, size_t alignment, const char* description) = 0;
    virtual void Free(void* pointer, const char* description) = 0;
};

// The C library's allocation functions: malloc, posix_memalign for alignments of
// 8 and more, free.
class AnsiAllocator : public IGeoMemoryAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char* description) override;
    void Free(void* pointer, const char* description) override;
};

// Installs the allocator every kit allocation goes through; null goes back to
// the built-in ANSI allocator.
void SetMemoryAllocator(IGeoMemoryAllocator* allocator);
IGeoMemoryAllocator* GetMemoryAllocator();
void* AlignedMalloc(size_t size, size_t alignment, const char* description);
// Null does nothing.
void AlignedFree(void* pointer, const char* description);

// A standard allocator over AlignedMalloc, for the kit's containers.
template <typename T>
struct GeoAllocator
{
    typedef T value_type;
    GeoAllocator() = default;
    template <typename U>
    GeoAllocator(const GeoAllocator<U>&) {}
    T* allocate(size_t n)
    {
        void* p = AlignedMalloc(n * sizeof(T), alignof(T) < 8 ? 8 : alignof(T), "GeoContainer");
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { AlignedFree(p, "GeoContainer"); }
    template <typename U>
    bool operator==(const GeoAllocator<U>&) const { return true; }
    template <typename U>
    bool operator!=(const GeoAllocator<U>&) const { return false; }
};

template <typename T>
class GeoString
{
public:
    typedef std::basic_string<T, std::char_traits<T>, GeoAllocator<T>> Storage;
    GeoString() = default;
    explicit GeoString(const T* text) : m_Text(text) {}
    const T* GetCString() const { return m_Text.c_str(); }
    size_t GetLength() const { return m_Text.size(); }
    Storage& GetStorage() { return m_Text; }
    const Storage& GetStorage() const { return m_Text; }
    bool operator==(const GeoString& other) const { return m_Text == other.m_Text; }

    // Decodes UTF-8; a malformed sequence becomes U+FFFD. Only the wide string
    // offers it.
    static GeoString FromUtf8(const char* text);

private:
    Storage m_Text;
};

template <>
GeoString<wchar_t> GeoString<wchar_t>::FromUtf8(const char* text);

// 16 bytes as two 64-bit words; all zero is the invalid GUID.
struct GeoGuid
{
    uint64_t A = 0;
    uint64_t B = 0;

    static GeoGuid Invalid() { return GeoGuid(); }
    bool IsValid() const { return A != 0 || B != 0; }
    // 32 lower-case hexadecimal digits, the bytes in memory order.
    GeoString<char> ToHexString() const;
    bool operator==(const GeoGuid& o) const { return A == o.A && B == o.B; }
    bool operator!=(const GeoGuid& o) const { return !(*this == o); }
    bool operator<(const GeoGuid& o) const { return A != o.A ? A < o.A : B < o.B; }
};
static_assert(sizeof(GeoGuid) == 16, "a GUID is 16 bytes");

struct alignas(16) v128
{
    float x, y, z, w;
};

// Four 4-float vectors in storage order.
struct alignas(16) Matrix
{
    v128 v[4];
};

// The stream the kit's readers read from and its writers write to. Item sizes
// and counts are 64-bit; Read and Write answer the number of whole items done.
class IGeoStream
{
public:
    virtual ~IGeoStream() {}
    virtual uint64_t Write(const void* data, uint64_t itemSize, uint64_t itemCount) = 0;
    virtual uint64_t Read(void* buffer, uint64_t itemSize, uint64_t itemCount) = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual bool SetPosition(uint64_t position) = 0;
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;
};

// An RGBX texture: width × height texels of four bytes, row by row.
class GeoRGBXTexture
{
public:
    static GeoRGBXTexture* Create();
    // Reads a texture file at the stream's position; false (and the texture
    // left empty) when it cannot be read.
    bool Load(IGeoStream& stream, uint32_t sectionMask);
    // Frees the texels and the texture itself.
    virtual void Release();
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    const uint32_t* GetTexels() const { return m_Texels; }

protected:
    GeoRGBXTexture() = default;
    virtual ~GeoRGBXTexture() = default;

private:
    void FreeTexels();
    int m_Width = 0;
    int m_Height = 0;
    uint32_t* m_Texels = nullptr;
    void* m_Block = nullptr;
};
} // namespace Geo

namespace Enlighten
{
// Test hooks of the kit.
namespace StandIn
{
struct CallRecord
{
    char operation[48];
    int argumentCount;
    int64_t arguments[6];
};

// The last calls of the kit with their integer, enumeration and mask arguments.
namespace CallLog
{
    enum { kCapacity = 256 };
    void Record(const char* operation, std::initializer_list<int64_t> arguments);
    void Clear();
    // Calls recorded since the last Clear (the log keeps the last kCapacity).
    size_t Count();
    // Record i of the kept ones, oldest first; false past the end.
    bool Get(size_t index, CallRecord& out);
    // The most recent record of the operation; false when there is none.
    bool FindLast(const char* operation, CallRecord& out);
}

// The next call of the operation fails as it can.
void FailNext(const char* operation);
// Consumes a pending failure of the operation.
bool ShouldFail(const char* operation);
void ClearFailures();

// Live allocations made through AlignedMalloc under a description, and in all.
int64_t LiveAllocations(const char* description);
int64_t TotalLiveAllocations();
} // namespace StandIn
} // namespace Enlighten
