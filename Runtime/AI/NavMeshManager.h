#pragma once

// The navigation manager, so far in its least form: it installs the
// navigation allocation hooks for its lifetime and records which navigation
// data assets asked to be unloaded. Loading, the crowd and carving come with
// the rest of the manager.

#include <vector>

class NavMeshData;

class NavMeshManager
{
public:
    /// Installs the engine's navigation allocation hooks and becomes the single manager.
    NavMeshManager();
    /// Clears the hooks; GetNavMeshManager returns null again.
    ~NavMeshManager();
    NavMeshManager(const NavMeshManager&) = delete;
    NavMeshManager& operator=(const NavMeshManager&) = delete;

    /// Unloads every loaded instance of data (none are loaded yet: the call is recorded).
    void PurgeData(const NavMeshData* data);
    const std::vector<const NavMeshData*>& GetPurgedData() const { return m_PurgedData; }

private:
    std::vector<const NavMeshData*> m_PurgedData;
};

/// The single navigation manager, or null when none exists.
NavMeshManager* GetNavMeshManager();
