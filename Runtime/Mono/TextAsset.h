#pragma once

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Objects/NamedObject.h"

/// A text or a block of bytes from the project (class 49); the base of script
/// assets. The bytes may be anything, zeros included.
class TextAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    TextAsset(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TextAsset() override;

    /// Stores the text. Unless it is declared binary, a text the scripting
    /// runtime refuses as a string (not valid UTF-8) keeps only its bytes up
    /// to 126. Before the runtime starts nothing is filtered. Returns true.
    virtual bool SetScript(const OrvelStr& text, bool actuallyContainsBinaryData);
    virtual bool SetScript(const OrvelStr& text) { return SetScript(text, false); }
    /// Stores the text as it is.
    void SetScriptDontDirty(const OrvelStr& text) { m_Script = text; }
    const OrvelStr& GetScript() const { return m_Script; }

    /// The managed class name of a script asset; "" for a plain text.
    virtual const std::string& GetScriptClassName() const;

    const OrvelStr& GetPathName() const { return m_PathName; }
    void SetPathName(const OrvelStr& path) { m_PathName = path; }

protected:
    /// The text asset's own fields; script assets leave the text out.
    template<class TransferFunction>
    void TransferTextAndPath(TransferFunction& transfer);

    OrvelStr m_PathName;
    OrvelStr m_Script;
};
