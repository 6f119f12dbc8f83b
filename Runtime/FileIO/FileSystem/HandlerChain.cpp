#include "Runtime/FileIO/FileSystem/HandlerChain.h"

#include <algorithm>

// Every query walks the links from the last pushed to the first.
#define FOR_EACH_LINK(link) \
    for (Links::reverse_iterator it_ = m_Links.rbegin(); it_ != m_Links.rend(); ++it_) \
        if (FileSystemHandler* link = *it_)

void HandlerChain::PopHandler(FileSystemHandler* handler)
{
    m_Links.erase(std::remove(m_Links.begin(), m_Links.end(), handler), m_Links.end());
}

HandlerChain& HandlerChain::First(FileSystemHandler* handler)
{
    m_Links.clear();
    m_Links.push_back(handler);
    return *this;
}

HandlerChain& HandlerChain::Then(FileSystemHandler* handler)
{
    m_Links.push_back(handler);
    return *this;
}

FileSystemHandler* HandlerChain::FindLinkWithEntry(const FileEntryData& entry)
{
    FOR_EACH_LINK(link)
    {
        if (link->Exists(entry))
            return link;
    }
    return nullptr;
}

bool HandlerChain::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior)
{
    FOR_EACH_LINK(link)
    {
        if (link->Open(entry, permission, behavior))
            return true;
    }
    // A link that failed may have bound the entry to itself.
    entry.handler = this;
    entry.fileHandler = this;
    return false;
}

// A file opened through the chain belongs to the link that opened it.
bool HandlerChain::Read(FileEntryData&, uint64_t, uint64_t, void*, uint64_t*) { return false; }
bool HandlerChain::Read(FileEntryData&, uint64_t, void*, uint64_t*) { return false; }
bool HandlerChain::Write(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t*) { return false; }
bool HandlerChain::Write(FileEntryData&, uint64_t, const void*, uint64_t*) { return false; }
bool HandlerChain::Close(FileEntryData&) { return true; }
bool HandlerChain::Seek(FileEntryData&, int64_t, FileOrigin) { return false; }
uint64_t HandlerChain::Position(const FileEntryData&) { return 0; }
bool HandlerChain::SetLength(FileEntryData&, uint64_t) { return false; }
bool HandlerChain::Touch(FileEntryData&) { return false; }

uint64_t HandlerChain::Size(const FileEntryData& entry)
{
    FileSystemHandler* link = FindLinkWithEntry(entry);
    return link != nullptr ? link->Size(entry) : 0;
}

bool HandlerChain::CanHandle(const char* path)
{
    FOR_EACH_LINK(link)
    {
        if (link->CanHandle(path))
            return true;
    }
    return false;
}

std::string HandlerChain::ToAbsolute(const char* path)
{
    FOR_EACH_LINK(link)
    {
        std::string absolute = link->ToAbsolute(path);
        if (absolute != path)
            return absolute;
    }
    return path;
}

bool HandlerChain::IsAbsoluteFilePath(const char* path)
{
    FOR_EACH_LINK(link)
    {
        if (link->IsAbsoluteFilePath(path))
            return true;
    }
    return false;
}

void HandlerChain::InitializeFileEntry(FileEntryData& entry)
{
    entry.handler = this;
    entry.fileHandler = this;
}

void HandlerChain::DestroyFileEntry(FileEntryData&)
{
}

bool HandlerChain::Parent(const FileEntryData& entry, std::string& parentPath)
{
    FOR_EACH_LINK(link)
    {
        if (link->Parent(entry, parentPath))
            return true;
    }
    return false;
}

const char* HandlerChain::Filename(const FileEntryData& entry)
{
    FOR_EACH_LINK(link)
    {
        if (const char* name = link->Filename(entry))
            return name;
    }
    return nullptr;
}

bool HandlerChain::IsDir(const FileEntryData& entry)
{
    FileSystemHandler* link = FindLinkWithEntry(entry);
    return link != nullptr && link->IsDir(entry);
}

bool HandlerChain::IsHidden(const FileEntryData& entry)
{
    FileSystemHandler* link = FindLinkWithEntry(entry);
    return link != nullptr && link->IsHidden(entry);
}

bool HandlerChain::IsSymLink(const FileEntryData& entry)
{
    FileSystemHandler* link = FindLinkWithEntry(entry);
    return link != nullptr && link->IsSymLink(entry);
}

DateTime HandlerChain::LastModified(const FileEntryData& entry)
{
    FileSystemHandler* link = FindLinkWithEntry(entry);
    return link != nullptr ? link->LastModified(entry) : DateTime();
}

bool HandlerChain::IsLocked(const FileEntryData& entry)
{
    FOR_EACH_LINK(link)
    {
        if (link->IsLocked(entry))
            return true;
    }
    return false;
}

bool HandlerChain::HasFastHash(const FileEntryData& entry, Hash128& hash)
{
    FOR_EACH_LINK(link)
    {
        if (link->HasFastHash(entry, hash))
            return true;
    }
    return false;
}

bool HandlerChain::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values)
{
    FOR_EACH_LINK(link)
    {
        if (link->SetFlags(entry, mask, values))
            return true;
    }
    return false;
}

bool HandlerChain::CreateAsFile(FileEntryData& entry)
{
    FOR_EACH_LINK(link)
    {
        if (link->CreateAsFile(entry))
            return true;
    }
    return false;
}

bool HandlerChain::CreateAsDir(FileEntryData& entry)
{
    FOR_EACH_LINK(link)
    {
        if (link->CreateAsDir(entry))
            return true;
    }
    return false;
}

bool HandlerChain::Delete(FileEntryData& entry, bool recursive)
{
    FOR_EACH_LINK(link)
    {
        if (link->Delete(entry, recursive))
            return true;
    }
    return false;
}

bool HandlerChain::MoveToTrash(FileEntryData& entry)
{
    return Delete(entry, true);
}

bool HandlerChain::Target(const FileEntryData& entry, FileSystemEntry& target)
{
    FOR_EACH_LINK(link)
    {
        if (link->Target(entry, target))
            return true;
    }
    return false;
}

bool HandlerChain::Lock(FileEntryData& entry, FileLockMode mode)
{
    FOR_EACH_LINK(link)
    {
        if (link->Lock(entry, mode))
            return true;
    }
    return false;
}

bool HandlerChain::Copy(FileEntryData& from, FileEntryData& to)
{
    FOR_EACH_LINK(link)
    {
        if (link->Copy(from, to))
            return true;
    }
    return false;
}

bool HandlerChain::AtomicMove(FileEntryData& from, FileEntryData& to)
{
    FOR_EACH_LINK(link)
    {
        if (link->AtomicMove(from, to))
            return true;
    }
    return false;
}

OrvelGUID HandlerChain::GetAssetGUID(const FileEntryData& entry)
{
    FOR_EACH_LINK(link)
    {
        OrvelGUID guid = link->GetAssetGUID(entry);
        if (guid != OrvelGUID())
            return guid;
    }
    return OrvelGUID();
}

bool HandlerChain::MakeLocal(FileEntryData& entry, bool flag)
{
    FOR_EACH_LINK(link)
    {
        if (link->MakeLocal(entry, flag))
            return true;
    }
    return false;
}

bool HandlerChain::Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** cursor,
                             FileEnumerationFlag flags)
{
    bool any = false;
    FOR_EACH_LINK(link)
    {
        if (link->Enumerate(path, out, recursive, cursor, flags))
            any = true;
    }
    return any;
}

bool HandlerChain::Exists(const FileEntryData& entry)
{
    return FindLinkWithEntry(entry) != nullptr;
}
