#pragma once
// Stand-ins for the media objects and the windows the meeting core works with. Each notes what the core
// did to it as a line in one shared log ("audio.Start", "view.AddLine You are logged in."), and the calls
// the core must make on the UI thread note the thread they came on (" !ui" when elsewhere). The core's
// own list models are filled as the channels fill them (GiveUserRecord, GiveMembers below).
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/LangText.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingCoreParts.h"
#include "protocol/LoginPacket.h"
#include "protocol/MeetingHeader.h"
#include "protocol/MeetingRecords.h"
#include "protocol/WireFields.h"
#include "support/EventLog.h"
#include "sys/CodePage.h"
#include "sys/Paths.h"

struct CoreFakeWorld {
    EventLog log;
    // True on the UI thread.
    std::function<bool()> onUiThread = [] { return true; };
    bool soundOk = true;
    bool audioCreated = true;
    // How many video sources report themselves open (in order of creation); later ones do.
    int failedVideoOpens = 0;
    std::vector<uint32_t> videoFormats;
    // The sizes the fake camera offers, and whether a reopen succeeds.
    std::vector<std::pair<int, int>> offeredSizes{{160, 120}, {320, 240}, {640, 480}};
    bool reopenOk = true;
    // Video sources alive now, and the most alive at once (a camera device has one owner).
    int liveVideoSources = 0;
    int mostLiveVideoSources = 0;
    // The player's observers (head first) and the blocks written to it.
    std::mutex playerLock;
    std::vector<SnippetObserver*> observers;
    std::vector<std::vector<int16_t>> played;
    // The sample value of every block the main-place and own-voice buffers give.
    std::atomic<int16_t> mainAudioSample{0};
    std::atomic<int16_t> ownVoiceSample{0};
    // Audio capture stops made on the UI thread.
    std::atomic<int> audioStopsOnUi{0};

    void Note(const std::string& line) { log.Add(line); }
    void UiNote(const std::string& line) { log.Add(line + (onUiThread() ? "" : " !ui")); }
};

class FakePlayer final : public AudioPlayoutPort {
public:
    explicit FakePlayer(CoreFakeWorld& w) : w_(w) {}
    bool IsOk() const override { return w_.soundOk; }
    void AddObserverFirst(SnippetObserver* observer) override {
        std::lock_guard<std::mutex> g(w_.playerLock);
        w_.observers.insert(w_.observers.begin(), observer);
    }
    void RemoveObserver(SnippetObserver* observer) override {
        std::lock_guard<std::mutex> g(w_.playerLock);
        w_.observers.erase(std::remove(w_.observers.begin(), w_.observers.end(), observer),
                           w_.observers.end());
    }
    void Write(const uint8_t* data, uint32_t length) override {
        std::vector<int16_t> block(length / 2);
        std::memcpy(block.data(), data, block.size() * 2);
        std::lock_guard<std::mutex> g(w_.playerLock);
        w_.played.push_back(std::move(block));
    }

private:
    CoreFakeWorld& w_;
};

class FakeJitterBuffer final : public JitterBufferPort {
public:
    FakeJitterBuffer(CoreFakeWorld& w, std::string name) : w_(w), name_(std::move(name)) {}
    void Reset() override { w_.Note(name_ + ".Reset"); }
    void Push(const uint8_t* data, uint32_t length) override {
        w_.Note(name_ + ".Push " + std::to_string(length) + " user " + std::to_string(GetLE32(data + 4)));
    }
    void Pull(int16_t* block) override {
        std::fill(block, block + 160,
                  name_ == "mainAudio" ? w_.mainAudioSample.load() : w_.ownVoiceSample.load());
    }

private:
    CoreFakeWorld& w_;
    std::string name_;
};

class FakeAudioSource final : public AudioCapturePort {
public:
    explicit FakeAudioSource(CoreFakeWorld& w) : w_(w) {}
    bool IsCreated() const override { return w_.audioCreated; }
    void Start() override { w_.Note("audio.Start"); }
    void Stop() override {
        if (w_.onUiThread()) ++w_.audioStopsOnUi;
        w_.Note("audio.Stop");
    }

private:
    CoreFakeWorld& w_;
};

class FakeVideoSource final : public VideoCapturePort {
public:
    FakeVideoSource(CoreFakeWorld& w, bool open) : w_(w), open_(open) {
        w_.mostLiveVideoSources = std::max(w_.mostLiveVideoSources, ++w_.liveVideoSources);
    }
    ~FakeVideoSource() override { --w_.liveVideoSources; }
    bool IsOpen() const override { return open_; }
    void StartCapture() override { w_.Note("video.StartCapture"); }
    void Stop() override { w_.Note("video.Stop"); }
    void PauseSending(bool pause) override { w_.Note(pause ? "video.Pause" : "video.Resume"); }
    void SetPreviewWindow(plat::ui::Hwnd window) override {
        w_.Note("video.Preview " + std::to_string(window.value != 0));
    }
    void SetTimeOverlay(bool on) override { w_.Note("video.TimeOverlay " + std::to_string(on)); }
    void SkipFrames(int seconds) override { w_.Note("video.Skip " + std::to_string(seconds)); }
    void SetQuality(int quality) override { w_.Note("video.Quality " + std::to_string(quality)); }
    void SetFrameRate(int rate) override { w_.Note("video.Rate " + std::to_string(rate)); }
    int Reopen(int width, int height, uint32_t) override {
        w_.Note("video.Reopen " + std::to_string(width) + "x" + std::to_string(height));
        return w_.reopenOk ? 0 : -1;
    }
    std::vector<std::pair<int, int>> OfferedSizes() const override { return w_.offeredSizes; }

private:
    CoreFakeWorld& w_;
    bool open_;
};

class FakeMainVideo final : public ParticipantVideoPort {
public:
    explicit FakeMainVideo(CoreFakeWorld& w) : w_(w) {}
    plat::ui::Hwnd GetHwnd() const override { return {}; }
    uint32_t GetLastFrameTime() const override { return 0; }
    void ShowUser(uint32_t user) override { w_.UiNote("main.ShowUser " + std::to_string(user)); }
    void Blank() override { w_.UiNote("main.Blank"); }
    void OnVideoPacket(const uint8_t*, uint32_t length) override {
        w_.Note("main.Video " + std::to_string(length));
    }

private:
    CoreFakeWorld& w_;
};

// The main window's direct operations, its message view, the login dialog and the file-transfer engine.
class FakeUi final : public MainWindowPort, public IEdit, public LoginInputPort, public FilePacketPort {
public:
    explicit FakeUi(CoreFakeWorld& w) : w_(w) {}

    // MainWindowPort
    void UpdateChairMenus() override { w_.UiNote("main.UpdateChairMenus"); }
    void SetTitle(std::string_view utf8) override { w_.UiNote("main.SetTitle " + std::string(utf8)); }
    void EnableMenuItem(int id, bool enable) override {
        w_.Note("main.EnableMenuItem " + std::to_string(id) + " " + std::to_string(enable));
    }
    void ClickMuteButton() override { w_.UiNote("main.ClickMute"); }
    plat::ui::Hwnd LocalPreviewWindow() override { return plat::ui::Hwnd{77}; }
    void SetLocalPreviewSize(int width, int height) override {
        w_.Note("main.PreviewSize " + std::to_string(width) + "x" + std::to_string(height));
    }
    void OnReplayStopped() override { w_.Note("main.ReplayStopped"); }
    bool TakeEnterAfterCreate() override { return enterAfterCreate.exchange(false); }
    bool TakeMainPlaceOnEntry() override { return takeMainPlace.exchange(false); }
    void OnWhiteboardData(const uint8_t*, uint32_t length) override {
        w_.Note("tool.Whiteboard " + std::to_string(length));
    }
    void OnDocShareData(const uint8_t*, uint32_t length) override {
        w_.Note("tool.DocShare " + std::to_string(length));
    }
    void OnPollData(const uint8_t*, uint32_t length) override {
        w_.Note("tool.Poll " + std::to_string(length));
    }
    void OnBrowseData(const uint8_t*, uint32_t length) override {
        w_.Note("tool.Browse " + std::to_string(length));
    }

    // IEdit
    int GetLineCount() override {
        std::lock_guard<std::mutex> g(m_);
        return static_cast<int>(lines_.size());
    }
    int Clear() override {
        std::lock_guard<std::mutex> g(m_);
        lines_.clear();
        w_.UiNote("view.Clear");
        return 0;
    }
    void AddLine(std::string_view text) override { AddViewLine(std::string(text)); }
    void AddLineW(std::wstring_view text) override { AddViewLine(plat::WideToUtf8(text).value_or("?")); }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> g(m_);
        return lines_;
    }

    // LoginInputPort
    void EnableInput(bool enable) override { w_.UiNote("login.EnableInput " + std::to_string(enable)); }

    // FilePacketPort
    void OnPacket(const uint8_t* data, uint32_t length, uint32_t sender) override {
        w_.Note("files.Packet " + std::to_string(sender) + " " + std::to_string(length) + " " +
                std::to_string(data[0]));
    }

    std::atomic<bool> enterAfterCreate{false};
    std::atomic<bool> takeMainPlace{false};

private:
    void AddViewLine(const std::string& line) {
        {
            std::lock_guard<std::mutex> g(m_);
            lines_.push_back(line);
        }
        w_.UiNote("view.AddLine " + line);
    }

    CoreFakeWorld& w_;
    std::mutex m_;
    std::vector<std::string> lines_;
};

// A refresh timer that never ticks: the user directory asks only for the records the channels make it
// ask for, so that a record a test gives it is not replaced by the server's a moment later.
class IdleRefreshTimer final : public RefreshTimer {
public:
    void SetTick(std::function<void()>) override {}
    bool Start(uint32_t) override { return running_ = true; }
    void Stop() override { running_ = false; }
    bool IsRunning() const override { return running_; }

private:
    std::atomic<bool> running_{false};
};

// A user's 940-byte record as the login channel brings it (code 2004, on line, sharing nothing), handed
// to the core's lists as the channel hands it: the directory keeps it, the meeting user list too when
// the user is a member.
inline void GiveUserRecord(CMeetingCore& core, const std::string& record) {
    const UserRecord fields =
        UserRecord::Read(reinterpret_cast<const uint8_t*>(record.data()), record.size());
    LoginPacket packet(kLoginUserInfo, fields.UserId());
    packet.SetRecordArea(fields);
    packet.SetWord(LoginPacket::kText + UserPresence::kOnline, 1);
    packet.SetWord(LoginPacket::kText + UserPresence::kSharing, 0xFFFFFFFFu);
    core.Directory().OnPacket(packet);
    core.Members().OnPacket(packet);
}

// Users who entered the meeting as the meeting channel tells it (code 1015 from each), then their
// records: the meeting user list shows them in this order.
inline void GiveMembers(CMeetingCore& core, uint32_t meeting, const std::vector<std::string>& records) {
    for (const std::string& record : records) {
        MeetingHeader entered;
        entered.code = kMeetingEntered;
        entered.user = GetLE32(reinterpret_cast<const uint8_t*>(record.data()));
        entered.meeting = meeting;
        uint8_t bytes[MeetingHeader::kSize];
        entered.Write(bytes);
        core.Members().OnPacket(bytes, sizeof bytes);
    }
    for (const std::string& record : records) GiveUserRecord(core, record);
}

class FakePresentation final : public ICPresentationEvents {
public:
    explicit FakePresentation(CoreFakeWorld& w) : w_(w) {}
    int OnReceive(const uint8_t*, uint32_t length) override {
        w_.Note("presentation.Receive " + std::to_string(length));
        return 0;
    }
    int OnEvent(int type, int arg, void* data) override {
        w_.UiNote("presentation.Event " + std::to_string(type) + " " + std::to_string(arg) + " " +
                  std::to_string(reinterpret_cast<uintptr_t>(data)));
        return 0;
    }

private:
    CoreFakeWorld& w_;
};

class FakeScreenView final : public ScreenBroadcastViewPort {
public:
    explicit FakeScreenView(CoreFakeWorld& w) : w_(w) {}
    void OnFragment(const uint8_t*, uint32_t length) override {
        w_.Note("screen.Fragment " + std::to_string(length));
    }
    void Hide() override { w_.UiNote("screen.Hide"); }

private:
    CoreFakeWorld& w_;
};

class FakeScreenSource final : public ScreenCapturePort {
public:
    explicit FakeScreenSource(CoreFakeWorld& w) : w_(w) {}
    void StartContinuous(plat::ui::Hwnd notify) override {
        w_.Note("screenSource.Continuous " + std::to_string(notify.value));
    }
    void SendOnePicture(plat::ui::Hwnd notify) override {
        w_.Note("screenSource.OnePicture " + std::to_string(notify.value));
    }
    void Stop() override { w_.Note("screenSource.Stop"); }

private:
    CoreFakeWorld& w_;
};

class FakeLecture final : public IOratel {
public:
    explicit FakeLecture(CoreFakeWorld& w) : w_(w) {}
    plat::com::HRESULT QueryInterface(const plat::com::Guid&, void** out) override {
        *out = nullptr;
        return plat::com::E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    plat::com::HRESULT Create(plat::ui::Hwnd, IOratelListen*, plat::ui::Hwnd*) override {
        return plat::com::S_OK;
    }
    plat::com::HRESULT GetSafeHwnd(plat::ui::Hwnd* out) override {
        *out = {};
        return plat::com::S_OK;
    }
    plat::com::HRESULT OnReceive(const uint8_t*, uint32_t length) override {
        w_.Note("lecture.Receive " + std::to_string(length));
        return plat::com::S_OK;
    }
    plat::com::HRESULT BeginLecture(plat::ui::Hwnd) override { return plat::com::S_OK; }
    plat::com::HRESULT SetLanguage(plat::com::BSTR, plat::com::BSTR) override { return plat::com::S_OK; }
    plat::com::HRESULT Destroy() override { return plat::com::S_OK; }

private:
    CoreFakeWorld& w_;
};

// A participant's video window: notes what it is handed; its jitter buffer (when it has one) gives
// blocks of one constant sample value.
class FakeUserWindow final : public ParticipantVideoPort {
public:
    FakeUserWindow(CoreFakeWorld& w, uint32_t user, plat::ui::Hwnd hwnd) : w_(w), user_(user), hwnd_(hwnd) {}
    plat::ui::Hwnd GetHwnd() const override { return hwnd_; }
    uint32_t GetLastFrameTime() const override { return 0; }
    void OnVideoPacket(const uint8_t*, uint32_t length) override {
        w_.Note("window" + std::to_string(user_) + ".Video " + std::to_string(length));
    }
    void OnAudioPacket(const uint8_t* data, uint32_t length) override {
        w_.Note("window" + std::to_string(user_) + ".Audio " + std::to_string(length) + " user " +
                std::to_string(GetLE32(data + 4)));
    }
    bool PullAudioBlock(int16_t* block) override {
        if (!hasBuffer) return false;
        std::fill(block, block + 160, sample);
        return true;
    }
    void OnAudioLevel(int16_t*, int samples) override {
        w_.Note("window" + std::to_string(user_) + ".Level " + std::to_string(samples));
    }
    bool hasBuffer = false;
    int16_t sample = 0;

private:
    CoreFakeWorld& w_;
    uint32_t user_;
    plat::ui::Hwnd hwnd_;
};

// Parts whose makers build the fakes above.
// Writes a language file into a resource folder inside the data folder, points the resource folder there
// and loads it; the result of LoadLanguageFile.
inline int InstallTestLanguage(const std::string& name, const std::string& text) {
    const std::filesystem::path res = plat::DataFolder() / "res";
    std::filesystem::create_directories(res);
    std::ofstream(res / name) << text;
    ::setenv("PARLEVO_RES", res.c_str(), 1);
    return LoadLanguageFile(name);
}

inline MeetingCoreParts FakeParts(CoreFakeWorld& w, FakeUi& ui) {
    MeetingCoreParts p;
    p.makePlayer = [&w] { return std::make_unique<FakePlayer>(w); };
    p.makeJitterBuffer = [&w, n = std::make_shared<int>(0)] {
        return std::make_unique<FakeJitterBuffer>(w, (*n)++ == 0 ? "mainAudio" : "ownVoice");
    };
    p.makeAudioSource = [&w](CAVDest&, bool, bool) { return std::make_unique<FakeAudioSource>(w); };
    p.makeVideoSource = [&w](CAVDest&, const VideoSourceSettings& s) {
        w.videoFormats.push_back(s.format);
        const bool open = w.failedVideoOpens <= 0;
        --w.failedVideoOpens;
        return std::make_unique<FakeVideoSource>(w, open);
    };
    p.makeMainVideo = [&w] { return std::make_unique<FakeMainVideo>(w); };
    p.makeScreenView = [&w] { return std::make_unique<FakeScreenView>(w); };
    p.makeScreenSource = [&w](CAVDest&) { return std::make_unique<FakeScreenSource>(w); };
    p.mainDialog = &ui;
    p.infoView = &ui;
    p.login = &ui;
    p.fileTransfer = &ui;
    p.exitProgram = [&w](int code) { w.UiNote("exit " + std::to_string(code)); };
    return p;
}

// A 940-byte user record built from the record layout: id at 0, name at 5, code page at 476.
inline std::string UserRecordBytesFor(uint32_t user, const std::string& name, uint32_t codePage = 936) {
    std::string r(940, '\0');
    for (int i = 0; i < 4; ++i) r[i] = static_cast<char>((user >> (8 * i)) & 0xFF);
    r.replace(5, name.size(), name);
    for (int i = 0; i < 4; ++i) r[476 + i] = static_cast<char>((codePage >> (8 * i)) & 0xFF);
    return r;
}
