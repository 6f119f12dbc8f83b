#pragma once

// Which entries are bound to a handler that somebody mounted into the file
// system (and so may unmount and destroy): such an entry holds a use of its
// handler from its binding until it is destroyed, rebuilt or bound elsewhere,
// and unmounting a handler waits until no other thread holds a use of it.
// The file system's own handlers (the local disk, the memory file system, the
// data archive) live as long as the file system and are never counted.

struct FileEntryData;
class FileSystemHandler;

namespace mountedhandleruses
{
/// Makes entry hold a use of handler, for the calling thread (releasing a use it held before).
void Hold(FileEntryData& entry, FileSystemHandler* handler);
/// Lets the use entry holds go (nothing when it holds none).
void Release(FileEntryData& entry);
/// A copy of an entry holds a use of the same handler, for the copying thread.
void HoldAsCopy(FileEntryData& copy, const FileEntryData& source);
/// Waits until no thread but the calling one holds a use of handler. The
/// caller's own entries are its own business: waiting for them would never end.
void WaitUntilNoOtherThreadUses(FileSystemHandler* handler);
/// Uses of handler held by all threads (tests).
int CountUses(FileSystemHandler* handler);
}
