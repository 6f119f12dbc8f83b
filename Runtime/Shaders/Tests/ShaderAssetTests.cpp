/*
 * Follows shader assets from stored bytes or source text to a parsed shader, and covers the script
 * mapper that finds shaders by name. A loaded shader is awoken on the loading thread, read with
 * its program blob decompressed, then parsed by the main-thread awake, which frees the blob. Text
 * that cannot be used leaves the shader on a shared error form owned by the default shader. The
 * tests share global state, namely the maximum LOD, the default shader, the log handler and the
 * mapper, so each must put back what it changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/LumoraParserContext.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Lumora/Program.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

using namespace ShaderTests;

namespace
{
// The program code is given inline, so a pass built from it needs no blob.
const char* const kAssetPrograms = " Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } ";

std::string PlainPass()
{
    return std::string("Pass { ") + kAssetPrograms + " }\n";
}

/// A text whose programs come from blob entries 0 and 1.
std::string BlobText(const std::string& name)
{
    return ShaderText(name, "SubShader { Pass { Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
                            "Program \"fp\" { SubProgram { GpuProgramIndex 1 } } } }");
}

std::vector<std::string> s_Console;
// Lines longer than 511 characters are cut to fit the buffer. Each call adds one entry, so a
// message logged in two calls shows up as two entries.
bool CaptureConsole(LogType, const char* format, va_list args)
{
    char text[512];
    vsnprintf(text, sizeof(text), format, args);
    s_Console.push_back(text);
    return false;
}

// Gives each test a device, a program factory and clean globals. Shaders local to a test body are
// already destroyed when TearDown runs, so it works only through the static functions.
class ShaderAsset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureShaderSystem();
        factory.Install();
        // This is the largest int, so no sub-shader is ruled out by its LOD unless a test lowers
        // the limit.
        Lumora::g_GlobalMaximumShaderLOD = 2147483647;
        s_Console.clear();
    }
    void TearDown() override
    {
        // Also done here because a failed ASSERT leaves the test body early and could leave the
        // handler installed.
        SetLogEntryHandler(nullptr);
        // The error form may be absent: some tests never install one, and one test deletes it
        // itself.
        if (Shader::GetDefaultLumoraShader() != nullptr)
            Shader::DeleteDefaultLumoraShader();
        Shader::SetDefault(nullptr);
    }

    /// Makes errorShader the error shader, parsed from a plain text.
    void InstallErrorShader(ShaderObject& errorShader, const std::string& body)
    {
        // The text is parsed before the shader becomes the default, so a broken error shader is
        // never installed. A failed ASSERT returns only from this helper, and the calling test
        // carries on.
        errorShader->SetScript(OrvelStr(ShaderText("Hidden/Error", body).c_str()));
        ASSERT_TRUE(errorShader->IsSupported());
        Shader::SetDefault(errorShader);
    }

    // Declared before the factory, the device is constructed first and destroyed last.
    ShaderTestDevice device;
    ProgramFactory factory;
};

std::vector<std::string> TopLevelFieldNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    // Only the direct children of the root are visited; fields nested inside them are not listed.
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        names.push_back(field.Name());
    return names;
}
}

TEST_F(ShaderAsset, StoredShaderLoadsParsesAndFreesItsBlob)
{
    // Entry 0 carries recognisable code for the vertex program and entry 1 serves the fragment
    // program, matching the GpuProgramIndex values in BlobText.
    const std::vector<uint8_t> blob = MakeShaderBlob({ BlobWriter::Minimal(5, {}, "stored vertex"), BlobWriter::Minimal(5) });
    const std::vector<uint8_t> compressed = CompressBlob(blob);
    const dynamic_array<uint8_t> bytes =
        StoredShaderBytes("stored", BlobText("Test/Stored"), compressed, (uint32_t)blob.size(), true);

    // The loading thread's order: made in mode 1, awoken there, read, awoken on the main thread.
    ShaderObject shader(kCreateObjectFromNonMainThread);
    // The threaded awake leaves the shader without a parsed form and marked as needing a parse.
    // The main-thread awake relies on that mark.
    shader->AwakeFromLoadThreaded();
    EXPECT_EQ(nullptr, shader->GetParsedShader());
    EXPECT_TRUE(shader->NeedsParsing());
    ReadStreamedShader<StreamedBinaryRead<false> >(bytes, *shader);
    // The size equals that of the uncompressed blob, so decompression happens during the read and
    // not at parse time.
    EXPECT_EQ(blob.size(), shader->GetSubProgramBlob().size());
    EXPECT_TRUE(shader->GetShaderIsBaked());
    const uint8_t* data = nullptr;
    size_t size = 0;
    EXPECT_TRUE(shader->GetBlobData(1, &data, &size));

    shader->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_NE(nullptr, shader->GetParsedShader());
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ("Test/Stored", shader->GetName());
    EXPECT_EQ("Test/Stored", shader->GetScriptClassName());
    EXPECT_TRUE(shader->GetSubProgramBlob().empty());
    // Zero capacity shows that the memory itself was released, which clearing the array alone
    // would not do.
    EXPECT_EQ(0u, shader->GetSubProgramBlob().capacity());
    ASSERT_FALSE(factory.createdCode.empty());
    EXPECT_EQ("stored vertex", factory.createdCode.front());

    // A second awake of a parsed shader does nothing.
    Lumora::IntShader* parsed = shader->GetParsedShader();
    shader->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(parsed, shader->GetParsedShader());
}

TEST_F(ShaderAsset, EmptyBlobOrSizeZeroParsesWithoutPrograms)
{
    const std::vector<uint8_t> blob =
        MakeShaderBlob({ BlobWriter::Minimal(5, {}, "blob code"), BlobWriter::Minimal(5, {}, "blob code") });
    const std::vector<uint8_t> compressed = CompressBlob(blob);
    // Either condition alone must leave the blob empty: no stored bytes with a real size, or real
    // bytes with a size of 0.
    const struct
    {
        std::vector<uint8_t> stored;
        uint32_t size;
    } cases[] = { { {}, (uint32_t)blob.size() }, { compressed, 0 } };
    for (const auto& c : cases)
    {
        ShaderObject shader(kCreateObjectFromNonMainThread);
        shader->AwakeFromLoadThreaded();
        ReadStreamedShader<StreamedBinaryRead<false> >(
            StoredShaderBytes("s", BlobText("Test/NoPrograms"), c.stored, c.size, true), *shader);
        EXPECT_TRUE(shader->GetSubProgramBlob().empty());
        // Cleared for each case so that only programs created by this awake are searched. The list
        // may hold other code, so the check is for the absence of "blob code", not for an empty
        // list.
        factory.createdCode.clear();
        shader->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(factory.createdCode.end(),
                  std::find(factory.createdCode.begin(), factory.createdCode.end(), std::string("blob code")));
        EXPECT_STREQ("Test/NoPrograms", shader->GetName());
    }
}

TEST_F(ShaderAsset, WrittenShaderCarriesItsTextAndNoPrograms)
{
    ShaderObject shader;
    const std::vector<uint8_t> blob = MakeShaderBlob({ BlobWriter::Minimal(5) });
    shader->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
    shader->SetScriptDontDirty(OrvelStr("Shader \"Test/Written\" { }"));
    // Set to false on purpose: the copy still reads true, so the writer does not pass this value
    // through.
    shader->SetShaderIsBaked(false);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*shader, &bytes);

    ShaderObject copy;
    ReadObjectFromVector(copy.get(), bytes);
    EXPECT_TRUE(copy->GetShaderIsBaked());
    // The source shader did hold a blob, so an empty one here shows that writing leaves the
    // programs out.
    EXPECT_TRUE(copy->GetSubProgramBlob().empty());
    EXPECT_EQ(shader->GetScript(), copy->GetScript());

    TypeTree tree;
    GenerateTypeTree(*shader, &tree);
    EXPECT_STREQ("Base", tree.Root().Name());
    EXPECT_STREQ("Shader", tree.Root().Type());
    // The order matters as much as the names, because it is the order in which the fields lie in
    // the stored bytes.
    EXPECT_EQ((std::vector<std::string>{ "m_Name", "m_Script", "m_PathName", "decompressedSize", "m_SubProgramBlob",
                                         "m_Dependencies", "m_ShaderIsBaked" }),
              TopLevelFieldNames(tree));

    // The type-tree reader of a stored shader with a blob decompresses it.
    const dynamic_array<uint8_t> stored =
        StoredShaderBytes("s", BlobText("Test/Tree"), CompressBlob(blob), (uint32_t)blob.size(), true);
    ShaderObject viaTree;
    // The reader takes a non-const reference, hence the cast on the const array.
    MemoryCacheReader source(const_cast<dynamic_array<uint8_t>&>(stored));
    SafeBinaryRead transfer;
    // The tree generated from the other shader describes the layout of these bytes, so it must
    // match what StoredShaderBytes produced.
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)stored.size(), kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, stored.size());
    TransferObjectRoot(*viaTree, transfer);
    reader.End();
    EXPECT_EQ(blob.size(), viaTree->GetSubProgramBlob().size());
}

TEST_F(ShaderAsset, UnusableTextFallsBackWithTwoConsoleLines)
{
    ShaderObject errorShader;
    InstallErrorShader(errorShader, "SubShader { " + PlainPass() + "}");
    // The counter is global and may already have moved, so only its increase is compared. One
    // failed SetScript must add exactly one reset.
    const int resets = Orvel::Material::GetResetAllMaterialsCachedPassesCount();
    ShaderObject shader;
    SetLogEntryHandler(&CaptureConsole);
    // The only pass has no programs and the fallback is off, so nothing usable remains and
    // SetScript returns false.
    EXPECT_FALSE(shader->SetScript(OrvelStr(ShaderText("Test/Unusable", "SubShader { Pass { } } Fallback Off").c_str())));
    SetLogEntryHandler(nullptr);
    EXPECT_EQ(resets + 1, Orvel::Material::GetResetAllMaterialsCachedPassesCount());
    EXPECT_FALSE(shader->IsSupported());
    // The shader does not get an error form of its own; it points at the shared one, which it must
    // not delete.
    EXPECT_EQ(Shader::GetDefaultLumoraShader(), shader->GetParsedShader());
    // The parser reports the pass first; the shader's own two lines end the output.
    ASSERT_GE(s_Console.size(), 2u);
    EXPECT_EQ("WARNING: Shader ", s_Console[s_Console.size() - 2]);
    EXPECT_EQ("Unsupported: 'Test/Unusable' - Setting to default shader.\n", s_Console.back());

    // A syntax error ends on the error form as well.
    EXPECT_FALSE(shader->SetScript(OrvelStr("Shader \"Test/Broken\" { SubShader {")));
    EXPECT_FALSE(shader->IsSupported());
    // A usable text brings the shader back.
    EXPECT_TRUE(shader->SetScript(OrvelStr(ShaderText("Test/Usable", "SubShader { " + PlainPass() + "}").c_str())));
    EXPECT_TRUE(shader->IsSupported());
}

TEST_F(ShaderAsset, DestroyingTheErrorShaderClearsTheGlobal)
{
    ShaderObject errorShader;
    InstallErrorShader(errorShader, "SubShader { " + PlainPass() + "}");
    EXPECT_EQ(errorShader.get(), Shader::GetDefault());
    // The parsed error form goes first, then the shader that supplied it. Destroying that shader
    // has to clear the global, or GetDefault would return a dangling pointer.
    Shader::DeleteDefaultLumoraShader();
    errorShader.Destroy();
    EXPECT_EQ(nullptr, Shader::GetDefault());
}

TEST_F(ShaderAsset, LoadingThreadNeverTouchesTheErrorForm)
{
    ShaderObject errorShader;
    // The two LODs make the selection visible. Without a limit index 0 is active; with a maximum
    // of 250, LOD 600 is too high and LOD 100 fits, giving index 1.
    InstallErrorShader(errorShader, "SubShader { LOD 600 " + PlainPass() + "} SubShader { LOD 100 " + PlainPass() + "}");
    Lumora::IntShader* form = Shader::GetDefaultLumoraShader();
    EXPECT_EQ(0, form->GetActiveSubShaderIndex());
    // A lower global maximum, not yet applied to the form.
    Lumora::g_GlobalMaximumShaderLOD = 250;
    {
        ShaderObject loading(kCreateObjectFromNonMainThread);
        // Until it is awoken, a new shader already points at the shared form. The threaded awake
        // then drops that pointer without touching the form.
        EXPECT_EQ(form, loading->GetParsedShader());
        EXPECT_EQ(0, form->GetActiveSubShaderIndex()) << "made on the loading thread: the form is not selected";
        loading->AwakeFromLoadThreaded();
        EXPECT_EQ(nullptr, loading->GetParsedShader());
        EXPECT_EQ(0, form->GetActiveSubShaderIndex());
    }
    ShaderObject mainThread;
    EXPECT_EQ(1, form->GetActiveSubShaderIndex()) << "made on the main thread: the form selects again";
    Lumora::g_GlobalMaximumShaderLOD = 2147483647;
}

TEST_F(ShaderAsset, DependenciesByName)
{
    ShaderObject base;
    base->SetScript(OrvelStr(ShaderText("Test/DepBase", "SubShader { " + PlainPass() + "}").c_str()));
    // Registering the shader lets the dependency be found by its name.
    EnsureScriptMapper().AddShader(*base);
    ShaderObject user;
    // An unbaked shader may look beyond its stored dependencies, which the lookup of
    // "Test/DepBase" needs.
    user->SetShaderIsBaked(false);
    user->SetScript(OrvelStr(
        ShaderText("Test/DepUser", "SubShader { " + PlainPass() + "} Dependency \"Base\" = \"Test/DepBase\"").c_str()));
    EXPECT_EQ(base.get(), user->GetDependency("Base"));
    EXPECT_EQ(nullptr, user->GetDependency("Other"));
    ShaderPropertySheet* sheet = user->CreatePropertySheet(kMemShader);
    ASSERT_NE(nullptr, sheet);
    // The sheet belongs to the caller and is freed with the label it was created with.
    ORVEL_DELETE(sheet, kMemShader);
    // The mapper outlives this test, so the entry is removed before the shader it refers to is
    // destroyed.
    GetScriptMapper().GetShaders().Remove(base->GetInstanceID());
}

TEST(CGProgramTests, NameIsTheLastPathComponent)
{
    EnsureObjectModel();
    CGProgram* program =
        static_cast<CGProgram*>(Object::Produce(ClassTraits_CGProgram::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, program);
    // The class name is what follows the last slash, here "c", while the full text is kept.
    // Without a slash the whole text is the name.
    program->SetCGProgram("a/b/c");
    EXPECT_EQ("c", program->GetScriptClassName());
    EXPECT_EQ("a/b/c", program->GetProgramText());
    program->SetCGProgram("abc");
    EXPECT_EQ("abc", program->GetScriptClassName());
    EXPECT_EQ(109, program->GetClassIDVirtualInternal());
    LockObjectCreation();
    delete_object_internal(program);
    UnlockObjectCreation();
}

namespace
{
ScriptMapper* NewScriptMapper()
{
    // The object model must exist before an object can be produced. The caller owns the result and
    // passes it to DeleteObject.
    EnsureObjectModel();
    return static_cast<ScriptMapper*>(
        Object::Produce(ClassTraits_ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

void DeleteObject(Object* object)
{
    LockObjectCreation();
    delete_object_internal(object);
    UnlockObjectCreation();
}

void AppendU32(dynamic_array<uint8_t>& bytes, uint32_t value)
{
    // The bytes are copied in the machine's own order.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + 4);
}

/// One stored pair of the shader table: the reference (instance ID, path 0) and the aligned name.
void AppendEntry(dynamic_array<uint8_t>& bytes, int instanceID, const std::string& name)
{
    AppendU32(bytes, (uint32_t)instanceID);
    // These two words make up the 64-bit path of the reference.
    AppendU32(bytes, 0);
    AppendU32(bytes, 0);
    AppendU32(bytes, (uint32_t)name.size());
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(name.data()), reinterpret_cast<const uint8_t*>(name.data()) + name.size());
    // Padding follows the length of the whole buffer, so entries stay aligned only if the first
    // one starts on a multiple of 4. "First" takes 16 + 5 = 21 bytes and is padded to 24.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}
}

TEST_F(ShaderAsset, ScriptMapperTableTransfer)
{
    ShaderObject first, second;
    ScriptMapper* empty = NewScriptMapper();
    dynamic_array<uint8_t> emptyBytes(kMemTempAlloc);
    WriteObjectToVector(*empty, &emptyBytes);
    // The manager's own fields, then count 0 and the preload flag.
    ASSERT_GE(emptyBytes.size(), 5u);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Dropping the last 5 bytes, a 4-byte count and a 1-byte flag, keeps the manager's own fields
    // so that a hand-made table can follow them.
    bytes.assign(emptyBytes.begin(), emptyBytes.end() - 5);
    AppendU32(bytes, 3);
    AppendEntry(bytes, first->GetInstanceID(), "First");
    AppendEntry(bytes, first->GetInstanceID(), "Again");
    AppendEntry(bytes, second->GetInstanceID(), "Second");
    bytes.push_back(1);

    ScriptMapper* read = NewScriptMapper();
    ReadObjectFromVector(read, bytes);
    EXPECT_TRUE(read->GetPreloadShaders());
    // Three pairs were stored, but two name the same shader, so two entries remain.
    ASSERT_EQ(2u, read->GetShaders().GetObjectToName().size());
    EXPECT_EQ(first.get(), read->FindShader("First")) << "the first name of a reference is kept";
    EXPECT_EQ(nullptr, read->FindShader("Again"));
    EXPECT_EQ(second.get(), read->FindShader("Second"));

    // Written back: the same table, in instance-ID order.
    dynamic_array<uint8_t> written(kMemTempAlloc);
    WriteObjectToVector(*read, &written);
    ScriptMapper* again = NewScriptMapper();
    ReadObjectFromVector(again, written);
    EXPECT_EQ(second.get(), again->FindShader("Second"));

    // With the skip flag a fresh manager (no preloading) skips the table and reads the flag.
    dynamic_array<uint8_t> skipped(kMemTempAlloc);
    // Preloading is turned off because the skip flag leaves the table out only for a manager that
    // does not preload.
    read->SetPreloadShaders(false);
    WriteObjectToVector(*read, &skipped, kSkipShaderTableUnlessPreloaded);
    // The 4 missing bytes are the table's count; the preload flag is still written.
    EXPECT_EQ(emptyBytes.size() - 4, skipped.size());
    ScriptMapper* fresh = NewScriptMapper();
    ReadObjectFromVector(fresh, written, kSkipShaderTableUnlessPreloaded);
    // The bytes in written do contain both pairs, so an empty table shows that they were skipped,
    // not that they were absent.
    EXPECT_TRUE(fresh->GetShaders().GetObjectToName().empty());
    EXPECT_EQ(nullptr, fresh->FindShader("Second"));

    DeleteObject(empty);
    DeleteObject(read);
    DeleteObject(again);
    DeleteObject(fresh);
}

TEST_F(ShaderAsset, BakedShadersSearchOnlyTheirDependencies)
{
    ShaderObject registered;
    registered->SetScript(OrvelStr(ShaderText("Test/Registered", "SubShader { " + PlainPass() + "}").c_str()));
    EnsureScriptMapper().AddShader(*registered);
    std::vector<PPtr<Shader> > none;
    // The shader is registered, yet a baked search with an empty list neither finds it nor adds
    // it.
    EXPECT_EQ(nullptr, FindLumoraShader("Test/Registered", none, true));
    EXPECT_TRUE(none.empty());
    std::vector<PPtr<Shader> > found;
    // An unbaked search goes to the mapper and records its find in the list. Repeating it must not
    // add a duplicate, and the recorded entry then lets the baked search succeed.
    EXPECT_EQ(registered.get(), FindLumoraShader("Test/Registered", found, false));
    EXPECT_EQ(registered.get(), FindLumoraShader("Test/Registered", found, false));
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(registered.get(), FindLumoraShader("Test/Registered", found, true));

    // A pending dependency is parsed when it is searched; the caller's name stays.
    ShaderObject pending(kCreateObjectFromNonMainThread);
    pending->AwakeFromLoadThreaded();
    // SetScriptDontDirty stores the text but leaves the shader waiting for its parse, where
    // SetScript would parse at once.
    pending->SetScriptDontDirty(OrvelStr(ShaderText("Test/Pending", "SubShader { " + PlainPass() + "}").c_str()));
    std::vector<PPtr<Shader> > dependencies(1, PPtr<Shader>(pending.get()));
    // Parsing the dependency happens in the middle of the caller's own work, so this global name
    // has to be the same afterwards.
    g_LastParsedShaderName = "Caller";
    EXPECT_EQ(pending.get(), FindLumoraShader("Test/Pending", dependencies, true));
    EXPECT_FALSE(pending->NeedsParsing());
    EXPECT_EQ("Caller", g_LastParsedShaderName);
    GetScriptMapper().GetShaders().Remove(registered->GetInstanceID());
}
