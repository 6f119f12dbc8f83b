#pragma once

// Fakes for the terrain tests: a physics module that records the height
// fields it makes, a shape user that counts its rebuilds, and a fixture with
// a terrain asset and a recorder of the "OnTerrainChanged" messages.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Terrain/TerrainData.h"

/// A height field that keeps what it was made from and every change.
class RecordingHeightField : public physx::PxHeightField
{
public:
    struct Modification
    {
        int startColumn, startRow, rows, columns;
        std::vector<uint32_t> samples;
    };

    RecordingHeightField(const physx::PxHeightFieldDesc& desc, std::vector<RecordingHeightField*>& released)
        : m_Desc(desc), m_Released(released)
    {
        const uint32_t* words = static_cast<const uint32_t*>(desc.samples.data);
        m_Samples.assign(words, words + (size_t)desc.nbRows * desc.nbColumns);
        m_Desc.samples.data = nullptr;
    }
    void release() override { m_Released.push_back(this); }
    bool modifySamples(physx::PxI32 startColumn, physx::PxI32 startRow, const physx::PxHeightFieldDesc& desc,
                       bool) override
    {
        const uint32_t* words = static_cast<const uint32_t*>(desc.samples.data);
        m_Modifications.push_back(Modification{ startColumn, startRow, (int)desc.nbRows, (int)desc.nbColumns,
                                                std::vector<uint32_t>(words, words + (size_t)desc.nbRows * desc.nbColumns) });
        return true;
    }
    physx::PxU32 getNbRows() const override { return m_Desc.nbRows; }
    physx::PxU32 getNbColumns() const override { return m_Desc.nbColumns; }
    float getThickness() const override { return m_Desc.thickness; }
    float getConvexEdgeThreshold() const override { return m_Desc.convexEdgeThreshold; }
    physx::PxU32 getReferenceCount() const override { return 1; }

    physx::PxHeightFieldDesc m_Desc;
    std::vector<uint32_t> m_Samples;
    std::vector<Modification> m_Modifications;

private:
    std::vector<RecordingHeightField*>& m_Released;
};

/// A physics module whose height fields are recording ones (or none, when told to refuse).
class RecordingTerrainPhysics : public IPhysics
{
public:
    RecordingTerrainPhysics() : m_Previous(GetIPhysics()) { SetIPhysics(this); }
    ~RecordingTerrainPhysics() override
    {
        SetIPhysics(m_Previous);
        for (RecordingHeightField* field : m_Created)
            delete field;
    }
    void* CreateNxHeightField(void* description) override
    {
        ++m_CreateCalls;
        if (m_Refuse)
            return nullptr;
        m_Created.push_back(new RecordingHeightField(*static_cast<physx::PxHeightFieldDesc*>(description), m_Released));
        return m_Created.back();
    }
    RecordingHeightField* Last() { return m_Created.empty() ? nullptr : m_Created.back(); }

    bool m_Refuse = false;
    int m_CreateCalls = 0;
    std::vector<RecordingHeightField*> m_Created;
    std::vector<RecordingHeightField*> m_Released;

private:
    IPhysics* m_Previous;
};

/// A shape user that counts how often it was asked to rebuild.
class CountingShapeUser final : public HeightmapShapeUser
{
public:
    explicit CountingShapeUser(Heightmap& heightmap) : m_Link(this), m_Root(&heightmap.GetShapeUsers())
    {
        m_Link.InsertBefore(*m_Root);
    }
    ~CountingShapeUser() { m_Link.Unlink(); }
    void RecreateShapeWithoutBody() override
    {
        ++m_Recreated;
        // A collider links itself again when it builds its shape.
        m_Link.InsertBefore(*m_Root);
    }
    HeightmapShapeLink m_Link;
    HeightmapShapeLink* m_Root;
    int m_Recreated = 0;
};

/// (game object instance ID, flags) of every "OnTerrainChanged" a Transform received.
inline std::vector<std::pair<int, int> >& TerrainMessages()
{
    static std::vector<std::pair<int, int> > messages;
    return messages;
}

inline void RecordTerrainMessage(void* receiver, int, MessageData& data)
{
    Orvel::Component* component = static_cast<Orvel::Component*>(receiver);
    TerrainMessages().push_back(std::make_pair(component->GetGameObjectPtr()->GetInstanceID(), (int)data.data));
}

class TerrainTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // Base maps upload to a device.
        SetGfxDevice(&m_Device);
        RebuildMessageTables([]() {
            Orvel::GameObject::RegisterMessageHandler(ClassTraits_Transform::kClassID, kTerrainChanged,
                                                      &RecordTerrainMessage, MessageData::kInt);
        });
        TerrainMessages().clear();
    }
    void TearDown() override
    {
        Heightmap::SetForcePhysicsAllocationFailure(false);
        // The assets release their height fields before the physics goes.
        GameObjectTest::TearDown();
        if (m_PhysicsRemoved)
            SetIPhysics(m_PreviousPhysics);
        m_Physics.reset();
        RebuildMessageTables(nullptr);
        SetGfxDevice(nullptr);
    }

    TerrainData& NewTerrainData() { return *NewObject<TerrainData>(TerrainData::GetClassIDStatic()); }

    /// A recording physics module for the rest of the test.
    RecordingTerrainPhysics& InstallPhysics()
    {
        m_Physics.reset(new RecordingTerrainPhysics());
        return *m_Physics;
    }
    /// No physics module for the rest of the test.
    void RemovePhysics()
    {
        m_PhysicsRemoved = true;
        m_PreviousPhysics = GetIPhysics();
        SetIPhysics(nullptr);
    }

private:
    RecordingGfxDevice m_Device;
    std::unique_ptr<RecordingTerrainPhysics> m_Physics;
    bool m_PhysicsRemoved = false;
    IPhysics* m_PreviousPhysics = nullptr;
};
