/*
 * Registers the broadcast, bandwidth, flux and media-file parts, and opens the media player and
 * the video quality dialog. The parts reach the meeting core through Core() or through a pointer
 * captured when their links are made. Two file-level pointers join the halves: the fileSource
 * maker sets fileSourceSlot for PlayMediaFile, and the bandwidth dialog's CreateWindow sets
 * bandwidthDialog for the quality dialog's test. Until they are set, those functions do nothing
 * for that part.
 */
#include "BroadcastPlugins.h"

#include <wx/toplevel.h>

#include "AudioSource.h"
#include "BandWithTest.h"
#include "FileSource.h"
#include "FluxClient.h"
#include "FluxDlg.h"
#include "MediaPlayerLibrary.h"
#include "ParlevoApp.h"
#include "ProgramTools.h"
#include "RemoteScreenWindow.h"
#include "ScreenSource.h"
#include "VideoQualitySetDlg.h"
#include "base/ByteOrder.h"
#include "meeting/ClientConfig.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingCoreParts.h"
#include "ui/WindowMap.h"
#include "video/VideoSource.h"

namespace {

// Null before the application or its core exists, so callers test the result at each use.
CMeetingCore* Core() {
    CParlevoApp* app = TheApp();
    return app ? app->core.get() : nullptr;
}

// The received broadcast: its window first, so that the view (and its decode worker) goes before it.
class ProgramScreenView final : public ScreenBroadcastViewPort {
public:
    ProgramScreenView()
        : window_([](uint32_t point) {
              // The point goes out as the four bytes it has in memory, and is dropped while there
              // is no core.
              if (CMeetingCore* core = Core()) core->SendScreenPointer(&point, sizeof point);
          }),
          view_(&window_) {}
    void OnFragment(const uint8_t* data, uint32_t length) override { view_.OnFragment(data, length); }
    void Hide() override { view_.Hide(); }
    void Reset() override { view_.Reset(); }

private:
    // Members are built in the order declared, so window_ must stay above view_, which is given
    // its address.
    broadcast::RemoteScreenWindow window_;
    broadcast::RemoteScreenView view_;
};

CBandWithTest* bandwidthDialog = nullptr;  // a child of the main window

class BandwidthTestDialog final : public IAppDialog {
public:
    void CreateWindow(wxWindow* mainWindow) override {
        bandwidthDialog = new CBandWithTest(mainWindow);
        bandwidthDialog->SetLang("test_the_bandwidth");
    }
};

class FluxDialog final : public IAppDialog {
public:
    void CreateWindow(wxWindow* mainWindow) override {
        // Turns a member function of the client into a rate reader. The reader looks the core up
        // at each call, so it can be made before the core and reads 0 without one.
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
        // The links are fixed at the first call. A core must exist by then, or the listener keeps
        // empty links; a core made later is not picked up, since the closures hold this one's
        // address.
        if (!listener_) {
            CMeetingCore* core = Core();
            broadcast::CFileSource::Links links;
            if (core) {
                links.encoder = dynamic_cast<broadcast::FileSourceEncoder*>(core->FileEncoder());
                // The capture is asked for at each call, not kept, so a source replaced in the
                // meantime is still reached; without one of the expected type the call has no
                // effect.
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
        // The sink is expected to be the core itself; with any other sink the cast gives null and
        // the end of the broadcast is not reported.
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
    // Copied before the slot is overwritten; going through plugins.mediaEngine inside the new
    // function would make it call itself. The earlier maker runs first, so the three broadcast
    // makers replace any it set. A later plain assignment to the slot would lose both.
    auto engine = plugins.mediaEngine;
    plugins.mediaEngine = [engine](MeetingCoreParts& parts, ClientConfig& config) {
        if (engine) engine(parts, config);
        AddBroadcastMakers(parts);
    };
    plugins.bandwidthTest = [] { return std::make_unique<BandwidthTestDialog>(); };
    plugins.fluxDialog = [] { return std::make_unique<FluxDialog>(); };
    plugins.fileSource = [] {
        auto slot = std::make_unique<FileSourceSlot>();
        // A plain pointer beside the owner's unique_ptr: valid only as long as the application
        // keeps the slot.
        fileSourceSlot = slot.get();
        return slot;
    };
}

plat::ui::Hwnd PlayMediaFile() {
    // Made at the first call and kept until the program ends, so the program folder is read once.
    static MediaPlayerLibrary player(ProgramTools::ProgramFolder());
    if (!fileSourceSlot) return {};
    const plat::ui::Hwnd window = player.Play(&fileSourceSlot->Listener());
    // The cast gives null when the handle leads to no top-level window, and the style is then left
    // alone. The new flag is added to the present ones so that none is lost.
    if (auto* frame = dynamic_cast<wxTopLevelWindow*>(plat::ui::TargetWindow(window)))
        frame->SetWindowStyleFlag(frame->GetWindowStyleFlag() | wxSTAY_ON_TOP);
    return window;
}

int ShowVideoQualityDialog(wxWindow* parent) {
    CParlevoApp* app = TheApp();
    CMeetingCore* core = Core();
    if (!app || !core) return plat::ui::IDCANCEL;
    auto camera = [core] { return dynamic_cast<video::CVideoSource*>(core->VideoCapture()); };
    CVideoQualitySetDlg::Links links;
    links.config = &app->Config();
    links.captureSizes = [camera] {
        std::vector<std::pair<int, int>> sizes;
        // Each pair comes from bytes 16 to 19 and 20 to 23 of a record, least significant byte
        // first: 80 02 00 00 (hex) reads as 640. A record must therefore hold at least 24 bytes.
        // Without a camera source the list is empty.
        if (video::CVideoSource* source = camera())
            for (const auto& record : source->GetFormats())
                sizes.emplace_back(static_cast<int>(GetLE32(record.data() + 16)),
                                   static_cast<int>(GetLE32(record.data() + 20)));
        return sizes;
    };
    links.hasDvFormat = [camera] { return camera() && camera()->HasDvFormat(); };
    links.greyscale = [camera] { return camera() && camera()->GetGreyscale(); };
    links.setGreyscale = [camera](bool on) {
        if (camera()) camera()->SetGreyscale(on);
    };
    links.setQuality = [camera](int q) {
        if (camera()) camera()->SetQuality(q);
    };
    links.setFrameRate = [camera](int r) {
        if (camera()) camera()->SetFrameRate(r);
    };
    links.setKeyInterval = [camera](int k) {
        if (camera()) camera()->SetKeyInterval(k);
    };
    links.reopen = [camera](int w, int h, uint32_t format) {
        if (camera()) camera()->Reopen(w, h, format);
    };
    // The closure takes its own copy of the first server's name. Without the bandwidth dialog no
    // test starts and done is not called.
    const std::string host = app->Config().server[0];
    links.testBandwidth = [host](std::function<void(double)> done) {
        if (bandwidthDialog)
            bandwidthDialog->StartTest(host, bandwidth::kTestPort, bandwidth::kTestMs, std::move(done));
    };
    // The links hold the core's address, so the core must last until DoModal returns.
    CVideoQualitySetDlg dialog(parent, std::move(links));
    dialog.Load();
    dialog.SetLang();
    return dialog.DoModal();
}
