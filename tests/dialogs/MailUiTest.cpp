// The mail dialog against a real SMTP server on loopback (aiosmtpd, run by smtp_sink.py), whose
// received message is parsed by Python's email package: headers, charset, the body with its footer,
// attachments in number order. Also the address rule, a refused connection and header injection.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/listctrl.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "JMailDlg.h"
#include "MailMessage.h"
#include "UiTestSupport.h"
#include "base/LangText.h"
#include "msg/MessageBox.h"
#include "sys/Paths.h"
#include "ui/DialogTemplate.h"
#include "ui/DlgItems.h"

namespace {

namespace fs = std::filesystem;
using D = CJMailDlg;

TEST(MailRulesTest, AddressTable) {
    const std::pair<const char*, bool> cases[] = {
        {"a@b.cd", false},     // 6 characters
        {"ab@cd.ef", true},    // 8, "@" after the first character, "." after it
        {"@bcd.efg", false},   // "@" first
        {"abcd.e@fg", false},  // no "." after "@"
        {"abcdefgh", false},   // no "@"
        {"a@bc.def", true},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(LooksLikeEmailAddress(text), ok) << text;
    EXPECT_EQ(TrimBlanks("  a@b.c \t"), "a@b.c");
    EXPECT_FALSE(SafeHeaderText("bob@x.org\r\nBcc: eve@x.org"));
    // The length 3 is passed so that the zero byte becomes part of the string; built from the bare
    // literal it would end after "a".
    EXPECT_FALSE(SafeHeaderText(std::string("a\0b", 3)));
    EXPECT_EQ(EncodeHeaderWord("plain"), "plain");
    // Text beyond ASCII becomes a base64 word: the two bytes C3 A9 encode to "w6k=". Plain ASCII,
    // as in the line above, passes unchanged.
    EXPECT_EQ(EncodeHeaderWord("\xC3\xA9"), "=?UTF-8?B?w6k=?=");
    // A server that was typed in is used with its blanks trimmed, and the domain of the sender's
    // address does not replace it.
    EXPECT_EQ(MailServerFor(" mail.test:2525 ", "a@b.cd"), "mail.test:2525");
}

// smtp_sink.py in a folder of its own, run by the system Python (where the Debian aiosmtpd is); killed by
// its pid.
class SmtpSink {
public:
    SmtpSink() {
        folder_ = plat::DataFolder() / "smtp-sink";
        // Messages are counted by the files in this folder, so those of an earlier run must go
        // before the script starts.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        const std::string cmd = "/usr/bin/python3 '" + std::string(PARLEVO_SOURCE_DIR) +
                                "/tests/dialogs/smtp_sink.py' '" + folder_.string() + "'";
        pipe_ = popen(cmd.c_str(), "r");
        // The read blocks until the script has printed its port and pid or has ended. If either
        // number is missing the port goes back to 0, which the tests take as "did not start".
        if (pipe_ && std::fscanf(pipe_, "%d %d", &port_, &pid_) != 2) port_ = 0;
    }
    ~SmtpSink() {
        // The signal must come before pclose, which waits for the child to end and would otherwise
        // hang. The check for a positive pid matters because kill with 0 would signal the test's
        // whole process group.
        if (pid_ > 0) kill(pid_, SIGTERM);
        if (pipe_) pclose(pipe_);
    }
    int Port() const { return port_; }
    // The summary of message n (from 1) once it arrived, else empty.
    std::vector<std::string> Message(int n) const {
        std::ifstream in(folder_ / ("msg-" + std::to_string(n) + ".txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    int Count() const {
        // Counts upward from 1 and stops at the first missing number, so the files have to be
        // numbered without gaps.
        int n = 0;
        while (fs::exists(folder_ / ("msg-" + std::to_string(n + 1) + ".txt"))) ++n;
        return n;
    }

private:
    fs::path folder_;
    FILE* pipe_ = nullptr;
    int port_ = 0;
    int pid_ = 0;
};

// Puts a body on one line, in the form used by the summary's "part=" lines. The backslash is
// doubled too, so that a typed backslash followed by "n" stays distinct from a real line break.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

class MailDialogTest : public testing::Test {
protected:
    void SetUp() override {
        // The texts come first, since the tests compare the recorded boxes with GetLangText.
        ASSERT_EQ(LoadLanguageFile("lang_en.ini"), 0);
        previous_ =
            plat::ui::SetMessageBoxPresenter([this](const std::string& text, const std::string&, unsigned) {
                std::lock_guard lock(m_);
                boxes_.push_back(text);
                return plat::ui::IDOK;
            });
        files_ = plat::DataFolder() / "mail-files";
        fs::create_directories(files_);
        for (const char* name : {"a.txt", "b.txt", "c.bin"})
            std::ofstream(files_ / name) << "content of " << name;
    }
    void TearDown() override { plat::ui::SetMessageBoxPresenter(previous_); }
    std::vector<std::string> Boxes() {
        // Takes the same lock as the presenter and returns a copy, so a caller can compare the
        // list while further boxes may arrive.
        std::lock_guard lock(m_);
        return boxes_;
    }
    // Sends with the dialog and waits for the outcome.
    bool Send(CJMailDlg& dialog) {
        // -1 means no outcome yet, 0 a failed send and 1 a successful one. A timeout leaves -1,
        // which is returned as false.
        int outcome = -1;
        // The callback is set before OnSend so that the outcome cannot be missed.
        dialog.SetSent([&](bool ok) { outcome = ok ? 1 : 0; });
        dialog.OnSend();
        EXPECT_TRUE(uitest::RunUiUntil([&] { return outcome >= 0; }, 30000));
        return outcome == 1;
    }

    fs::path files_;
    std::mutex m_;
    std::vector<std::string> boxes_;
    plat::ui::MessageBoxPresenter previous_;
};

TEST_F(MailDialogTest, AMessageReachesTheServerWithItsHeadersBodyAndAttachments) {
    SmtpSink sink;
    ASSERT_GT(sink.Port(), 0) << "aiosmtpd did not start";
    // The dialog gets the user's name and the mail server through callables. The name is not
    // ASCII, so the From header has to be encoded on the way out and decoded again by the sink.
    CJMailDlg dialog([] { return std::string("\xE5\xBC\xA0\xE4\xB8\x89"); },
                     [&] { return "127.0.0.1:" + std::to_string(sink.Port()); });
    dialog.Create(nullptr);
    // The sender is left empty and the recipient has blanks around it; the envelope checks below
    // show what becomes of both.
    dialog.Open("", "  bob@example.org ");
    auto* w = dialog.Window();
    // The literal is split after \x9C because the "b" that follows is a hex digit and would be
    // read as part of the escape.
    plat::ui::SetDlgItemText(w, D::IDC_SUBJECT,
                             "\xC3\x9C"
                             "bung \xE4\xBC\x9A\xE8\xAE\xAE");
    plat::ui::SetDlgItemText(w, D::IDC_BODY, "Hello Bob");
    dialog.AddAttachment((files_ / "a.txt").string());
    dialog.AddAttachment((files_ / "b.txt").string());
    dialog.AddAttachment((files_ / "c.bin").string());
    auto* list = static_cast<wxListCtrl*>(plat::ui::GetDlgItem(w, D::IDC_ATTACHMENTS));
    // Row 1 is b.txt, the middle of the three, so deleting it shows that the files on either side
    // survive and keep their order.
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    dialog.DeleteSelectedAttachment();
    // The condition never holds, so this just runs the event loop for 150 ms to let the window
    // paint before it is grabbed.
    uitest::RunUiUntil([] { return false; }, 150);
    const wxImage shot = uitest::GrabClientArea(*w);
    EXPECT_TRUE(shot.SaveFile((plat::DataFolder() / "mail-dialog.png").string(), wxBITMAP_TYPE_PNG));

    ASSERT_TRUE(Send(dialog));
    EXPECT_EQ(Boxes(), std::vector<std::string>{GetLangText("MessageBoxInfo", "SendSuccess")});
    EXPECT_FALSE(w->IsShown());
    EXPECT_EQ(plat::ui::GetDlgItemText(w, D::IDC_SUBJECT), "") << "the form is emptied";

    // The dialog's success and the sink's summary file come from different processes, so the file
    // may appear a little later and is waited for.
    ASSERT_TRUE(uitest::RunUiUntil([&] { return sink.Count() == 1; }, 5000));
    const auto lines = sink.Message(1);
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    const std::string sender = GetLangText("send_email", "Sender");
    EXPECT_TRUE(has("envelope_from=" + sender)) << "an empty sender becomes the Sender text";
    EXPECT_TRUE(has("envelope_to=bob@example.org"));
    EXPECT_TRUE(has("from=\xE5\xBC\xA0\xE4\xB8\x89 <" + sender + ">"));
    EXPECT_TRUE(
        has("subject=\xC3\x9C"
            "bung \xE4\xBC\x9A\xE8\xAE\xAE"));
    EXPECT_TRUE(has("priority=3"));
    // The expected body is built with MailBodyWithFooter, so this checks that the text survives
    // the transfer, not how the footer is worded.
    const std::string body = MailBodyWithFooter("Hello Bob", GetLangText("send_email", "AppendText1"),
                                                GetLangText("send_email", "AppendText2"));
    std::vector<std::string> parts;
    for (const auto& l : lines)
        if (l.rfind("part=", 0) == 0) parts.push_back(l);
    // One text part and two files: the deleted b.txt leaves no part behind.
    ASSERT_EQ(parts.size(), 3u);
    // The fields are type, charset, file name and content. The body has no file name, so two bars
    // stand together.
    EXPECT_EQ(parts[0], "part=text/plain|utf-8||" + Escaped(body));
    EXPECT_EQ(parts[1], "part=application/octet-stream||a.txt|content of a.txt");
    EXPECT_EQ(parts[2], "part=application/octet-stream||c.bin|content of c.bin");
}

TEST_F(MailDialogTest, FailuresKeepTheFormAndInjectionIsRefused) {
    // Port 1 on loopback: the connection is refused.
    CJMailDlg dialog([] { return std::string("alice"); }, [] { return std::string("127.0.0.1:1"); });
    dialog.Create(nullptr);
    dialog.Open("alice@example.org", "bob@example.org");
    auto* w = dialog.Window();
    plat::ui::SetDlgItemText(w, D::IDC_SUBJECT, "Hi");
    EXPECT_FALSE(Send(dialog));
    EXPECT_EQ(Boxes(), std::vector<std::string>{GetLangText("MessageBoxInfo", "MailServerError")});
    // A failed send keeps what was typed and enables the button again, so the user can retry.
    EXPECT_EQ(plat::ui::GetDlgItemText(w, D::IDC_SUBJECT), "Hi");
    EXPECT_TRUE(plat::ui::GetDlgItem(w, D::IDC_SEND)->IsEnabled());

    // A recipient with a line break of its own is no address; nothing is sent.
    plat::ui::SetDlgItemText(w, D::IDC_TO, "bob@example.org\nBcc: eve@example.org");
    // OnSend is called directly because the Send helper waits for an outcome; here the point is
    // that no send has begun by the time OnSend returns.
    dialog.OnSend();
    EXPECT_FALSE(dialog.Sending());
    EXPECT_EQ(Boxes().back(), GetLangText("MessageBoxInfo", "FillRightReceiveEmail"));
    plat::ui::SetDlgItemText(w, D::IDC_TO, "bob");
    dialog.OnSend();
    EXPECT_FALSE(dialog.Sending());

    // A name or subject with a line break is refused before any connection.
    SmtpSink sink;
    ASSERT_GT(sink.Port(), 0);
    // The break is in the second value, the sender's name. The subject gets one next, each time
    // with the other field in order, so each check is tested by itself.
    MailMessage m{"alice@example.org", "Alice\r\nBcc: eve@example.org", "bob@example.org", "Hi", "x", {}};
    std::string error;
    EXPECT_FALSE(SendMail(m, "127.0.0.1:" + std::to_string(sink.Port()), &error));
    m.fromName = "Alice";
    m.subject = "Hi\r\nBcc: eve@example.org";
    EXPECT_FALSE(SendMail(m, "127.0.0.1:" + std::to_string(sink.Port()), &error));
    m.subject = "Hi";
    // The same message goes through once both fields are in order, so the two refusals were due to
    // the line breaks and not to the server.
    EXPECT_TRUE(SendMail(m, "127.0.0.1:" + std::to_string(sink.Port()), &error)) << error;
    ASSERT_TRUE(uitest::RunUiUntil([&] { return sink.Count() == 1; }, 5000));
    EXPECT_EQ(sink.Count(), 1) << "only the clean message arrived";
}

}  // namespace
