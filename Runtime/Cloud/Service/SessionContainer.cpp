#include "Runtime/Cloud/Service/SessionContainer.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Runtime/Cloud/Service/CloudClock.h"
#include "Runtime/Core/Hash/SpookyV2.h"
#include "Runtime/FileIO/File.h"
#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileUtilities.h"

uint16_t SessionContainer::m_FolderCounter = 0;

namespace
{
const char* const kCloudEventsFile = "e";
const char* const kCloudSessionFile = "s";
const char* const kCloudGroupFile = "g";
const char* const kCloudDispatchedFile = "d";
// The seeds of the header hash in a folder's name.
const uint64_t kCloudFolderHashSeed = 0x12345678;

std::string CloudJoinPath(const std::string& folder, const char* name)
{
    return folder + "/" + name;
}

/// Reads a whole file of at most the archive's line cap; false when it is
/// missing, unreadable or larger.
bool ReadCloudArchiveText(const std::string& path, std::string& out)
{
    File file;
    if (!file.Open(path, kReadPermission))
        return false;
    const uint64_t length = file.GetFileLength();
    if (length > SessionContainer::kMaxArchivedLineLength)
    {
        file.Close();
        return false;
    }
    std::string text((size_t)length, '\0');
    const size_t read = length != 0 ? file.Read(&text[0], (size_t)length) : 0;
    file.Close();
    if (read != (size_t)length)
        return false;
    out.swap(text);
    return true;
}
} // namespace

bool WriteCloudArchiveFile(const std::string& path, const void* data, size_t size)
{
    if (!CreateAsFileIfNotExists(path.c_str()))
        return false;
    SetFileFlags(path, 10, 10);
    File file;
    if (!file.Open(path, kWritePermission))
        return false;
    const bool written = size == 0 || file.Write(data, size);
    return file.Close() && written;
}

bool SessionHeader::SaveToFile(const std::string& path) const
{
    return WriteCloudArchiveFile(path, m_Text.data(), m_Text.size());
}

bool SessionHeader::RestoreFromFile(const std::string& path)
{
    return ReadCloudArchiveText(path, m_Text);
}

SessionContainer::SessionContainer()
    : m_Owner(nullptr), m_InUse(false), m_Dirty(false), m_InDispatch(false), m_TimerArmed(false),
      m_TimerExpired(false), m_DataId(0), m_Index(0), m_FirstEventTime(0), m_Counter(0), m_FolderLocked(false),
      m_EventsFileDeleted(false), m_EventsFileLocked(false), m_HeaderFileDeleted(false), m_HeaderFileLocked(false)
{
}

void SessionContainer::Stamp()
{
    m_FirstEventTime = (uint32_t)CloudClock::GetSecondsSince1970();
    m_Counter = m_FolderCounter++;
    m_DataId = (uint64_t)m_FirstEventTime * 100000u + m_Counter;
}

bool SessionContainer::AddEvent(CloudEventInfo* event)
{
    m_Events.AddEvent(event);
    if (m_DataId == 0)
        Stamp();
    m_Dirty = true;
    return true;
}

void SessionContainer::PurgeEvents(size_t count)
{
    if (m_Events.GetEventCount() == 0)
        return;
    m_Events.PurgeItems(count);
    m_Dirty = true;
}

void SessionContainer::PurgeAllEvents()
{
    if (m_Events.GetEventCount() == 0)
        return;
    m_Events.PurgeQueue();
    m_Dirty = true;
}

void SessionContainer::ResetData()
{
    m_FolderName.clear();
    m_Group.Reset();
    m_SessionHeader.Reset();
    m_Events.PurgeQueue();
    m_InDispatch = false;
    m_Dirty = false;
    m_DataId = 0;
    m_FirstEventTime = 0;
    m_Counter = 0;
    m_InUse = false;
    m_TimerArmed = false;
    m_TimerExpired = false;
}

std::string SessionContainer::MakeFolderName(uint64_t dataId, const std::string& sessionHeader)
{
    uint64_t hash1 = kCloudFolderHashSeed;
    uint64_t hash2 = kCloudFolderHashSeed;
    SpookyHash::Hash128(sessionHeader.data(), sessionHeader.size(), &hash1, &hash2);
    char name[64];
    snprintf(name, sizeof(name), "%llu.%08x", (unsigned long long)dataId, (unsigned)(hash1 & 0xFFFFFFFFu));
    return name;
}

std::string SessionContainer::FolderPath(const std::string& folderName) const
{
    return m_ArchiveFolder + "/" + folderName;
}

bool SessionContainer::Archive()
{
    if (m_FolderName.empty())
    {
        if (m_DataId == 0)
            Stamp();
        m_FolderName = MakeFolderName(m_DataId, m_SessionHeader.GetText());
    }
    const std::string folder = FolderPath(m_FolderName);
    if (!CreateAsDirectoryIfNotExists(folder.c_str()))
        return false;

    std::string lines;
    for (size_t i = 0; i < m_Events.GetEventCount(); ++i)
    {
        const CloudEventInfo& event = *m_Events.GetEvent(i);
        if (event.m_Flags != 0)
        {
            char flags[16];
            snprintf(flags, sizeof(flags), "(%u)", (unsigned)event.m_Flags);
            lines += flags;
        }
        lines += event.m_Data;
        lines += '\n';
    }
    const bool eventsWritten =
        WriteCloudArchiveFile(CloudJoinPath(folder, kCloudEventsFile), lines.data(), lines.size()) &&
        m_Events.GetEventCount() != 0;
    const bool headerWritten = m_SessionHeader.SaveToFile(CloudJoinPath(folder, kCloudSessionFile));
    if (!m_Group.IsEmpty())
        m_Group.SaveToFile(CloudJoinPath(folder, kCloudGroupFile));
    if (!eventsWritten && !headerWritten)
        return false;
    m_Dirty = false;
    return true;
}

void SessionContainer::ParseEventData(const char* line, size_t length)
{
    if (length == 0)
        return;
    CloudEventFlags flags = 0;
    size_t dataStart = 0;
    if (line[0] == '(')
    {
        const void* close = memchr(line, ')', length);
        if (close != nullptr)
        {
            const size_t closeAt = (size_t)((const char*)close - line);
            // "(%u)": digits only (a sign is taken as scanf would), and a
            // number that does not fit in 32 bits reads as 0.
            size_t at = 1;
            if (at < closeAt && (line[at] == '+' || line[at] == '-'))
                ++at;
            bool digits = at < closeAt;
            uint64_t value = 0;
            bool overflow = false;
            for (size_t i = at; i < closeAt && digits; ++i)
            {
                if (line[i] < '0' || line[i] > '9')
                    digits = false;
                else if (!overflow)
                {
                    value = value * 10 + (uint64_t)(line[i] - '0');
                    if (value > 0xFFFFFFFFull)
                        overflow = true;
                }
            }
            if (digits)
            {
                flags = overflow ? 0u : (CloudEventFlags)value;
                if (!overflow && line[1] == '-')
                    flags = (CloudEventFlags)(0u - (uint32_t)value);
                dataStart = closeAt + 1;
            }
        }
    }
    CloudEventInfo* event = CloudEventInfo::Create(std::string(line + dataStart, length - dataStart), std::string(), flags);
    m_Events.InternalAddEvent(event);
}

bool SessionContainer::RestoreEvents(const std::string& path, char* buffer, size_t bufferSize)
{
    File file;
    if (!file.Open(path, kReadPermission))
        return false;
    if (buffer == nullptr || bufferSize == 0)
    {
        file.Close();
        return false;
    }
    m_Events.PurgeQueue();
    const uint64_t length = file.GetFileLength();
    if (length == 0)
    {
        file.Close();
        return false;
    }
    // Lines may span chunks: the unfinished part is carried over. A line
    // longer than the cap is dropped up to its "\n".
    std::string pending;
    bool skipping = false;
    uint64_t total = 0;
    for (;;)
    {
        const size_t read = file.Read(buffer, bufferSize);
        if (read == 0)
            break;
        total += read;
        size_t start = 0;
        while (start < read)
        {
            const void* found = memchr(buffer + start, '\n', read - start);
            const size_t end = found != nullptr ? (size_t)((const char*)found - buffer) : read;
            const size_t piece = end - start;
            if (!skipping)
            {
                if (pending.size() + piece > kMaxArchivedLineLength)
                {
                    skipping = true;
                    pending.clear();
                }
                else if (found != nullptr && pending.empty())
                    ParseEventData(buffer + start, piece);
                else
                    pending.append(buffer + start, piece);
            }
            if (found == nullptr)
                break;
            if (!skipping && !pending.empty())
                ParseEventData(pending.data(), pending.size());
            pending.clear();
            skipping = false;
            start = end + 1;
        }
    }
    file.Close();
    return total == length;
}

bool SessionContainer::Restore(const std::string& folderName, char* buffer, size_t bufferSize)
{
    m_FolderName = folderName;
    const std::string folder = FolderPath(folderName);
    const bool eventsRead = RestoreEvents(CloudJoinPath(folder, kCloudEventsFile), buffer, bufferSize);
    const bool headerRead = m_SessionHeader.RestoreFromFile(CloudJoinPath(folder, kCloudSessionFile));
    const std::string groupPath = CloudJoinPath(folder, kCloudGroupFile);
    if (FileSystemEntry(groupPath.c_str()).Exists())
        m_Group.RestoreFromFile(groupPath);
    if (eventsRead || headerRead)
        m_Dirty = false;
    return eventsRead || headerRead;
}

bool SessionContainer::IsDispatched(const std::string& folderName) const
{
    return FileSystemEntry(CloudJoinPath(FolderPath(folderName), kCloudDispatchedFile).c_str()).Exists();
}

void SessionContainer::MarkAsDispatched(const std::string& folderName)
{
    WriteCloudArchiveFile(CloudJoinPath(FolderPath(folderName), kCloudDispatchedFile), "", 0);
}

bool SessionContainer::DeleteArchivedFile(const std::string& folderName, const char* fileName, bool& locked)
{
    locked = false;
    const std::string path = CloudJoinPath(FolderPath(folderName), fileName);
    FileSystemEntry entry(path.c_str());
    if (!entry.Exists() || entry.Delete(false))
        return true;
    locked = entry.IsLocked();
    WriteCloudArchiveFile(path, "\n", 1);
    return entry.Delete(false);
}

bool SessionContainer::DeleteArchive(const std::string& folderName)
{
    m_FolderLocked = false;
    m_EventsFileDeleted = false;
    m_EventsFileLocked = false;
    m_HeaderFileDeleted = false;
    m_HeaderFileLocked = false;
    const std::string folder = FolderPath(folderName);
    FileSystemEntry entry(folder.c_str());
    if (entry.Exists())
    {
        entry.Delete(true);
        if (entry.Exists())
            entry.Delete(true);
    }
    if (entry.Exists())
    {
        m_FolderLocked = entry.IsLocked();
        m_EventsFileDeleted = DeleteArchivedFile(folderName, kCloudEventsFile, m_EventsFileLocked);
        m_HeaderFileDeleted = DeleteArchivedFile(folderName, kCloudSessionFile, m_HeaderFileLocked);
        entry.Delete(true);
    }
    return !entry.Exists();
}

void SessionContainer::AppendHeaderMember(const std::string& headerKey, std::string& out) const
{
    out += '{';
    if (m_SessionHeader.IsEmpty())
        return;
    out += '"';
    out += headerKey;
    out += "\":";
    out += m_SessionHeader.GetText();
    out += ',';
}

void SessionContainer::GetJsonDataBlock(size_t maximum, const std::string& headerKey, const std::string& eventsKey,
                                        std::string& out) const
{
    if (maximum == 0)
        return;
    AppendHeaderMember(headerKey, out);
    out += '"';
    out += eventsKey;
    out += "\":[";
    const size_t count = maximum < m_Events.GetEventCount() ? maximum : m_Events.GetEventCount();
    bool first = true;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string& data = m_Events.GetEvent(i)->m_Data;
        if (data.empty())
            continue;
        if (!first)
            out += ',';
        out += data;
        first = false;
    }
    out += "]}";
}

int SessionContainer::GetDeleteErrorJsonDataBlock(const std::string& headerKey, const std::string& eventsKey,
                                                  std::string& out) const
{
    AppendHeaderMember(headerKey, out);
    char files[160];
    snprintf(files, sizeof(files),
             "\"files\":[{\"name\":\"e\",\"result\":%d,\"locked\":%d},{\"name\":\"s\",\"result\":%d,\"locked\":%d}]",
             m_EventsFileDeleted ? 1 : 0, m_EventsFileLocked ? 1 : 0, m_HeaderFileDeleted ? 1 : 0,
             m_HeaderFileLocked ? 1 : 0);
    out += '"';
    out += eventsKey;
    out += "\":{\"type\":\"error\",\"name\":\"delete_failed\",\"custom_params\":{\"path\":\"";
    out += m_ArchiveFolder;
    out += "\",\"folder\":\"";
    out += m_FolderName;
    out += "\",";
    out += files;
    out += "}}}";
    return 1;
}
