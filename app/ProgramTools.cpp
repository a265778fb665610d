/*
 * Sets up the program's tools over the meeting core and takes them down again. A port object turns
 * the tools' sends and queries into calls on the core and reads of process-wide values.
 * CreateTools must come first, because the presentation host takes its factory and
 * document-sharing calls from the binding made there. Later calls go through the binding or the
 * presentation client and are skipped when these are missing.
 */
#include "ProgramTools.h"

#include <wx/window.h>

#include "ui/WindowMap.h"

#include "ParlevoApp.h"
#include "ParlevoDlg.h"
#include "meeting/ClientConfig.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "sys/RegistryStore.h"

// The send port and commands over the meeting core and the process-wide values.
class ProgramTools::CorePort final : public ToolSendPort, public ToolCommandPort {
public:
    explicit CorePort(CMeetingCore& core) : core_(core) {}
    int SendMeetingData(uint32_t subType, uint32_t user, uint32_t meeting, uint32_t length,
                        const void* data) override {
        return core_.SendMeetingData(subType, user, meeting, length, data);
    }
    uint32_t OwnUserId() const override { return core_.MeetingState().GetOwnUserId(); }
    uint32_t MeetingId() const override { return core_.MeetingState().GetMeetingId(); }
    // Reads the user id kept in the settings, which need not equal OwnUserId, the core's current
    // one; 0 when there is no application object.
    uint32_t SavedUserId() const override { return TheApp() ? TheApp()->Config().userid : 0; }
    uint32_t MainUserId() const override { return ::MainUserId.load(); }
    int32_t MeetingMode() const override { return ::MeetingMode.load(); }
    int SendFloorCommand(const void* record, int length) override {
        return core_.SendFloorCommand(record, length);
    }
    int Send1061(uint32_t meeting, uint32_t user) override { return core_.Send1061(meeting, user); }

private:
    CMeetingCore& core_;
};

ProgramTools::ProgramTools(std::filesystem::path folder) : folder_(std::move(folder)) {}

// Defined here because CorePort is a complete type only in this file, and the owning pointer needs
// that to delete it.
ProgramTools::~ProgramTools() = default;

std::filesystem::path ProgramTools::ProgramFolder() {
    std::error_code ec;
    // The link names the running executable, so the folder does not depend on the working
    // directory: /opt/app/main gives /opt/app. If it cannot be read, the path is empty.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

namespace {
plat::ui::Hwnd HandleOf(wxWindow* mainWindow) {
    auto* dialog = dynamic_cast<CParlevoDlg*>(mainWindow);
    return dialog ? dialog->Handle() : plat::ui::Hwnd{};
}
}  // namespace

void ProgramTools::CreateTools(wxWindow* mainWindow, CMeetingCore& core) {
    core_ = &core;
    port_ = std::make_unique<CorePort>(core);
    // The one port serves as both send port and command port. The binding refers to it, so it has
    // to be made first.
    binding_ = std::make_unique<ToolBinding>(folder_, *port_, *port_);
    binding_->CreateTools(HandleOf(mainWindow), plat::RegistryStore::Instance());
    core.SetLecture(binding_->Lecture());
}

void ProgramTools::CreatePresentationHost(wxWindow* mainWindow) {
    if (!binding_ || !core_) return;
    CMeetingCore& core = *core_;
    // The look-ups hold the core by reference and are called whenever the library asks for a name,
    // so the core must outlive the presentation host.
    PPTShare::Names names{
        [&core](int id) { return core.Directory().GetUserNameText(static_cast<uint32_t>(id)); },
        [&core](int id) { return core.Meetings().GetMeetingName(static_cast<uint32_t>(id)); }};
    const std::string downloads = (std::filesystem::path(TheApp()->Config().folder) / "CPDown").string();
    presentation_ =
        std::make_unique<PPTShare>(HandleOf(mainWindow), binding_->PresentationFactory(),
                                   binding_->DocShare(), binding_->DocShareWindow(), downloads, names);
    core.SetPresentationEvents(presentation_->Events());
    // The listener is a member of the presentation host, so that host must live as long as the
    // document-sharing library may call it.
    if (const FoliantCalls* docShare = binding_->DocShare())
        docShare->setListener(binding_->DocShareWindow(), presentation_->DocShareListener());
}

void ProgramTools::SetDownloadFolder(const std::string& path) {
    if (binding_)
        if (const FoliantCalls* docShare = binding_->DocShare())
            docShare->setDownloadPath(binding_->DocShareWindow(), path.c_str());
}

void ProgramTools::HidePresentationWindow() {
    ICPresentation* client = presentation_ ? presentation_->Presentation() : nullptr;
    if (!client) return;
    plat::ui::Hwnd hwnd{};
    // The window is shrunk to 10 by 10 and moved off the screen, then shown: it is out of sight by
    // its position while the client counts as visible. Moving it first keeps it from flashing up.
    if (client->GetHwnd(&hwnd) == 0)
        if (wxWindow* window = plat::ui::TargetWindow(hwnd)) window->SetSize(-1000, -1000, 10, 10);
    client->Show(true);
}

void ProgramTools::SetPresentationLanguage(const std::string& file) {
    if (ICPresentation* client = presentation_ ? presentation_->Presentation() : nullptr)
        client->SetLanguage(file.c_str());
}

void ProgramTools::Destroy() {
    if (core_) {
        // The core holds the lecture pointer it got from the binding, so it is taken back before
        // the binding is destroyed.
        core_->SetLecture(nullptr);
    }
    if (binding_) binding_->Destroy();
}
