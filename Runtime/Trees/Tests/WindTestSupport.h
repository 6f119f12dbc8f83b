#pragma once

// Shared helpers of the wind tests: type trees of a value, the floats of a
// wind's shader table, and fixtures that make game objects with wind zones.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Trees/SpeedTreeWind.h"
#include "Runtime/Trees/SpeedTreeWindManager.h"
#include "Runtime/Trees/WindZone.h"

namespace windtests
{
/// The type tree of value, rooted at "Base".
template<class T>
TypeTree GenerateWindTypeTree(T& value)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &value, (int)sizeof(T));
    proxy.BeginTransfer("Base", T::GetTypeString(), &value, kNoTransferFlags);
    value.Transfer(proxy);
    proxy.EndTransfer();
    return tree;
}

/// Component c (x 0 … w 3) of table vector n.
inline float TableValue(const SpeedTreeWind& wind, int n, int c)
{
    return wind.GetShaderTable()[4 * n + c];
}

/// A wind whose oscillation curve k reads k + i / 10 at point i, and whose other curves read 100 + i.
inline SpeedTreeWind MakeCurvedWind()
{
    SpeedTreeWind wind;
    for (int k = 0; k < SpeedTreeWind::kOscillationComponents; ++k)
        for (int i = 0; i < SpeedTreeWind::kCurvePoints; ++i)
            wind.m_sParams.m_afOscillation[k][i] = (float)k + 0.1f * (float)i;
    for (int i = 0; i < SpeedTreeWind::kCurvePoints; ++i)
        wind.m_sParams.m_afGlobalDistance[i] = 100.0f + (float)i;
    return wind;
}

/// Game objects with wind zones; zones and objects go with each test.
class WindZoneTest : public GameObjectTest
{
protected:
    static void SetUpTestSuite()
    {
        GameObjectTest::SetUpTestSuite();
        Lumora::CommonPropertyNames::StaticInitialize();
        SpeedTreeWindManager::GetInstance();
    }

    /// An active zone of the mode at position, its forward axis turned by yawDegrees about y.
    WindZone& NewZone(int mode, const Vector3f& position, float yawDegrees = 0.0f, bool active = true)
    {
        Orvel::GameObject& go = NewGameObject("Zone", false);
        Transform& transform = go.GetComponentTransform();
        transform.SetPosition(position);
        const float half = yawDegrees * 3.14159265f / 360.0f;
        transform.SetRotation(Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
        WindZone& zone = *static_cast<WindZone*>(AddComponentUnchecked(go, ClassTraits_WindZone::kClassID, nullptr, nullptr));
        zone.SetMode((WindZone::WindZoneMode)mode);
        if (active)
            go.Activate();
        return zone;
    }

    /// The listed zones, first to last.
    static std::vector<const WindZone*> ListedZones()
    {
        std::vector<const WindZone*> zones;
        WindManager::WindZoneList& list = WindManager::GetInstance().GetList();
        for (WindManager::WindZoneList::iterator it = list.begin(); it != list.end(); ++it)
            zones.push_back(it->GetData());
        return zones;
    }
};
}
