#pragma once
// The program's tool libraries: the tool binding over the meeting core, opened from the program's own
// folder, with the presentation host; the plug-in the main window's initialisation calls.
#include <filesystem>
#include <memory>

#include "AppPlugins.h"
#include "PresentationHost.h"
#include "ToolBinding.h"

class ProgramTools final : public IToolLibraries {
public:
    // folder: where the tool libraries are looked for; the program passes its own folder.
    explicit ProgramTools(std::filesystem::path folder);
    ~ProgramTools() override;

    void CreateTools(wxWindow* mainWindow, CMeetingCore& core) override;
    void CreatePresentationHost(wxWindow* mainWindow) override;
    void SetDownloadFolder(const std::string& path) override;
    void Destroy() override;
    ToolBinding* Binding() override { return binding_.get(); }
    void HidePresentationWindow() override;
    void SetPresentationLanguage(const std::string& file) override;
    PPTShare* PresentationHost() override { return presentation_.get(); }

    // The folder of the running program.
    static std::filesystem::path ProgramFolder();

private:
    class CorePort;

    std::filesystem::path folder_;
    std::unique_ptr<CorePort> port_;
    std::unique_ptr<ToolBinding> binding_;
    std::unique_ptr<PPTShare> presentation_;
    CMeetingCore* core_ = nullptr;
    std::string downloadFolder_;
};
