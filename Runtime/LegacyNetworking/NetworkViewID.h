#pragma once
// The id every network view is known by on all peers: a scene id qualified by
// the level prefix, or an id allocated at run time from the server's batches.

#include <cstdint>
#include <string>

class BitStream;

class NetworkViewID
{
public:
    NetworkViewID() : m_LevelPrefix(0), m_ID(0), m_Type(0) {}

    /// A scene id (type 1) with level prefix 0.
    void SetSceneID(uint32_t id) { m_LevelPrefix = 0; m_ID = id; m_Type = 1; }
    /// An allocated id (type 0) with level prefix 0.
    void SetAllocatedID(uint32_t id) { m_LevelPrefix = 0; m_ID = id; m_Type = 0; }
    void ReplaceLevelPrefix(uint32_t prefix) { m_LevelPrefix = prefix; }

    bool IsSceneID() const { return m_Type == 1; }
    bool IsAllocatedID() const { return m_Type == 0; }
    uint32_t GetIDNumber() const { return m_ID; }
    uint32_t GetLevelPrefix() const { return m_LevelPrefix; }
    uint32_t GetType() const { return m_Type; }

    bool operator==(const NetworkViewID& o) const { return m_LevelPrefix == o.m_LevelPrefix && m_ID == o.m_ID && m_Type == o.m_Type; }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }
    /// Orders by id, then level prefix, then type.
    bool operator<(const NetworkViewID& o) const
    {
        if (m_ID != o.m_ID)
            return m_ID < o.m_ID;
        if (m_LevelPrefix != o.m_LevelPrefix)
            return m_LevelPrefix < o.m_LevelPrefix;
        return m_Type < o.m_Type;
    }

    /// Stored as "m_ID" then "m_Type"; the level prefix is a run-time value.
    static const char* GetTypeString() { return "NetworkViewID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
    }

    /// "SceneID: <id> Level Prefix: <prefix>" or "AllocatedID: <id>".
    std::string ToString() const;

    /// Writes the compact 16- or 32-bit form. An id no form can hold is written
    /// as the unassigned id (16 bits) with an error, so the stream stays aligned.
    void Write(BitStream& stream) const;
    /// Reads the compact form; false (and the id all zero) when too few bits are left.
    bool Read(BitStream& stream);

    static NetworkViewID GetUnassignedViewID() { return NetworkViewID(); }

    uint32_t m_LevelPrefix;
    uint32_t m_ID;
    uint32_t m_Type;
};
