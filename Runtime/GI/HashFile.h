#pragma once
// The GI data files of a scene: one file per object and kind, named after the
// object's hash below the scene's data folder, read through OrvelGeoStream
// into kit objects or the engine's own GI objects.

#include <cstdint>
#include <string>

#include "Platform/Enlighten/Enlighten.h"
#include "Runtime/Core/Hash/Hash128.h"

class FileAccessor;
class ChartMask;
class ProbeSetPositions;

// The folder beside the scene file that holds the scenes' GI data.
extern const char* const kGIDataFolder;

// The kit's stream over an open file, with one 4096-byte window used for
// reading or for writing. Does not own the file; its destructor does not flush.
class OrvelGeoStream : public Geo::IGeoStream
{
public:
    static const uint64_t kCacheBytes = 4096;

    explicit OrvelGeoStream(FileAccessor& file);
    ~OrvelGeoStream() override {}

    uint64_t Write(const void* data, uint64_t itemSize, uint64_t itemCount) override;
    uint64_t Read(void* buffer, uint64_t itemSize, uint64_t itemCount) override;
    uint64_t GetPosition() const override { return m_Position; }
    // Always true; the position is not limited.
    bool SetPosition(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return m_Eof; }
    bool IsOk() const override { return m_Ok; }
    bool FlushWriteCache();

    uint64_t GetCacheStart() const { return m_CacheStart; }
    uint64_t GetCacheSize() const { return m_CacheSize; }
    FileAccessor& GetFile() { return m_File; }

private:
    void CacheWrite(const void* data, uint64_t n);

    FileAccessor& m_File;
    bool m_Ok;
    bool m_Eof;
    uint64_t m_Position;
    uint64_t m_CacheStart;
    uint64_t m_CacheSize;
    uint8_t m_Cache[kCacheBytes];
};

// File postfix of a solver type: "ref", "sse", "ps3", "neo" or "nil".
const char* GetEnlightenPlatformPostfix(int solverType);
// As above, with -1 (the platform the program runs on) giving "sse".
const char* GetCurrentPlatformExtension(int solverType);
// The solver type the data of a build target is made for.
Enlighten::eSolverType GetSolverTypeForBuildTarget(int buildTarget);

// The postfix of the solver type a loaded object records; "ref" for null.
template <typename T>
const char* GetPlatformSpecificExtension(const T* object)
{
    if (object == nullptr)
        return "ref";
    return GetEnlightenPlatformPostfix(Enlighten::GetSolverType(object));
}

// "<first two digits>/<hash string>.<extension>"; an empty extension adds no ".".
std::string GetRelativeHashFilePath(const Hash128& hash, const std::string& extension);

// Opens folder/relativePath (made absolute when the folder is relative) for
// reading; a folder inside a mounted bundle falls back to the "Lightmaps"
// folder beside the scene. Logs the failure unless quiet.
bool OpenFileForReading(FileAccessor& file, const std::string& folder, const std::string& relativePath, bool quiet);

// Reads one object of the kind from the stream's position; null when it cannot.
template <typename T>
T* LoadStream(Geo::IGeoStream& stream);

// Reads the file of kind T for the hash below the folder into a new object the
// caller owns. False when the file cannot be opened (result untouched) or,
// unless quiet, when it cannot be read (result null); quiet answers true with
// a null result for a file that does not load.
template <typename T>
bool ReadHashedData(T** result, const std::string& folder, const Hash128& hash, int solverType, bool quiet);

// Moves a file, replacing an existing target.
bool MoveFile(const std::string& source, const std::string& target);

// SpookyHash of the text's bytes seeded with the hash's two words.
Hash128 CreateHashVariant(const std::string& text, const Hash128& hash);
