#pragma once

// Fixtures for the tests of the serialized-file reader and the persistent
// manager: a registered test class whose objects can be produced from files,
// a temporary folder, and a file-backed persistent manager installed for the
// test's duration.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/Tests/SerializedFileBuilder.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/TemporaryFolder.h"

/// An asset registered as class 322 (base EditorExtension) for file tests:
/// a few values, a string and a reference. Its calls go into the journal
/// as "<call> <number>".
class FileTestObject : public EditorExtension
{
public:
    static constexpr int kClassID = 322;

    FileTestObject(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ORVEL_NEW(FileTestObject, label)(label, mode);
    }
    static const char* GetTypeString() { return "FileTestObject"; }
    int GetClassIDVirtualInternal() const override { return kClassID; }

    /// Registers the class once and rebuilds the derivation table.
    static void Register()
    {
        if (Object::ClassIDToRTTI(kClassID) != nullptr)
            return;
        Object::RegisterClass(kClassID, 18, "FileTestObject", (int)sizeof(FileTestObject), &PRODUCE, false, false);
        Object::InitializeAllClasses();
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(number, "number");
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
        transfer.Align();
        transfer.Transfer(link, "link");
        if (ExtraField())
            transfer.Transfer(extra, "extra");
        if constexpr (TransferFunction::IsReading())
        {
            if (OnRead())
                OnRead()(*this);
        }
    }

#define FILE_TEST_REDIRECT_1(unused, kind) \
    void VirtualRedirectTransfer(kind& transfer) override { Redirect(transfer); }
#define FILE_TEST_REDIRECT_0(unused, kind)
#define FILE_TEST_REDIRECT(unused, kind, overridable) FILE_TEST_REDIRECT_##overridable(unused, kind)
    ORVEL_TRANSFER_KINDS(FILE_TEST_REDIRECT, unused)
#undef FILE_TEST_REDIRECT
#undef FILE_TEST_REDIRECT_0
#undef FILE_TEST_REDIRECT_1

    void Reset() override
    {
        Record("reset");
        number = 0;
        value = 0.0f;
        text.clear();
        link = PPtr<Object>();
        extra = 0;
    }
    void AwakeFromLoad(AwakeFromLoadMode mode) override { Record("awake" + std::to_string((int)mode)); }
    void AwakeFromLoadThreaded() override { Record("threaded"); }
    void CheckConsistency() override { Record("check"); }

    /// While true, the class has one more field ("extra", an int, at the end).
    static bool& ExtraField()
    {
        static bool extraField = false;
        return extraField;
    }
    /// Called at the end of every read of any object of the class.
    static std::function<void(FileTestObject&)>& OnRead()
    {
        static std::function<void(FileTestObject&)> onRead;
        return onRead;
    }

    int number = 0;
    float value = 0.0f;
    std::string text;
    PPtr<Object> link;
    int extra = 0;

private:
    template<class TransferFunction>
    void Redirect(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::NeedsTypeTree())
            transfer.Transfer(*this, "Base");
        else
            Transfer(transfer);
    }
    // Loading-thread and main-thread calls may meet.
    void Record(const std::string& call)
    {
        static Mutex mutex;
        Mutex::AutoLock lock(mutex);
        Journal().push_back(call + " " + std::to_string(number));
    }
};

/// A scratch folder removed with its files after the test.
class TemporaryFolder : public testsupport::TemporaryFolder
{
public:
    TemporaryFolder() : testsupport::TemporaryFolder("orvel-serialized") {}
    std::string File(const std::string& name) const { return *this / name; }
};

/// Objects of FileTestObject, the file-backed persistent manager installed
/// for the test, and a scratch folder.
class SerializedFileTest : public GameObjectTest
{
protected:
    static void SetUpTestSuite()
    {
        GameObjectTest::SetUpTestSuite();
        FileTestObject::Register();
    }

    void SetUp() override
    {
        GameObjectTest::SetUp();
        FileTestObject::ExtraField() = false;
        FileTestObject::OnRead() = nullptr;
        m_Previous = GetPersistentManagerPtr();
        manager = ORVEL_NEW(PathNamePersistentManager, kMemManager)(2);
        SetPersistentManager(manager);
    }

    void TearDown() override
    {
        FileTestObject::ExtraField() = false;
        FileTestObject::OnRead() = nullptr;
        for (int instanceID : m_Loaded)
        {
            if (Object* object = Object::IDToPointer(instanceID))
                DestroySingleObject(object);
        }
        m_Loaded.clear();
        SetPersistentManager(m_Previous);
        ORVEL_DELETE(manager, kMemManager);
        GameObjectTest::TearDown();
    }

    /// The streamed bytes of a test object; its reference as (fileID, pathID).
    static dynamic_array<uint8_t> TestObjectBytes(int number, float value, const std::string& text, bool bigEndian,
                                                  int32_t linkFileID = 0, int64_t linkPathID = 0)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        SerializedFileBuilder::AppendValue<int32_t>(bytes, number, bigEndian);
        SerializedFileBuilder::AppendValue<float>(bytes, value, bigEndian);
        SerializedFileBuilder::AppendValue<int32_t>(bytes, (int32_t)text.size(), bigEndian);
        bytes.insert(bytes.end(), (const uint8_t*)text.data(), (const uint8_t*)text.data() + text.size());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        SerializedFileBuilder::AppendReference(bytes, linkFileID, linkPathID, bigEndian);
        return bytes;
    }

    /// The current layout of the test class.
    static TypeTree TestObjectTree()
    {
        FileTestObject object(kMemBaseObject, kCreateObjectDefault);
        TypeTree tree;
        GenerateTypeTree(object, &tree, kSerializedFileSource);
        return tree;
    }

    /// A builder holding the test type and objects numbered by path ID.
    static SerializedFileBuilder TestFile(int version, bool bigEndian, const std::vector<int64_t>& pathIDs)
    {
        SerializedFileBuilder builder(version, bigEndian);
        const TypeTree tree = TestObjectTree();
        builder.AddType(FileTestObject::kClassID, &tree);
        for (int64_t pathID : pathIDs)
            builder.AddObject(pathID, FileTestObject::kClassID,
                              TestObjectBytes((int)pathID * 10, 0.5f, "name", bigEndian));
        return builder;
    }

    /// Objects 1 to count; object n links to object n + 1 when chained.
    std::string WriteChain(const std::string& name, int count, bool chained)
    {
        SerializedFileBuilder builder(15, false);
        const TypeTree tree = TestObjectTree();
        builder.AddType(FileTestObject::kClassID, &tree);
        for (int n = 1; n <= count; ++n)
        {
            const int64_t link = chained && n < count ? n + 1 : 0;
            builder.AddObject(n, FileTestObject::kClassID, TestObjectBytes(n, 0.25f, "o" + std::to_string(n), false, 0, link));
        }
        return Write(builder, name);
    }

    int ID(const std::string& path, int64_t local) { return manager->GetInstanceIDFromPathAndFileID(path, local); }


    static std::vector<std::string> Calls(const std::string& call)
    {
        std::vector<std::string> found;
        for (const std::string& entry : Journal())
        {
            if (entry.compare(0, call.size(), call) == 0)
                found.push_back(entry);
        }
        return found;
    }

    /// Whether a recorded line contains text.
    static bool Logged(const ::LogRecorder& log, const std::string& text)
    {
        for (const std::string& entry : log.texts())
        {
            if (entry.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    /// Writes a builder's file into the scratch folder and returns its path.
    std::string Write(const SerializedFileBuilder& builder, const std::string& name)
    {
        const std::string path = folder.File(name);
        EXPECT_TRUE(builder.WriteToFile(path));
        return path;
    }

    /// Destroys the object after the test if it is still live.
    template<class T>
    T* Loaded(T* object)
    {
        if (object != nullptr)
            m_Loaded.push_back(object->GetInstanceID());
        return object;
    }
    void LoadedID(int instanceID) { m_Loaded.push_back(instanceID); }

    TemporaryFolder folder;
    PathNamePersistentManager* manager = nullptr;

private:
    PersistentManager* m_Previous = nullptr;
    std::vector<int> m_Loaded;
};
