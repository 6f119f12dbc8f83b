#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>
#include <string>
#include <vector>

class FileAccessor;

/// The records of the archive container and the functions that size, read and
/// write them. Every integer on disk is big-endian; strings end with one NUL.
/// Readers answer a status: kArchiveReadOk, kArchiveReadShort (the data ran
/// out) or kArchiveReadInvalid (not an archive of a supported kind or version).
namespace ArchiveStorageHeader
{
enum : int32_t
{
    kArchiveReadOk = 0,
    kArchiveReadShort = 1,
    kArchiveReadInvalid = -1
};

extern const char* const kSignature;     // "OrvelFS"
extern const char* const kSignatureWeb;  // "OrvelWeb"
extern const char* const kSignatureRaw;  // "OrvelRaw"
extern const char* const kSignatureArchive; // "OrvelArchive"
enum : uint32_t { kVersion = 6 };

enum HeaderFlags : uint32_t
{
    kHeaderCompressionMask = 0x3F,
    kDirectoryInfoWithBlocksInfo = 0x40,
    kBlocksInfoAtEnd = 0x80,
    kWebSignatureCompatible = 0x100,
    /// Flags at or above this value are not part of the format.
    kHeaderFlagsLimit = 0x200
};

enum BlockFlags : uint16_t
{
    kBlockCompressionMask = 0x3F,
    kStreamedBlock = 0x40
};

enum NodeFlags : uint32_t
{
    kNodeNone = 0,
    kDirectoryNode = 1,
    kSerializedFileNode = 4
};

/// The offset GetBlocksInfoOffset answers when it cannot be known.
const uint64_t kInvalidOffset = ~(uint64_t)0;

struct Header
{
    Header();
    /// Marks the archive for writing with the "OrvelWeb" signature.
    void MakeWebPluginCompatible();

    std::string signature;
    uint32_t version;
    std::string engineVersion;
    std::string engineRevision;
    uint64_t size;
    uint32_t blocksInfoCompressedSize;
    uint32_t blocksInfoUncompressedSize;
    uint32_t flags;
};

struct StorageBlock
{
    uint32_t uncompressedSize;
    uint32_t compressedSize;
    uint16_t flags;
};

struct BlocksInfo
{
    BlocksInfo();
    uint8_t hash[16];
    dynamic_array<StorageBlock> blocks;
};

struct Node
{
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
    std::string path;
};

struct DirectoryInfo
{
    std::vector<Node> nodes;
    /// Nodes a reader met whose path an earlier node has: not kept (the first node of a path is the one
    /// found), only counted, with the first such path, for the reader's log.
    uint32_t repeatedPaths = 0;
    std::string firstRepeatedPath;
};

/// Reads a string from the current position and tells whether it is one of the four signatures.
bool IsArchiveFile(FileAccessor& file);
/// Reads and classifies the signature; 0 or -1.
int32_t ReadHeaderSignature(FileAccessor& file, Header& header);
bool CanReadAll(const Header& header);
bool CanReadHeaderAndBlocksInfo(const Header& header);

/// The current header record from just after the signature.
int32_t ReadHeader(FileAccessor& file, Header& header);
/// maxBlockCount: the most blocks the archive can hold (see ArchiveStorageReader::ReadBlocksAndDirectory);
/// a larger count is refused (-1) before the table is sized.
int32_t ReadBlocksInfo(FileAccessor& file, const Header& header, BlocksInfo& blocksInfo,
                       uint64_t maxBlockCount = ~(uint64_t)0);
/// The nodes grow as they are read; a path that an earlier node has is refused (-1).
int32_t ReadDirectoryInfo(FileAccessor& file, const Header& header, DirectoryInfo& directoryInfo);
/// An "OrvelArchive" or "OrvelRaw" archive whole; -1 for any other signature.
int32_t ReadAll(FileAccessor& file, Header& header, BlocksInfo& blocksInfo, DirectoryInfo& directoryInfo);
/// "OrvelWeb" and "OrvelRaw" only; -1 otherwise.
int32_t ReadHeaderAndBlocksInfo(FileAccessor& file, Header& header, BlocksInfo& blocksInfo);
int32_t ReadHeaderAndBlocksInfo_OrvelWebAndOrvelRaw(FileAccessor& file, Header& header, BlocksInfo& blocksInfo);
int32_t ReadDirectoryInfo_OrvelWebAndOrvelRaw(FileAccessor& file, DirectoryInfo& directoryInfo);

/// Writers answer true only when every field was written in full.
bool WriteHeader(FileAccessor& file, const Header& header);
bool WriteBlocksInfo(FileAccessor& file, const BlocksInfo& blocksInfo);
bool WriteDirectoryInfo(FileAccessor& file, const DirectoryInfo& directoryInfo);

uint64_t GetHeaderSize(const Header& header);
uint64_t GetBlocksInfoSize(const BlocksInfo& blocksInfo);
uint64_t GetDirectoryInfoSize(const DirectoryInfo& directoryInfo);
uint64_t GetBlocksInfoOffset(const Header& header);
uint64_t GetDataOffset(const Header& header);
/// How many leading bytes must be present to parse the header and the blocks info; 0 when unknowable.
uint64_t GetSizeRequiredToParseHeaderAndBlocksInfo(const Header& header);
}
