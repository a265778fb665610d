#include "BroadcastPlugins.h"

#include <wx/toplevel.h>

#include "AudioSource.h"
#include "BandWithTest.h"
#include "FileSource.h"
#include "FluxDlg.h"
#include "MediaPlayerLibrary.h"
#include "ParlevoApp.h"
#include "ProgramTools.h"
#include "RemoteScreenWindow.h"
#include "ScreenSource.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingCoreParts.h"
#include "ui/WindowMap.h"
#include "video/VideoSource.h"

namespace {

CMeetingCore* Core() {
    CParlevoApp* app = TheApp();
    return app ? app->core.get() : nullptr;
}

// The received broadcast: its window first, so that the view (and its decode worker) goes before it.
class ProgramScreenView final : public ScreenBroadcastViewPort {
public:
    ProgramScreenView()
        : window_([](uint32_t point) {
              if (CMeetingCore* core = Core()) core->SendScreenPointer(&point, sizeof point);
          }),
          view_(&window_) {}
    void OnFragment(const uint8_t* data, uint32_t length) override { view_.OnFragment(data, length); }
    void Hide() override { view_.Hide(); }

private:
    broadcast::RemoteScreenWindow window_;
    broadcast::RemoteScreenView view_;
};

class BandwidthTestDialog final : public IAppDialog {
public:
    void CreateWindow(wxWindow* mainWindow) override {
        dialog_ = new CBandWithTest(mainWindow);
        dialog_->SetLang("test_the_bandwidth");
    }

private:
    CBandWithTest* dialog_ = nullptr;  // a child of the main window
};

class FluxDialog final : public IAppDialog {
public:
    void CreateWindow(wxWindow* mainWindow) override {
        auto rate = [](double (CMeetingClient::*get)()) {
            return [get]() -> double {
                CMeetingCore* core = Core();
                return core ? (core->*get)() : 0;
            };
        };
        CFluxDlg::Rates rates;
        rates.tcpSend = rate(&CMeetingClient::GetTcpSendKbps);
        rates.tcpRecv = rate(&CMeetingClient::GetTcpRecvKbps);
        rates.udpSend = rate(&CMeetingClient::GetUdpSendKbps);
        rates.udpRecv = rate(&CMeetingClient::GetUdpRecvKbps);
        rates.videoSend = [] { return Core() ? Core()->GetVideoSendKbps() : 0; };
        rates.videoRecv = [] { return Core() ? Core()->GetVideoRecvKbps() : 0; };
        auto* dialog = new CFluxDlg(mainWindow, std::move(rates));
        dialog->SetLang("flux_test");
    }
};

// The program's one media-file listener, made when a file is first played (the core exists by then).
class FileSourceSlot final : public IAppDialog {
public:
    void CreateWindow(wxWindow*) override {}
    broadcast::CFileSource& Listener() {
        if (!listener_) {
            CMeetingCore* core = Core();
            broadcast::CFileSource::Links links;
            if (core) {
                links.encoder = dynamic_cast<broadcast::FileSourceEncoder*>(core->FileEncoder());
                links.fileVideoActive = [core](bool on) {
                    if (auto* video = dynamic_cast<video::CVideoSource*>(core->VideoCapture()))
                        video->SetFileSourceActive(on);
                };
                links.audioMixing = [core](bool on) {
                    if (auto* audio = dynamic_cast<CAudioSource*>(core->AudioCapture())) audio->SetMixing(on);
                };
                links.mixIn = [core](const uint8_t* pcm, unsigned length) {
                    if (auto* audio = dynamic_cast<CAudioSource*>(core->AudioCapture()))
                        audio->MixIn(reinterpret_cast<const char*>(pcm), length);
                };
            }
            listener_ = std::make_unique<broadcast::CFileSource>(std::move(links));
        }
        return *listener_;
    }

private:
    std::unique_ptr<broadcast::CFileSource> listener_;
};

FileSourceSlot* fileSourceSlot = nullptr;

void AddBroadcastMakers(MeetingCoreParts& parts) {
    parts.makeScreenView = [] { return std::make_unique<ProgramScreenView>(); };
    parts.makeScreenSource = [](CAVDest& sink) {
        broadcast::CScreenSource::Links links;
        auto* core = dynamic_cast<CMeetingCore*>(&sink);
        links.continuousEnded = [core] {
            if (core) core->SendScreenBroadcastEnded();
        };
        return std::make_unique<broadcast::CScreenSource>(&sink, std::move(links));
    };
    parts.makeFileEncoder = [](CAVDest& sink, int quality, int keyFactor) {
        return std::make_unique<broadcast::FileSourceEncoder>(&sink, quality, keyFactor);
    };
}

}  // namespace

void RegisterBroadcastPlugins(AppPlugins& plugins) {
    auto engine = plugins.mediaEngine;
    plugins.mediaEngine = [engine](MeetingCoreParts& parts, ClientConfig& config) {
        if (engine) engine(parts, config);
        AddBroadcastMakers(parts);
    };
    plugins.bandwidthTest = [] { return std::make_unique<BandwidthTestDialog>(); };
    plugins.fluxDialog = [] { return std::make_unique<FluxDialog>(); };
    plugins.fileSource = [] {
        auto slot = std::make_unique<FileSourceSlot>();
        fileSourceSlot = slot.get();
        return slot;
    };
}

plat::ui::Hwnd PlayMediaFile() {
    static MediaPlayerLibrary player(ProgramTools::ProgramFolder());
    if (!fileSourceSlot) return {};
    const plat::ui::Hwnd window = player.Play(&fileSourceSlot->Listener());
    if (auto* frame = dynamic_cast<wxTopLevelWindow*>(plat::ui::TargetWindow(window)))
        frame->SetWindowStyleFlag(frame->GetWindowStyleFlag() | wxSTAY_ON_TOP);
    return window;
}
