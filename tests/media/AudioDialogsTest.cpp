// The volume dialog and the set-up wizard on a virtual mixer and a recorder fed by the test: sliders and
// source buttons acting on the mixer, the wizard's pages and what entering and leaving the microphone
// test does, the level meter, "run_wiz:" saved; and a look at both windows.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/gauge.h>
#include <wx/slider.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "AVSettingDlg.h"
#include "AudioSetForm.h"
#include "base/LangText.h"
#include "display/DrawDisp.h"
#include "sys/Paths.h"
#include "ui/UiTestSupport.h"
#include "video/CaptureDevice.h"
#include "video/VideoFormats.h"
#include "video/VirtualCamera.h"

namespace {

using plat::audio::MixerVolume;
using plat::audio::RecordSelection;
using plat::audio::VirtualMixer;

// Drives the two audio dialogs without sound hardware. The volume form works on a virtual mixer
// whose values are read back after each action, and the wizard gets this recorder, which counts
// starts and stops and is fed blocks by hand. The wizard test runs the dialog modally and steps
// through its pages from a callback inside that loop, then checks what closing left behind.
// Snapshots of both windows are saved as PNG files in the data folder.
class TestRecorder final : public CAudioRecorder {
public:
    TestRecorder() : CAudioRecorder(nullptr, false) {}
    // Shuts down while the overrides still exist; after this destructor, virtual calls no longer
    // reach them.
    ~TestRecorder() override { Shutdown(); }
    void Feed(short value) {
        // One block is 160 samples of 2 bytes, hence the 320 bytes written below.
        std::vector<short> block(160, value);
        uint32_t written = 0;
        Sink().Write(320, reinterpret_cast<const uint8_t*>(block.data()), &written);
        // Handles the queued block at once on the calling thread, so Feed need not wait for a
        // recording thread.
        ConsumeQueued();
    }
    void Start() override {
        ++starts;
        CAudioRecorder::Start();
    }
    void Stop() override {
        ++stops;
        CAudioRecorder::Stop();
    }
    int starts = 0, stops = 0;

protected:
    void OnRecord(short*, int) override {}
};

void Snapshot(wxWindow& window, const std::string& name) {
    window.Show();
    window.Raise();
    // The condition is never true, so this simply runs the event loop for 300 ms and lets the
    // window paint.
    uitest::RunUiUntil([] { return false; }, 300);
    wxClientDC dc(&window);
    const wxSize size = window.GetClientSize();
    wxBitmap shot(size);
    wxMemoryDC mem(shot);
    mem.Blit(0, 0, size.x, size.y, &dc, 0, 0);
    // The bitmap must be released from the memory context before it is saved.
    mem.SelectObject(wxNullBitmap);
    shot.SaveFile((plat::DataFolder() / (name + ".png")).string(), wxBITMAP_TYPE_PNG);
}

// Sends the dialog a virtual camera's 160 x 120 picture numbered `counter` the way the capture preview
// does, and waits until the wizard's picture area shows it (scaled to its 320 x 240).
bool ShowsCameraPicture(CAVSettingDlg& dlg, int counter) {
    plat::ui::LRESULT answer = 0;
    // Announces the size first, width in the low half and height in the high half: 160 + 120 x
    // 65536 = 7864480. The dialog has to answer 1 within 200 ms.
    if (!plat::ui::SendMessageTimeout(dlg.Handle(), video::WM_VIDEOSIZE, 0, 160 | 120 << 16, 200, &answer) ||
        answer != 1)
        return false;
    // I420 takes 12 bits a pixel, so this picture needs 28800 bytes.
    std::vector<uint8_t> yuv(plat::CaptureFrameBytes(plat::kFourCcI420, 160, 120));
    plat::VirtualCamera::DrawFrame(plat::kFourCcI420, 160, 120, counter, yuv.data());
    video::VideoPicture picture{yuv.data(), 160, 120, yuv.size()};
    // The message carries the address of a local picture, so the dialog must take what it needs
    // before it answers.
    if (!plat::ui::SendMessageTimeout(dlg.Handle(), video::WM_VIDEOFRAME, 0x80000005,
                                      reinterpret_cast<plat::ui::LPARAM>(&picture), 200, &answer) ||
        answer != 1)
        return false;
    display::CDrawDisp* disp = dlg.Display();
    return uitest::RunUiUntil(
        [&] {
            const wxSize size = disp->GetClientSize();
            // Too small an area would leave part of the 320 x 240 copy without picture; the next
            // poll tries again.
            if (size.x < 320 || size.y < 240) return false;
            wxBitmap bitmap(320, 240);
            wxMemoryDC memory(bitmap);
            wxClientDC window(disp);
            memory.Blit(0, 0, 320, 240, &window, 0, 0);
            memory.SelectObject(wxNullBitmap);
            const wxImage shot = bitmap.ConvertToImage();
            std::vector<uint8_t> half(160 * 120 * 3);  // every second pixel, as BGR
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 160; ++x)
                    for (int c = 0; c < 3; ++c)
                        half[(y * 160 + x) * 3 + c] = shot.GetData()[(2 * y * 320 + 2 * x) * 3 + 2 - c];
            // Reading the number back from the pixels proves that this very picture is shown, not
            // an earlier one.
            return plat::ReadVirtualFrameCounter(half.data(), 160, 120, 3, 160 * 3) == counter;
        },
        3000);
}

// The texts of both dialogs: the shipped English file.
void LoadTexts() {
    ::setenv("PARLEVO_RES", PARLEVO_SOURCE_DIR "/res", 1);
    ASSERT_EQ(LoadLanguageFile("lang_en.ini"), 0);
}

TEST(AudioSetForm, SlidersAndSourceButtonsActOnTheMixer) {
    LoadTexts();
    auto m = std::make_shared<VirtualMixer>();
    // The ranges differ on purpose of the checks below: each control must be scaled from its own
    // minimum and maximum to the slider's 0 to 65535.
    m->Put("Master", {MixerVolume{0, 100, 30, 30}, std::nullopt, std::nullopt});
    m->Put("PCM", {MixerVolume{0, 255, 255, 255}, std::nullopt, std::nullopt});
    m->Put("Mic", {std::nullopt, MixerVolume{0, 64, 16, 16}, true});
    m->Put("Line", {std::nullopt, MixerVolume{0, 64, 64, 64}, std::nullopt});
    // Line In starts out selected, so the later check for {1, 0} shows that loading moved the
    // selection to the microphone.
    m->PutSelection(RecordSelection{{"Mic", "Line In"}, {0, 1}, true});
    CAudioSetForm form(nullptr, m);
    form.SetLang();
    form.LoadFromMixer();
    EXPECT_EQ(form.Slider(CAudioSetForm::kMaster)->GetValue(), 19660);  // 30 % x 655.35
    EXPECT_EQ(form.Slider(CAudioSetForm::kWave)->GetValue(), 65535);
    // The record slider follows the selected source: Mic at 16 of 64 gives 16383.75, cut to 16383.
    EXPECT_EQ(form.Slider(CAudioSetForm::kRecord)->GetValue(), 16383);
    // Loading also switches off the microphone's playback, which was on.
    EXPECT_EQ(m->Get("Mic")->playbackSwitch, false);
    EXPECT_EQ(m->Selection()->values, (std::vector<int>{1, 0}));

    form.SliderReleased(CAudioSetForm::kMaster, 65535);
    EXPECT_EQ(m->Get("Master")->playback->first, 100);
    form.SliderReleased(CAudioSetForm::kWave, 32768);
    // 32768 / 65535 x 255 is just over 127.5 and is cut to 127, not rounded.
    EXPECT_EQ(m->Get("PCM")->playback->first, 127);
    form.SourceClicked(mixer::kLineIn);
    EXPECT_EQ(m->Selection()->values, (std::vector<int>{0, 1}));
    // Choosing another source reloads the slider, here from Line at its full 64.
    EXPECT_EQ(form.Slider(CAudioSetForm::kRecord)->GetValue(), 65535);
    form.SliderReleased(CAudioSetForm::kRecord, 0);
    EXPECT_EQ(m->Get("Line")->capture->first, 0);
    // The record slider writes to the selected source alone, so Mic keeps its level.
    EXPECT_EQ(m->Get("Mic")->capture->first, 16);
    Snapshot(form, "audio-setform");
}

TEST(AVSettingDlg, PagesRunTheMicrophoneTestAndSaveRunWiz) {
    LoadTexts();
    TestRecorder recorder;
    std::vector<std::string> loop;
    ClientConfig config(plat::DataFolder() / "wizard");
    config.run_wiz = 1;
    AudioWizardLinks links;
    links.recorder = &recorder;
    links.setLocalLoop = [&](bool on) { loop.push_back(on ? "on" : "off"); };
    links.config = &config;
    CAVSettingDlg dlg(nullptr, links);
    int result = 0;
    // The modal run is driven from inside its own loop.
    wxTheApp->CallAfter([&] {
        EXPECT_EQ(dlg.Page(), 1);
        EXPECT_TRUE(dlg.Display()->IsShown());
        EXPECT_TRUE(ShowsCameraPicture(dlg, 1234));
        Snapshot(dlg, "av-wizard-page1");
        auto* devices = dynamic_cast<wxComboBox*>(dlg.FindWindow(CAVSettingDlg::kDevices));
        EXPECT_EQ(devices->GetString(0), "N/A");
        EXPECT_TRUE(dynamic_cast<wxCheckBox*>(dlg.FindWindow(CAVSettingDlg::kRunAgain))->GetValue());
        dlg.Back();
        EXPECT_EQ(dlg.Page(), 1);  // back on page 1 stays there
        dlg.Next();
        EXPECT_EQ(dlg.Page(), 2);
        EXPECT_EQ(recorder.starts, 1);
        // Entering page 2 starts the recorder and turns the local loop on; leaving it in either
        // direction undoes both.
        EXPECT_EQ(loop, (std::vector<std::string>{"on"}));
        EXPECT_TRUE(dlg.FindWindow(CAVSettingDlg::kMeter)->IsShown());
        EXPECT_FALSE(dlg.Display()->IsShown());
        recorder.Feed(10000);
        // The meter may be updated through the event loop, so the test lets events run before
        // checking the value.
        uitest::RunUiUntil([&] { return dlg.Meter()->GetValue() == 40; }, 2000);
        EXPECT_EQ(dlg.Meter()->GetValue(), 40);
        Snapshot(dlg, "av-wizard-page2");
        dlg.Next();
        EXPECT_EQ(dlg.Page(), 3);
        EXPECT_EQ(recorder.stops, 1);
        EXPECT_TRUE(dlg.Display()->IsShown());
        EXPECT_TRUE(ShowsCameraPicture(dlg, 4321));
        Snapshot(dlg, "av-wizard-page3");
        dlg.Back();
        dlg.Next();  // back to page 2 and on: the test starts and stops again
        EXPECT_EQ(recorder.starts, 2);
        EXPECT_EQ(recorder.stops, 2);
        dlg.Back();
        dlg.Close();  // from page 2: the test stops
    });
    result = dlg.Run();
    EXPECT_EQ(result, plat::ui::IDCANCEL);
    EXPECT_EQ(recorder.stops, 3);
    // Page 2 is entered three times, from page 1 once and from page 3 twice, and left by Next,
    // Next and Close: three on/off pairs.
    EXPECT_EQ(loop, (std::vector<std::string>{"on", "off", "on", "off", "on", "off"}));
    EXPECT_EQ(dlg.Page(), 1);
    // The meter is unhooked: blocks no longer reach it.
    recorder.Feed(2000);
    uitest::RunUiUntil([] { return false; }, 100);
    EXPECT_EQ(dlg.Meter()->GetValue(), 50);  // as the last entry to page 2 set it

    auto* box = dynamic_cast<wxCheckBox*>(dlg.FindWindow(CAVSettingDlg::kRunAgain));
    box->SetValue(false);
    // SetValue sends no click event, so the handler is called by hand.
    dlg.RunAgainClicked();
    EXPECT_EQ(config.run_wiz, 0);
    // A second config object on the same folder shows that the choice was stored, not just changed
    // in memory.
    ClientConfig reread(plat::DataFolder() / "wizard");
    EXPECT_EQ(reread.run_wiz, 0);
}

}  // namespace
