// Writes the seed corpora of the archive fuzz entries into a folder:
// <folder>/Archive (archives of every form, for the header and mount entries)
// and <folder>/Codec (LZ4 and LZMA inputs for the codec entry).

#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace archivetest;

namespace
{
// The content shared by the archive seeds that are built through a writer: a compressible file,
// one that hardly compresses and a seven-byte text. It returns a fresh writer, so a caller can
// change blocks or nodes without affecting other seeds.
ArchiveTestWriter SeedWriter()
{
    ArchiveTestWriter writer;
    writer.AddFolder("CAB-1");
    // At 3000 bytes this file is longer than the 1024, 1500 and 2000 given to the chunked layouts
    // in ArchiveSeeds, so it cannot fit in one such chunk.
    writer.AddFile("CAB-1/CAB-1", CompressibleBytes(3000, 1));
    writer.AddFile("CAB-1/CAB-1.resS", IncompressibleBytes(500, 2), 0);
    writer.AddFile("last.assets", "the end");
    return writer;
}

// Builds pairs of file name and archive bytes in memory; WriteAll turns each pair into a file.
// Names must stay distinct and free of slashes, because they are appended to the folder as they
// are.
std::vector<std::pair<std::string, std::string> > ArchiveSeeds()
{
    std::vector<std::pair<std::string, std::string> > seeds;
    struct Layout
    {
        const char* name;
        std::vector<BlockLayout> blocks;
        CompressionType section;
        bool atEnd;
        bool web;
    };
    // The rows vary the data blocks, the compression of the blocks-info section, its place and the
    // web flag together, not in every combination. The last row mixes three block kinds in one
    // archive.
    const Layout layouts[] = {
        { "raw", {}, kCompressionNone, false, false },
        { "lz4", { { kCompressionLz4, 1024, false } }, kCompressionLz4, false, false },
        { "lz4hc-at-end", { { kCompressionLz4HC, 1500, false } }, kCompressionNone, true, false },
        { "lzma-chunks", { { kCompressionLzma, 2000, false } }, kCompressionLzma, false, false },
        { "lzma-stream-web", { { kCompressionLzma, 0, true } }, kCompressionLz4, true, true },
        { "mixed", { { kCompressionNone, 100, false }, { kCompressionLz4, 900, false }, { kCompressionLzma, 0, true } },
          kCompressionNone, false, true },
    };
    // Each row gives two seeds, one per container form, from a writer of its own so that no
    // setting carries over to the next row.
    for (const Layout& layout : layouts)
    {
        ArchiveTestWriter writer = SeedWriter();
        writer.SetBlocks(layout.blocks);
        writer.SetBlocksInfoCompression(layout.section);
        writer.SetBlocksInfoAtEnd(layout.atEnd);
        writer.SetWebCompatible(layout.web);
        seeds.emplace_back(std::string("orvelfs-") + layout.name, writer.WriteOrvelFS());
        seeds.emplace_back(std::string("orvelarchive-") + layout.name, writer.WriteOrvelArchive());
    }
    const ArchiveTestWriter writer = SeedWriter();
    for (uint32_t version = 1; version <= 5; ++version)
    {
        seeds.emplace_back("orvelraw-v" + std::to_string(version), writer.WriteOrvelRaw(version));
        seeds.emplace_back("orvelweb-v" + std::to_string(version), writer.WriteOrvelWeb(version));
    }
    ArchiveTestWriter bare = SeedWriter();
    bare.SetDirectoryWithBlocksInfo(false);
    seeds.emplace_back("orvelfs-no-directory", bare.WriteOrvelFS());
    // Nodes that claim more than the stream holds.
    ArchiveTestWriter damaged = SeedWriter();
    damaged.AddNode(ArchiveStorageHeader::Node{ 10, ~0ull, 0, "largest" });
    // Offset plus size overflows 64 bits here: (2^64 - 5) + 8 wraps to 3, which a plain
    // end-of-range comparison would take for a small, valid end.
    damaged.AddNode(ArchiveStorageHeader::Node{ ~0ull - 4, 8, 0, "wrapping" });
    damaged.SetUniformBlocks(kCompressionLz4, 512);
    seeds.emplace_back("orvelfs-damaged-nodes", damaged.WriteOrvelFS());
    // Small sections that inflate to tables far larger than the archive.
    seeds.emplace_back("orvelfs-lzma-zero-nodes",
                       OrvelFSWithSection(ZeroTablesSection(0, 200000), kCompressionLzma));
    seeds.emplace_back("orvelfs-lz4-zero-blocks",
                       OrvelFSWithSection(ZeroTablesSection(400000, 1), kCompressionLz4));
    // The most empty nodes 100 KB of LZ4 holds (one record repeated), and a
    // section that states 16 MiB for tables of a few bytes.
    const std::string head(16, '\0');
    // The explicit length is needed: built from the literal alone, the string would end at its
    // first zero byte.
    const std::string nodeCount("\x00\x00\x00\x00\x00\x12\x4F\x80", 8); // no blocks, 1,200,000 nodes
    // The stated size must match what the runs inflate to: 16 + 8 bytes of head and counts, then
    // 1,200,000 records of 21 zero bytes, 25,200,024 in all.
    seeds.emplace_back("orvelfs-lz4-empty-nodes",
                       OrvelFSWithStoredSection(Lz4OfZeroRuns({ { head + nodeCount, 1200000ull * 21 } }),
                                                24 + 1200000 * 21, kCompressionLz4));
    const std::string oneNode = head + std::string("\x00\x00\x00\x01\x00\x00\x00\x05\x00\x00\x00\x05\x00\x00"
                                                   "\x00\x00\x00\x01", 18) +
                                std::string(15, '\0') + std::string("\x05\x00\x00\x00\x04seed", 9) +
                                std::string(1, '\0');
    // The zero run is shortened by the 59 bytes of oneNode, so the section inflates to exactly the
    // 16 MiB it states.
    seeds.emplace_back("orvelfs-lz4-section-past-its-tables",
                       OrvelFSWithStoredSection(Lz4OfZeroRuns({ { oneNode, (16u << 20) - oneNode.size() } }),
                                                16u << 20, kCompressionLz4, "bytes"));
    // A second node of one path.
    ArchiveTestWriter twice = SeedWriter();
    // SeedWriter already added this path. The size equals that of "the end", but the offset is 0.
    twice.AddNode(ArchiveStorageHeader::Node{ 0, 7, 0, "last.assets" });
    seeds.emplace_back("orvelfs-duplicate-path", twice.WriteOrvelFS());
    return seeds;
}

// The rooms are chosen to hold the whole plain text: a first byte of 4 gives (2 + 1) * 2048 = 6144
// bytes for 6000, and 0 gives 2048 for 1000.
std::vector<std::pair<std::string, std::string> > CodecSeeds()
{
    std::vector<std::pair<std::string, std::string> > seeds;
    const std::string text = CompressibleBytes(6000, 3);
    const std::string noise = IncompressibleBytes(1000, 4);
    // First byte: bit 0 picks LZMA, the rest the output room in 2 KiB steps.
    seeds.emplace_back("lz4-text", std::string(1, (char)(2 << 1)) + CompressLz4(text));
    seeds.emplace_back("lz4hc-noise", std::string(1, (char)(0 << 1)) + CompressLz4HC(noise));
    seeds.emplace_back("lzma-text", std::string(1, (char)((2 << 1) | 1)) + CompressLzma(text));
    // A first byte of 7 gives 8192 bytes of room, so output space is left over when the text ends.
    seeds.emplace_back("lzma-text-endmark", std::string(1, (char)((3 << 1) | 1)) + CompressLzma(text, true));
    seeds.emplace_back("lzma-noise", std::string(1, (char)((0 << 1) | 1)) + CompressLzma(noise));
    return seeds;
}

// Stops at the first file that fails and leaves those already written. The result of mkdir is
// ignored, so an existing folder is reused and a missing one shows up as a failed write.
bool WriteAll(const std::string& folder, const std::vector<std::pair<std::string, std::string> >& seeds)
{
    mkdir(folder.c_str(), 0755);
    for (const auto& seed : seeds)
    {
        if (!WriteArchiveFile(folder + "/" + seed.first, seed.second))
        {
            fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), seed.first.c_str());
            return false;
        }
    }
    return true;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // Made first because mkdir creates one level only, and WriteAll adds its subfolder below this
    // one.
    mkdir(folder.c_str(), 0755);
    // If the Archive folder fails, the codec seeds are neither built nor written.
    if (!WriteAll(folder + "/Archive", ArchiveSeeds()) || !WriteAll(folder + "/Codec", CodecSeeds()))
        return 1;
    printf("seeds written to %s\n", folder.c_str());
    return 0;
}
