/*
 * Stores a text asset's bytes, filters those the scripting runtime refuses and passes the fields
 * to the serializer. SetScript copies the text into the member first and tries that copy as a
 * managed string, so each early return leaves the full text in place.
 */
#include "Runtime/Objects/TextAsset.h"

#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"

namespace
{
/// Meta flags of the text: hidden, and bit 26.
const TransferMetaFlags kScriptTextMetaFlags = (TransferMetaFlags)67108865;

// An object of another class in the manager's slot counts as no manager, just like null.
bool MonoManagerExists()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kMonoManager);
    return manager != nullptr && manager->IsDerivedFrom(ClassTraits_MonoManager::kClassID);
}
}

TextAsset::TextAsset(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

TextAsset::~TextAsset()
{
}

bool TextAsset::SetScript(const OrvelStr& text, bool actuallyContainsBinaryData)
{
    m_Script.assign(text.data(), text.size());
    if (actuallyContainsBinaryData || !MonoManagerExists())
        return true;
    if (MonoStringNewWrapper(m_Script.c_str()) != nullptr)
        return true;
    // Scripts read the text as a string: keep what is plain ASCII.
    TextAssetString kept;
    kept.reserve(text.size());
    for (char c : text)
    {
        // The cast matters where char is signed, because byte 0xFF would be -1 and pass. As 255 it
        // is dropped, so 'a', 0xFF, 'b' becomes "ab".
        if ((unsigned char)c <= 126)
            kept.push_back(c);
    }
    m_Script.swap(kept);
    return true;
}

const std::string& TextAsset::GetScriptClassName() const
{
    // Static because the caller receives a reference that must outlive the call.
    static const std::string empty;
    return empty;
}

template<class TransferFunction>
void TextAsset::TransferTextAndPath(TransferFunction& transfer)
{
    transfer.Transfer(m_Script, "m_Script", kScriptTextMetaFlags);
    transfer.Transfer(m_PathName, "m_PathName", kHiddenFieldFlag);
}

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A text holds no references.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    TransferTextAndPath(transfer);
}

IMPLEMENT_OBJECT_CLASS(TextAsset, TextAsset)
IMPLEMENT_OBJECT_SERIALIZE(TextAsset)
