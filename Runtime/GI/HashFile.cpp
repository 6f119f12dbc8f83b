/*
 * Finds, opens and decodes GI data files by hash, and supplies the buffered stream the decoders
 * read from. ReadHashedData drives it: GIFileKind gives the extension and the reader for a type,
 * the hash gives the path, OpenFileForReading tries the possible folders, and the reader builds
 * the object through an OrvelGeoStream. The stream has one window and one position for reading and
 * writing, and its error flag stays set once an access has failed. Stream writes may sit in the
 * window until FlushWriteCache is called.
 */
#include "Runtime/GI/HashFile.h"

#include <cstring>

#include "Runtime/Core/Hash/SpookyV2.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/ProbeSetPositions.h"
#include "Runtime/Objects/ErrorReporting.h"

const char* const kGIDataFolder = "GI";

static const char* const kVisibilityDataDescription = "PrecomputedVisibilityData";

// The window starts empty at position 0, so the first read goes to the file, while a first small
// write at 0 goes straight into the window.
OrvelGeoStream::OrvelGeoStream(FileAccessor& file)
    : m_File(file), m_Ok(true), m_Eof(false), m_Position(0), m_CacheStart(0), m_CacheSize(0)
{
}

uint64_t OrvelGeoStream::Read(void* buffer, uint64_t itemSize, uint64_t itemCount)
{
    const uint64_t n = itemSize * itemCount;
    if (n == 0)
        return 0;
    // True when the wanted range is not wholly inside the window.
    if (m_Position < m_CacheStart || m_Position + n > m_CacheStart + m_CacheSize)
    {
        // Reads load whole aligned pages; the mask works because kCacheBytes is a power of two.
        // Reading 100 bytes at 5000 loads the page at 4096. Reading 100 bytes at 4050 would end at
        // 4150, past its page, so it skips the window and goes to the file directly.
        const uint64_t pageStart = m_Position & ~(kCacheBytes - 1);
        if (m_Position + n <= pageStart + kCacheBytes)
        {
            uint64_t actual = 0;
            if (!m_File.Read(pageStart, kCacheBytes, m_Cache, &actual))
            {
                // The failed read may have overwritten part of the buffer, so the window is marked
                // empty.
                m_CacheSize = 0;
                m_Ok = false;
                return 0;
            }
            // The size is what actually arrived, which is less than a page near the end of the
            // file. Loading a page replaces the window's contents, so written bytes must be
            // flushed before reading elsewhere.
            m_CacheStart = pageStart;
            m_CacheSize = actual;
        }
    }
    if (m_Position >= m_CacheStart && m_Position + n <= m_CacheStart + m_CacheSize)
    {
        memcpy(buffer, m_Cache + (m_Position - m_CacheStart), (size_t)n);
        m_Position += n;
        return itemCount;
    }
    // Reached when the range crosses a page or runs past the bytes the page held; in the second
    // case this read finds the shortage.
    uint64_t actual = 0;
    if (!m_File.Read(m_Position, n, buffer, &actual) || actual < n)
    {
        m_Ok = false;
        // Counts whole items only: 10 of 16 bytes in 4-byte items gives 2. The position does not
        // move on failure.
        return (actual < n ? actual : n) / itemSize;
    }
    m_Position += n;
    return itemCount;
}

// The caller has checked that the bytes fit in the window. The size grows only when the write
// passes the old end: with 100 bytes held, writing 20 at offset 40 ends at 60 and the size stays
// 100.
void OrvelGeoStream::CacheWrite(const void* data, uint64_t n)
{
    memcpy(m_Cache + (m_Position - m_CacheStart), data, (size_t)n);
    const uint64_t end = m_Position + n - m_CacheStart;
    if (end > m_CacheSize)
        m_CacheSize = end;
    m_Position += n;
}

uint64_t OrvelGeoStream::Write(const void* data, uint64_t itemSize, uint64_t itemCount)
{
    const uint64_t n = itemSize * itemCount;
    // A write joins the window if it starts inside the held bytes or right at their end and still
    // fits. Starting further on would leave a gap of stale bytes that a flush would put in the
    // file.
    if (m_Position >= m_CacheStart && m_Position + n <= m_CacheStart + kCacheBytes && m_Position <= m_CacheStart + m_CacheSize)
    {
        CacheWrite(data, n);
        return itemCount;
    }
    // The held bytes go out before the window moves, otherwise they would be lost.
    if (m_CacheSize != 0)
    {
        uint64_t written = 0;
        if (!m_File.Write(m_CacheStart, m_CacheSize, m_Cache, &written) || written < m_CacheSize)
        {
            m_Ok = false;
            return 0;
        }
        m_CacheSize = 0;
    }
    // Unlike a read page, a write window starts at the position itself, aligned or not.
    m_CacheStart = m_Position;
    if (n <= kCacheBytes)
    {
        CacheWrite(data, n);
        return itemCount;
    }
    // Data larger than the window goes directly to the file; the window is empty by now, so
    // nothing older is left to overwrite it.
    uint64_t written = 0;
    if (!m_File.Write(m_Position, n, data, &written) || written < n)
    {
        m_Ok = false;
        return 0;
    }
    m_Position += n;
    return itemCount;
}

// Call this after the last write, or the bytes still held never reach the file. On failure the
// window is kept, so the call can be repeated, and IsOk does not change; the return value is the
// only sign.
bool OrvelGeoStream::FlushWriteCache()
{
    if (m_CacheSize == 0)
        return true;
    uint64_t written = 0;
    if (!m_File.Write(m_CacheStart, m_CacheSize, m_Cache, &written) || written < m_CacheSize)
        return false;
    m_CacheSize = 0;
    return true;
}

const char* GetEnlightenPlatformPostfix(int solverType)
{
    switch (solverType)
    {
        case Enlighten::SOLVER_REFERENCE: return "ref";
        case Enlighten::SOLVER_SSE: return "sse";
        case Enlighten::SOLVER_PS3: return "ps3";
        case Enlighten::SOLVER_NEO: return "neo";
        default: return "nil";
    }
}

const char* GetCurrentPlatformExtension(int solverType)
{
    return solverType == -1 ? "sse" : GetEnlightenPlatformPostfix(solverType);
}

// A target not listed here gets SOLVER_REFERENCE, so a new target has to be added to one of the
// groups to use another solver.
Enlighten::eSolverType GetSolverTypeForBuildTarget(int buildTarget)
{
    switch (buildTarget)
    {
        case 2: case 4: case 5: case 6: case 7: case 14: case 17: case 19: case 21: case 24: case 25: case 27: case 31: case 33:
            return Enlighten::SOLVER_SSE;
        case 9: case 13: case 30: case 32: case 37:
            return Enlighten::SOLVER_NEO;
        default:
            return Enlighten::SOLVER_REFERENCE;
    }
}

// A hash string starting with 3fa0 and the extension "rsc.sse" give a path of the form
// 3f/3fa0....rsc.sse, which spreads the files over subfolders.
std::string GetRelativeHashFilePath(const Hash128& hash, const std::string& extension)
{
    const std::string name = Hash128ToString(hash);
    std::string path = name.substr(0, 2) + "/" + name;
    if (!extension.empty())
        path += "." + extension;
    return path;
}

static bool OpenGIPathForReading(FileAccessor& file, const std::string& folder, const std::string& relativePath)
{
    std::string path = AppendPathName(folder, relativePath);
    if (!IsAbsoluteFilePath(folder))
        path = PathToAbsolutePath(path);
    FileSystemEntry entry(path.c_str());
    return file.Open(entry, kReadPermission, 3);
}

bool OpenFileForReading(FileAccessor& file, const std::string& folder, const std::string& relativePath, bool quiet)
{
    // A failed first attempt is not logged, since the fallback may still find the file.
    if (OpenGIPathForReading(file, folder, relativePath))
        return true;
    const char* root = AssetBundle::kAssetBundleRootPath;
    if (folder.compare(0, strlen(root), root) == 0)
    {
        // Dropping two components turns a folder ending in x/GI/level into x, and the file is then
        // looked for under x/Lightmaps.
        const std::string sceneFolder = DeleteLastPathNameComponent(DeleteLastPathNameComponent(folder));
        if (OpenGIPathForReading(file, AppendPathName(sceneFolder, "Lightmaps"), relativePath))
            return true;
    }
    if (!quiet)
        ErrorString(Format("Failed opening GI file: '%s'.\n", relativePath.c_str()));
    return false;
}

// The layout is a 4-byte length followed by that many bytes. The block comes from
// Geo::AlignedMalloc, so it has to be freed with Geo::AlignedFree.
template <>
Enlighten::PrecomputedVisibilityData* LoadStream<Enlighten::PrecomputedVisibilityData>(Geo::IGeoStream& stream)
{
    int32_t length = 0;
    stream.Read(&length, 4, 1);
    if (!stream.IsOk() || length < 0)
        return nullptr;
    void* block = Geo::AlignedMalloc((size_t)length, 16, kVisibilityDataDescription);
    if (block == nullptr)
        return nullptr;
    stream.Read(block, 1, (uint64_t)length);
    // The read's count is not needed here because OrvelGeoStream clears IsOk on a short read.
    if (!stream.IsOk())
    {
        Geo::AlignedFree(block, kVisibilityDataDescription);
        return nullptr;
    }
    Enlighten::ConvertEndian(0, block);
    return static_cast<Enlighten::PrecomputedVisibilityData*>(block);
}

template <>
Enlighten::InputWorkspace* LoadStream<Enlighten::InputWorkspace>(Geo::IGeoStream& stream)
{
    return Enlighten::ReadInputWorkspace(&stream, 0xFFFFFFFFu);
}

template <>
Enlighten::ClusterAlbedoWorkspaceMaterialData* LoadStream<Enlighten::ClusterAlbedoWorkspaceMaterialData>(Geo::IGeoStream& stream)
{
    return Enlighten::ReadClusterAlbedoWorkspaceMaterialData(&stream, 1);
}

template <>
Enlighten::RadSystemCore* LoadStream<Enlighten::RadSystemCore>(Geo::IGeoStream& stream)
{
    return Enlighten::ReadRadSystemCore(&stream, 4);
}

template <>
Enlighten::RadProbeSetCore* LoadStream<Enlighten::RadProbeSetCore>(Geo::IGeoStream& stream)
{
    return Enlighten::ReadRadProbeSetCore(&stream, 0xFFFFFFFFu);
}

template <>
Enlighten::RadCubeMapCore* LoadStream<Enlighten::RadCubeMapCore>(Geo::IGeoStream& stream)
{
    return Enlighten::ReadRadCubeMapCore(&stream, 1);
}

namespace
{
// How each kind is named and read.
template <typename T>
struct GIFileKind;

// Shared reader for kinds that LoadStream handles without extra checks. GIFileKind itself has no
// general definition, so using a type without a specialization fails to compile.
template <typename T>
struct GIKitFileKind
{
    static T* Read(OrvelGeoStream& stream) { return LoadStream<T>(stream); }
};

template <>
struct GIFileKind<Enlighten::InputWorkspace> : GIKitFileKind<Enlighten::InputWorkspace>
{
    static const char* Extension() { return "iws"; }
    // For a null object the extension is "ref", which is not empty, so this answers true and the
    // file name gains a solver postfix, as in "iws.sse".
    static bool Suffixed() { return GetPlatformSpecificExtension<Enlighten::InputWorkspace>(nullptr)[0] != 0; }
};

template <>
struct GIFileKind<Enlighten::RadSystemCore> : GIKitFileKind<Enlighten::RadSystemCore>
{
    static const char* Extension() { return "rsc"; }
    static bool Suffixed() { return GetPlatformSpecificExtension<Enlighten::RadSystemCore>(nullptr)[0] != 0; }
};

template <>
struct GIFileKind<Enlighten::RadProbeSetCore> : GIKitFileKind<Enlighten::RadProbeSetCore>
{
    static const char* Extension() { return "rpc"; }
    static bool Suffixed() { return GetPlatformSpecificExtension<Enlighten::RadProbeSetCore>(nullptr)[0] != 0; }
};

template <>
struct GIFileKind<Enlighten::RadCubeMapCore> : GIKitFileKind<Enlighten::RadCubeMapCore>
{
    static const char* Extension() { return "rcc"; }
    static bool Suffixed() { return GetPlatformSpecificExtension<Enlighten::RadCubeMapCore>(nullptr)[0] != 0; }
};

template <>
struct GIFileKind<Enlighten::ClusterAlbedoWorkspaceMaterialData> : GIKitFileKind<Enlighten::ClusterAlbedoWorkspaceMaterialData>
{
    static const char* Extension() { return "caw"; }
    static bool Suffixed() { return false; }
};

template <>
struct GIFileKind<Enlighten::PrecomputedVisibilityData>
{
    static const char* Extension() { return "vis"; }
    static bool Suffixed() { return false; }
    static Enlighten::PrecomputedVisibilityData* Read(OrvelGeoStream& stream)
    {
        // The length prefix is checked against the file before anything is
        // allocated: a block the file cannot hold is a damaged file.
        int32_t length = 0;
        const uint64_t fileSize = stream.GetFile().Size();
        // The size is tested against 4 before the subtraction, because a 3-byte file would
        // otherwise wrap to a huge unsigned limit. A 100-byte file allows a length of up to 96.
        if (stream.Read(&length, 4, 1) != 1 || length < 0 || fileSize < 4 || (uint64_t)length > fileSize - 4)
            return nullptr;
        // LoadStream reads the length again, so the stream goes back to the start.
        stream.SetPosition(0);
        return LoadStream<Enlighten::PrecomputedVisibilityData>(stream);
    }
};

template <>
struct GIFileKind<Geo::GeoRGBXTexture>
{
    static const char* Extension() { return "rgb"; }
    static bool Suffixed() { return false; }
    static Geo::GeoRGBXTexture* Read(OrvelGeoStream& stream)
    {
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        if (texture != nullptr && !texture->Load(stream, 0xFFFFFFFFu))
        {
            // An object that failed to load is released here, so the caller sees null instead of a
            // partly filled texture.
            texture->Release();
            texture = nullptr;
        }
        return texture;
    }
};

template <>
struct GIFileKind<ChartMask>
{
    static const char* Extension() { return "ecm"; }
    static bool Suffixed() { return false; }
    static ChartMask* Read(OrvelGeoStream& stream)
    {
        ChartMask* mask = ChartMask::Create(0, 0);
        if (mask != nullptr && !mask->Load(stream))
        {
            mask->Release();
            mask = nullptr;
        }
        return mask;
    }
};

template <>
struct GIFileKind<ProbeSetPositions>
{
    static const char* Extension() { return "pos"; }
    static bool Suffixed() { return false; }
    static ProbeSetPositions* Read(OrvelGeoStream& stream)
    {
        ProbeSetPositions* positions = ProbeSetPositions::Create();
        if (positions != nullptr && !positions->Load(stream))
        {
            // Unlike the texture and the mask, this type is freed through a static function that
            // takes the pointer.
            ProbeSetPositions::Release(positions);
            positions = nullptr;
        }
        return positions;
    }
};
} // namespace

template <typename T>
bool ReadHashedData(T** result, const std::string& folder, const Hash128& hash, int solverType, bool quiet)
{
    std::string extension = GIFileKind<T>::Extension();
    // The solver type matters only for suffixed kinds: a RadSystemCore read with -1 looks for
    // "rsc.sse", while a ChartMask is "ecm" for any solver.
    if (GIFileKind<T>::Suffixed())
        extension = extension + "." + GetCurrentPlatformExtension(solverType);
    const std::string relativePath = GetRelativeHashFilePath(hash, extension);
    FileAccessor file;
    if (!OpenFileForReading(file, folder, relativePath, quiet))
        return false;
    // The stream keeps a reference to the file; being declared later, it is destroyed first.
    OrvelGeoStream stream(file);
    T* object = GIFileKind<T>::Read(stream);
    *result = object;
    if (object != nullptr)
        return true;
    // A quiet caller has to check the result for null as well as the return value.
    if (quiet)
        return true;
    ErrorString(Format("Failed reading from: '%s'.\n", relativePath.c_str()));
    return false;
}

// The template body lives in this source file, so other sources can link only against the types
// listed here. A new kind needs a GIFileKind specialization and a line in this list.
template bool ReadHashedData<Enlighten::InputWorkspace>(Enlighten::InputWorkspace**, const std::string&, const Hash128&, int, bool);
template bool ReadHashedData<Enlighten::PrecomputedVisibilityData>(Enlighten::PrecomputedVisibilityData**, const std::string&, const Hash128&, int, bool);
template bool ReadHashedData<Enlighten::ClusterAlbedoWorkspaceMaterialData>(Enlighten::ClusterAlbedoWorkspaceMaterialData**, const std::string&, const Hash128&, int, bool);
template bool ReadHashedData<Enlighten::RadSystemCore>(Enlighten::RadSystemCore**, const std::string&, const Hash128&, int, bool);
template bool ReadHashedData<Geo::GeoRGBXTexture>(Geo::GeoRGBXTexture**, const std::string&, const Hash128&, int, bool);
template bool ReadHashedData<ChartMask>(ChartMask**, const std::string&, const Hash128&, int, bool);
template bool ReadHashedData<Enlighten::RadProbeSetCore>(Enlighten::RadProbeSetCore**, const std::string&, const Hash128&, int, bool);
template bool ReadHashedData<ProbeSetPositions>(ProbeSetPositions**, const std::string&, const Hash128&, int, bool);
template bool ReadHashedData<Enlighten::RadCubeMapCore>(Enlighten::RadCubeMapCore**, const std::string&, const Hash128&, int, bool);

bool MoveFile(const std::string& source, const std::string& target)
{
    FileSystemEntry from(source.c_str());
    FileSystemEntry to(target.c_str());
    return from.Move(to, kCopyMoveBackup);
}

Hash128 CreateHashVariant(const std::string& text, const Hash128& hash)
{
    uint64_t words[2] = { hash.hashData.u64[0], hash.hashData.u64[1] };
    // The two words go in as seeds and come out as the hash, so they are copied first and the
    // caller's hash stays unchanged. The same text and hash give the same variant again.
    SpookyHash::Hash128(text.data(), text.size(), &words[0], &words[1]);
    Hash128 result;
    result.hashData.u64[0] = words[0];
    result.hashData.u64[1] = words[1];
    return result;
}
