#pragma once

// The asset holding one procedural texture package (class 184). Its bytes, and
// the linked binaries derived from them, live in a reference-counted
// SubstanceArchiveData that the archive and every material data using the
// package share; it outlives the archive object while a material holds it.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class SubstanceArchive;

/// The package bytes of an archive, the linked binary stored per prototype,
/// and the scratch state of the current linking run (written only by linking,
/// on the procedural-texture thread).
class SubstanceArchiveData : public ThreadSharedObject
{
public:
    SubstanceArchiveData();

    /// Stores a private copy of size bytes under prototype; false (with a
    /// warning, nothing changed) when the name has a copy already or the
    /// memory cannot be had.
    bool SaveLinkedBinaryData(const OrvelStr& prototype, const unsigned char* data, int size);
    /// Whether a linked binary is stored under exactly this name.
    bool IsCloneDataAvailable(const OrvelStr& prototype) const;
    /// The buffer stored under prototype (still owned by this data), or null.
    unsigned char* GetLinkedBinaryData(const OrvelStr& prototype) const;
    /// The byte count stored under prototype (0 when none).
    size_t GetLinkedBinarySize(const OrvelStr& prototype) const;

    std::map<OrvelStr, unsigned char*> m_LinkedBinaryData;
    std::map<OrvelStr, size_t> m_LinkedBinarySizes;
    PPtr<SubstanceArchive> m_Archive;
    /// The file the archive was read from (empty for one made at run time),
    /// taken when it wakes: linking names it for a package the linker refuses
    /// without asking the persistent manager from the procedural-texture thread.
    std::string m_FilePath;
    dynamic_array<uint8_t> m_PackageData;
    bool m_PushedToLinker;
    std::set<OrvelStr> m_LinkedPrototypes;

protected:
    ~SubstanceArchiveData() override;
};

class SubstanceArchive : public NamedObject
{
    DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    SubstanceArchive(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SubstanceArchive() override;

    /// Points the data back at this archive, whatever the mode, and gives it the archive's file.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    /// Never null; the archive holds one reference.
    SubstanceArchiveData* GetArchiveData() const { return m_ArchiveData; }

private:
    void ThreadedCleanup();

    SubstanceArchiveData* m_ArchiveData;
};
