#pragma once
// A memory file system mounted for a test that counts its opens and reads, and
// puts written GI files into it.

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <algorithm>

#include "Platform/Enlighten/EnlightenKit.h"
#include "Platform/Enlighten/Tests/GIDataWriter.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/Memory/MemoryFileSystem.h"

class CountingMemoryFileSystem : public MemoryFileSystem
{
public:
    explicit CountingMemoryFileSystem(const char* mountPoint) : MemoryFileSystem(mountPoint) { gFileSystem->MountHandler(this); }
    ~CountingMemoryFileSystem() override { gFileSystem->UnmountHandler(this); }

    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override
    {
        ++opens;
        return MemoryFileSystem::Open(entry, permission, behavior);
    }
    bool Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t* actual) override
    {
        reads.push_back(std::make_pair(position, count));
        return MemoryFileSystem::Read(entry, position, count, buffer, actual);
    }
    bool Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer, uint64_t* actual) override
    {
        writes.push_back(std::make_pair(position, count));
        return MemoryFileSystem::Write(entry, position, count, buffer, actual);
    }

    void Put(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::vector<uint8_t>* copy = new std::vector<uint8_t>(bytes);
        m_Kept.emplace_back(copy);
        CreateFileFromData(path.c_str(), copy->empty() ? nullptr : copy->data(), copy->size(), false);
    }

    int opens = 0;
    std::vector<std::pair<uint64_t, uint64_t> > reads;
    std::vector<std::pair<uint64_t, uint64_t> > writes;

private:
    std::vector<std::unique_ptr<std::vector<uint8_t> > > m_Kept;
};

// The system's six data files: each one's path below a data folder and its
// bytes; the kinds (extensions) named in skip are left out.
inline std::vector<std::pair<std::string, std::vector<uint8_t> > > SystemFiles(const Enlighten::TestData::SystemDescription& system,
                                                                              const std::vector<std::string>& skip = {})
{
    using namespace Enlighten::TestData;
    const struct
    {
        const char* extension;
        bool suffix;
        std::vector<uint8_t> bytes;
    } kinds[] = { { "iws", true, WriteInputWorkspaceFile(system) }, { "vis", false, WriteVisibilityFile(system) },
                  { "caw", false, WriteMaterialDataFile(system) },   { "rsc", true, WriteRadSystemCoreFile(system) },
                  { "rgb", false, WriteRGBXTextureFile(system) },     { "ecm", false, WriteChartMaskFile(system) } };
    std::vector<std::pair<std::string, std::vector<uint8_t> > > files;
    for (const auto& kind : kinds)
        if (std::find(skip.begin(), skip.end(), kind.extension) == skip.end())
            files.emplace_back(HashedFileName(system.guid, kind.extension, kind.suffix), kind.bytes);
    return files;
}

// Writes the system's data files (SystemFiles) below the folder.
inline void PutSystemFiles(CountingMemoryFileSystem& files, const std::string& folder, const Enlighten::TestData::SystemDescription& system,
                           const std::vector<std::string>& skip = {})
{
    for (const auto& file : SystemFiles(system, skip))
        files.Put(folder + "/" + file.first, file.second);
}

// How many of the kit's kept call records name the operation.
inline int KitCallCount(const char* operation)
{
    int count = 0;
    Enlighten::StandIn::CallRecord record;
    for (size_t i = 0; Enlighten::StandIn::CallLog::Get(i, record); ++i)
        count += strcmp(record.operation, operation) == 0 ? 1 : 0;
    return count;
}

// Drops the console lines (the worker threads' set-up lines) while it lives.
struct QuietConsole
{
    static bool Drop(LogType, const char*, va_list) { return false; }
    QuietConsole() { SetLogEntryHandler(&QuietConsole::Drop); }
    ~QuietConsole() { SetLogEntryHandler(nullptr); }
};
