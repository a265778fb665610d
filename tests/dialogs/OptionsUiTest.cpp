// The options dialog under the X server on a configuration in a temporary folder: what the pages show,
// what OK writes back to client.ini (and what it keeps), Cancel, the first run's absolute sound names,
// the time stamp applied at once, and a chosen sound played into the virtual sound device.
#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "GeneralTab.h"
#include "OptionCardDlg.h"
#include "UiTestSupport.h"
#include "audio/VirtualSoundDevice.h"
#include "audio/WavFile.h"
#include "audio/WavPlayer.h"
#include "base/LangText.h"
#include "meeting/ClientConfig.h"
#include "sys/Paths.h"
#include "ui/DlgItems.h"

namespace {

namespace fs = std::filesystem;
using G = CGeneralTab;
using S = CSeniorTab;

// Each test starts from an empty folder, and a ClientConfig built on that folder reads its
// client.ini. The tests use this to look at the disk: they build a second ClientConfig on the same
// folder after the dialog has closed and compare its fields.
class OptionsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(LoadLanguageFile("lang_en.ini"), 0);
        folder_ = plat::DataFolder() / "options-test";
        // The folder has a fixed name and is not removed after a test, so whatever an earlier test
        // or run saved there must go first.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    fs::path folder_;
};

TEST_F(OptionsTest, OkWritesThePagesBackAndKeepsWhatItMust) {
    {
        // This object lives only inside the block. The dialog below therefore starts from values
        // that have been through the file, not from ones left in memory.
        ClientConfig config(folder_);
        config.auto_login = 1;
        config.userid = 2001;
        config.pwd = "secret";
        config.cap_width = 352;
        config.cap_height = 288;
        config.auto_meeting = "Weekly";
        config.first_run = 0;
        config.enter_videofile = "/snd/enter.wav";
        ASSERT_TRUE(config.Save());
    }
    ClientConfig config(folder_);
    std::vector<bool> stamps;
    // The callbacks come in the order play a sound, time stamp changed, browse for a file. Only
    // the second is given here.
    COptionCardDlg dialog(config, {{}, [&](bool on) { stamps.push_back(on); }, {}});
    // The function runs while the dialog is open, and it has to end with OnOK or OnCancel to close
    // it.
    dialog.DoModal(nullptr, [&](COptionCardDlg& d) {
        G& g = *d.General();
        S& s = *d.Senior();
        EXPECT_EQ(plat::ui::GetDlgItemText(&g, G::IDC_USER_ID), "2001");
        EXPECT_EQ(plat::ui::GetDlgItemText(&g, G::IDC_PASSWORD), "secret");
        EXPECT_TRUE(plat::ui::IsDlgButtonChecked(&g, G::IDC_AUTO_MEETING));
        EXPECT_NE(plat::ui::GetDlgItem(&g, G::IDC_AUTO_NAME), nullptr);
        EXPECT_EQ(s.SoundFile(0), "/snd/enter.wav");
        // The condition is never true, so this just runs the event loop for the whole limit and
        // lets the page paint before it is grabbed.
        uitest::RunUiUntil([] { return false; }, 150);
        const wxImage shot = uitest::GrabClientArea(*d.Window());
        EXPECT_TRUE(shot.SaveFile((plat::DataFolder() / "options-general.png").string(), wxBITMAP_TYPE_PNG));
        d.SelectTab(1);
        uitest::RunUiUntil([] { return false; }, 150);
        const wxImage senior = uitest::GrabClientArea(*d.Window());
        EXPECT_TRUE(senior.SaveFile((plat::DataFolder() / "options-senior.png").string(), wxBITMAP_TYPE_PNG));
        // A page that was never painted would have hardly any dark pixels, so this tells a drawn
        // page from a blank one.
        EXPECT_GT(uitest::DarkPixels(senior, wxRect(0, 0, senior.GetWidth(), senior.GetHeight())), 300);

        // Switching these two off must change auto_login to 0 and empty the meeting name "Weekly",
        // but the user id and password that go with them have to survive.
        plat::ui::CheckDlgButton(&g, G::IDC_AUTO_LOGIN, false);
        plat::ui::CheckDlgButton(&g, G::IDC_AUTO_MEETING, false);
        plat::ui::SetDlgItemText(&s, S::IDC_TCP_PORT, "4000");
        // Text without digits is saved as 0, which the check of retry_time relies on.
        plat::ui::SetDlgItemText(&s, S::IDC_RETRIES, "x");
        // A click on "AddSysTime" applies at once.
        auto* stamp = plat::ui::GetDlgItem(&s, S::IDC_ADD_SYS_TIME);
        // This only sets the box. The handler runs from the event sent by hand below, and the list
        // of exactly one true shows that setting the box did not call it as well.
        plat::ui::CheckDlgButton(&s, S::IDC_ADD_SYS_TIME, true);
        wxCommandEvent click(wxEVT_CHECKBOX, S::IDC_ADD_SYS_TIME);
        click.SetInt(1);
        click.SetEventObject(stamp);
        stamp->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(stamps, std::vector<bool>{true});
        // Row 1 is the sound saved as msg_videofile. Deleting it must leave row 0,
        // enter_videofile, as it was.
        s.ChooseRow(1);
        s.OnDelete();
        d.OnOK();
    });
    ClientConfig saved(folder_);
    EXPECT_EQ(saved.auto_login, 0);
    EXPECT_EQ(saved.userid, 2001u) << "the id stays";
    EXPECT_EQ(saved.pwd, "secret") << "the saved password stays";
    EXPECT_EQ(saved.auto_meeting, "");
    EXPECT_EQ(saved.tcp_port, 4000);
    EXPECT_EQ(saved.retry_time, 0);
    EXPECT_EQ(saved.cap_width, 352) << "no resolution item chosen: the size stays";
    EXPECT_EQ(saved.addsystime, 1);
    EXPECT_EQ(saved.enter_videofile, "/snd/enter.wav");
    EXPECT_EQ(saved.msg_videofile, "");
}

TEST_F(OptionsTest, FirstRunMakesSoundNamesAbsoluteAndCancelWritesNothing) {
    ClientConfig config(folder_);
    // These values are set in memory only and never saved by the test. The port 2000 found in the
    // file at the end got there through the save on opening, and the 4000 typed before Cancel did
    // not.
    config.first_run = 1;
    config.tcp_port = 2000;
    config.forbid_auto_id = 1;
    COptionCardDlg dialog(config, {});
    dialog.DoModal(nullptr, [&](COptionCardDlg& d) {
        EXPECT_EQ(plat::ui::GetDlgItem(d.General(), G::IDC_AUTO_NAME), nullptr) << "forbidden: left out";
        plat::ui::SetDlgItemText(d.Senior(), S::IDC_TCP_PORT, "4000");
        d.OnCancel();
    });
    // On the first run a bare name such as "enter.wav" is joined to the current folder, with
    // forward slashes.
    const std::string cwd = fs::current_path().generic_string();
    EXPECT_EQ(config.enter_videofile, cwd + "/enter.wav");
    // The mark is cleared once the names are absolute; otherwise the next opening would treat them
    // as a first run again.
    EXPECT_EQ(config.first_run, 0);
    ClientConfig saved(folder_);
    EXPECT_EQ(saved.enter_videofile, cwd + "/enter.wav") << "saved on opening";
    EXPECT_EQ(saved.tcp_port, 2000);

    // A later opening shows the stored path unchanged.
    dialog.DoModal(nullptr, [&](COptionCardDlg& d) {
        EXPECT_EQ(d.Senior()->SoundFile(0), cwd + "/enter.wav");
        d.OnCancel();
    });
}

TEST_F(OptionsTest, PlayPutsTheChosenSoundIntoTheDevice) {
    const std::string wav = (folder_ / "ding.wav").string();
    // The samples climb from 1000 to 5900 in steps of 100 and repeat every 50. None is zero, so
    // silence cannot be mistaken for the tone.
    std::vector<int16_t> tone(2205);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(1000 + (i % 50) * 100);
    {
        // The writer goes out of scope before the file is played, so the player finds a finished
        // file.
        plat::audio::WavWriter writer(wav, {});
        writer.Write(tone.data(), tone.size());
    }
    std::mutex lock;
    std::vector<int16_t> played;
    // Samples may arrive on another thread while the test goes on, so both this callback and the
    // final check take the lock.
    auto device = std::make_shared<plat::audio::VirtualSoundDevice>(
        plat::audio::VirtualSoundDevice::Silence(), [&](const int16_t* s, size_t n) {
            std::lock_guard<std::mutex> hold(lock);
            played.insert(played.end(), s, s + n);
        });
    plat::audio::WavPlayer player(device);
    ClientConfig config(folder_);
    COptionCardDlg dialog(
        config, {[&](const std::string& path) { return player.Play(path); }, {}, [&] { return wav; }});
    dialog.DoModal(nullptr, [&](COptionCardDlg& d) {
        S& s = *d.Senior();
        s.ChooseRow(-1);
        s.OnBrowse();
        EXPECT_NE(s.SoundFile(0), wav) << "no row chosen: nothing happens";
        s.ChooseRow(0);
        s.OnBrowse();
        EXPECT_EQ(s.SoundFile(0), wav);
        s.OnPlay();
        d.OnCancel();
    });
    // Playing goes on after the dialog has closed. The loop waits at most 200 times 10 ms, two
    // seconds, and the extra 100 ms lets the last samples reach the callback.
    for (int i = 0; i < 200 && player.IsPlaying(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard<std::mutex> hold(lock);
    // The first 100 samples, two rounds of the pattern, may start anywhere because silence can
    // come before them, but they must arrive unaltered and in one piece.
    EXPECT_NE(std::search(played.begin(), played.end(), tone.begin(), tone.begin() + 100), played.end())
        << "the tone reached the device";
}

}  // namespace
