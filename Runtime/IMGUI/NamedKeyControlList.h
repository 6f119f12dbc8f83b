#pragma once

#include <map>
#include <string>

namespace IMGUI
{
/// A named control: its control ID and the window it was named in (-1 none).
struct NamedControl
{
    int ID = 0;
    int windowID = -1;
};

/// The named controls of one display, in name order.
class NamedKeyControlList
{
public:
    /// Names the control; a control has at most one name, so its old name goes.
    void AddNamedControl(const std::string& name, int id, int windowID);
    /// The first name in name order with the ID; empty when none.
    std::string GetNameOfControl(int id) const;
    /// The entry, or null.
    NamedControl* GetControlNamed(const std::string& name);
    void Clear() { m_NamedControls.clear(); }

    std::map<std::string, NamedControl> m_NamedControls;
};
}
