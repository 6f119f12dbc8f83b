/*
 * Maps control names to an ID and window, keeping at most one name per ID.
 */
#include "Runtime/IMGUI/NamedKeyControlList.h"

namespace IMGUI
{
void NamedKeyControlList::AddNamedControl(const std::string& name, int id, int windowID)
{
    for (auto it = m_NamedControls.begin(); it != m_NamedControls.end(); ++it)
    {
        if (it->second.ID == id)
        {
            // Drops the ID's old name first: if ID 7 was "a" and is added as "b", only "b"
            // remains. Erasing invalidates the iterator, hence the break.
            m_NamedControls.erase(it);
            break;
        }
    }
    // A name already in use is overwritten with the new ID and window.
    NamedControl& control = m_NamedControls[name];
    control.ID = id;
    control.windowID = windowID;
}

std::string NamedKeyControlList::GetNameOfControl(int id) const
{
    for (const auto& entry : m_NamedControls)
        if (entry.second.ID == id)
            return entry.first;
    return std::string();
}

NamedControl* NamedKeyControlList::GetControlNamed(const std::string& name)
{
    auto it = m_NamedControls.find(name);
    return it == m_NamedControls.end() ? nullptr : &it->second;
}
}
