#pragma once

#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/LoadOperation.h"

#include <set>
#include <string>
#include <vector>

class OrvelScene;
class PersistentManager;

/// Whether a path that a data file names (an external reference, the file of
/// a Resources object) is a file of the data folder. Built-in resource files
/// and paths inside a mounted archive or in memory are found otherwise.
bool IsDataFolderFile(const std::string& path);

/// The files of the data folder that a serialized file names among its
/// external references and that are not there, once each in the file's
/// order; none when the file does not open.
std::vector<std::string> MissingExternalFiles(PersistentManager& pm, const std::string& path);

/// Loads one scene file and its shared-assets file on the loading thread and
/// integrates them on the main thread: heavy assets in time slices while the
/// load goes on, the rest at once when the load is done and activation is allowed.
class LoadSceneOperation : public LoadOperation
{
public:
    /// mode: 0 single, 1 additive, 2 the player's first scene.
    LoadSceneOperation(OrvelScene* scene, const std::string& sceneFilePath, int mode, bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    bool GetAllowSceneActivation() override { return m_AllowSceneActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation.store(allow); }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    void Perform() override;
    bool IntegrateTimeSliced(int timeoutMS) override;
    void IntegrateMainThread() override;

    /// Closes the streams of the scene and shared-assets files unless they live in memory.
    void UnloadStreams(bool);
    void CleanupMemory();
    void CompleteAwakeSequence();
    void PlayerLoadSceneFromThread();

    OrvelScene* GetScene() const { return m_Scene; }
    const std::string& GetSceneFilePath() const { return m_SceneFilePath; }
    int GetLoadingMode() const { return m_LoadingMode; }

private:
    OrvelScene* m_Scene;
    std::string m_SceneFilePath;
    AwakeFromLoadQueue m_AwakeQueue;
    int m_LoadingMode;
    std::atomic<bool> m_AllowSceneActivation;
    bool m_ActivationStepTaken;
    bool m_MustCompleteNextFrame;
    // The scene file or its shared assets held a reference outside their
    // external references: what was read of the scene is dropped unawoken.
    bool m_ReadDamagedFile = false;
};
