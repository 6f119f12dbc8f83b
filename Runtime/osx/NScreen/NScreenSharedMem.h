#pragma once

#include <cstdint>
#include <string>

/// The header a remote-screen host and the player share at the start of the
/// region, in the machine's byte order. The pixel area follows at offset 368.
struct NScreenHeader
{
    enum { kMaxKeyEvents = 32 };

    int32_t width;
    int32_t height;
    int32_t unused0;
    int32_t resetRequest;
    int32_t mouseX;
    int32_t mouseY;
    int32_t mouseButton;
    int32_t mouseButtonEvent; ///< 0 down, 1 up, anything else no change
    int32_t keyEventCount;
    int32_t keyCodes[kMaxKeyEvents];
    int32_t keyEventTypes[kMaxKeyEvents]; ///< 4 key down, 5 key up
    int32_t unused1;
    uint8_t mutex[64]; ///< a process-shared pthread mutex
    uint8_t unused2[8];
};

/// A named POSIX shared-memory region: the header and a pixel area.
class NScreenSharedMem
{
public:
    enum { kHeaderSize = 368, kMutexOffset = 296 };

    NScreenSharedMem(uint32_t pixelAreaSize, bool owner, const std::string& name);
    ~NScreenSharedMem();
    NScreenSharedMem(const NScreenSharedMem&) = delete;
    NScreenSharedMem& operator=(const NScreenSharedMem&) = delete;

    /// Opens (creating it if absent) and maps the region; false with a console
    /// line when that fails. A region shorter than the header and pixel area
    /// (one no host has sized) is closed again and refused.
    bool Init();
    /// Makes the region's mutex process-shared; an owner's job.
    void InitializeMutex();
    void ShutdownMutex();

    void Lock();
    void Unlock();

    NScreenHeader* GetHeader() const { return static_cast<NScreenHeader*>(m_Base); }
    uint8_t* GetPixels() const { return m_Pixels; }
    uint32_t GetPixelAreaSize() const { return m_TotalSize - kHeaderSize; }
    const std::string& GetName() const { return m_Name; }
    bool IsMapped() const { return m_Base != nullptr; }

private:
    int m_FileDescriptor = -1;
    uint32_t m_TotalSize;
    std::string m_Name;
    bool m_Owner;
    void* m_Base = nullptr;
    uint8_t* m_Pixels = nullptr;
};
