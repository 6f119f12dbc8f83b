#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Cloud/Service/SessionEventQueue.h"

/// A JSON text supplied by scripts, stored raw in its own file.
class SessionHeader
{
public:
    /// Writes the bytes with no terminator, replacing the file's content.
    bool SaveToFile(const std::string& path) const;
    /// Reads the whole file; false (text unchanged) when it is missing,
    /// unreadable or larger than the line cap of archived files.
    bool RestoreFromFile(const std::string& path);
    void Reset() { m_Text.clear(); }

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    bool IsEmpty() const { return m_Text.empty(); }

private:
    std::string m_Text;
};

/// A batch of events of one session with its session header, mirrored in a
/// folder of its own below the archive folder:
///   <archive>/<data id>.<hash of the header>/
///     "e"  the events, one line each ("<data>\n" or "(<flags>)<data>\n")
///     "s"  the session header, raw
///     "g"  the group key, raw, only for a non-empty group
///     "d"  empty: uploaded, but the folder could not be deleted
/// The folder holds everything not yet uploaded, so it survives restarts.
class SessionContainer
{
public:
    /// Longest event line, session header or group read back from a folder;
    /// longer ones are outside data gone wrong and are skipped.
    static const size_t kMaxArchivedLineLength = 1024 * 1024;

    SessionContainer();
    ~SessionContainer() = default;
    SessionContainer(const SessionContainer&) = delete;
    SessionContainer& operator=(const SessionContainer&) = delete;

    /// Appends (taking a reference); the first event stamps the container. Always true.
    bool AddEvent(CloudEventInfo* event);
    /// Releases the first count events (when there are any) and marks the container dirty.
    void PurgeEvents(size_t count);
    void PurgeAllEvents();
    /// Back to unused: names, headers, events, flags and stamp cleared; the
    /// archive folder, owner, index and delete diagnostics stay.
    void ResetData();

    /// Writes the folder (named at the first call); false when the folder or
    /// every file failed, and the container then stays dirty.
    bool Archive();
    /// Reads the named folder back; true when the events or the session header were read.
    bool Restore(const std::string& folderName, char* buffer, size_t bufferSize);
    /// Adds the event of one "e" line (empty lines are skipped).
    void ParseEventData(const char* line, size_t length);

    /// Whether the folder holds "d".
    bool IsDispatched(const std::string& folderName) const;
    /// Creates the empty "d" in the folder.
    void MarkAsDispatched(const std::string& folderName);
    /// Deletes the folder with everything in it, recording why a delete
    /// failed; true when the folder is gone.
    bool DeleteArchive(const std::string& folderName);
    /// Deletes one file of the folder; when that fails, records whether it is
    /// locked, empties it to one "\n" and tries again.
    bool DeleteArchivedFile(const std::string& folderName, const char* fileName, bool& locked);

    /// The upload body of the first min(maximum, count) events (none for 0).
    void GetJsonDataBlock(size_t maximum, const std::string& headerKey, const std::string& eventsKey,
                          std::string& out) const;
    /// The report of a folder that could not be deleted; counts as one event.
    int GetDeleteErrorJsonDataBlock(const std::string& headerKey, const std::string& eventsKey,
                                    std::string& out) const;

    /// The container index held in the low 16 bits of a timer identity.
    static uint16_t GetIndexFromDataId(uint64_t dataId) { return (uint16_t)(dataId & 0xFFFF); }
    /// The timer identity: the index in bits 0-15, the first event's seconds in bits 32-63.
    uint64_t GetTimerDataId() const { return ((uint64_t)m_FirstEventTime << 32) | m_Index; }
    /// The folder name of a data id and a session header text.
    static std::string MakeFolderName(uint64_t dataId, const std::string& sessionHeader);

    /// The next value of the counter shared by all containers (for tests).
    static uint16_t PeekFolderCounter() { return m_FolderCounter; }

    std::string m_ArchiveFolder;
    std::string m_FolderName;
    void* m_Owner;
    SessionHeader m_Group;
    SessionHeader m_SessionHeader;
    SessionEventQueue m_Events;
    bool m_InUse;
    bool m_Dirty;
    bool m_InDispatch;
    bool m_TimerArmed;
    bool m_TimerExpired;
    uint64_t m_DataId;
    uint16_t m_Index;
    uint32_t m_FirstEventTime;
    uint16_t m_Counter;
    bool m_FolderLocked;
    bool m_EventsFileDeleted;
    bool m_EventsFileLocked;
    bool m_HeaderFileDeleted;
    bool m_HeaderFileLocked;

private:
    void Stamp();
    /// Opens a JSON object with the session header member (and its comma) when there is a header.
    void AppendHeaderMember(const std::string& headerKey, std::string& out) const;
    std::string FolderPath(const std::string& folderName) const;
    bool RestoreEvents(const std::string& path, char* buffer, size_t bufferSize);

    static uint16_t m_FolderCounter;
};

/// Creates the file when missing, gives it the archive's file-system flags
/// (mask 10, values 10) and writes the bytes over whatever it held.
bool WriteCloudArchiveFile(const std::string& path, const void* data, size_t size);
