#pragma once

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Objects/NamedObject.h"

/// The text a text asset keeps: it lives as long as the asset, which may be
/// loaded on one thread and destroyed on another, so it is not temporary
/// memory (an OrvelStr is released on the thread that made it).
typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemTextAsset, 16> > TextAssetString;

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
    void SetScriptDontDirty(const OrvelStr& text) { m_Script.assign(text.data(), text.size()); }
    const TextAssetString& GetScript() const { return m_Script; }

    /// The managed class name of a script asset; "" for a plain text.
    virtual const std::string& GetScriptClassName() const;

    const TextAssetString& GetPathName() const { return m_PathName; }
    void SetPathName(const OrvelStr& path) { m_PathName.assign(path.data(), path.size()); }

protected:
    /// The text asset's own fields; script assets leave the text out.
    template<class TransferFunction>
    void TransferTextAndPath(TransferFunction& transfer);

    TextAssetString m_PathName;
    TextAssetString m_Script;
};
