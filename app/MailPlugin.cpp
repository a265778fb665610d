/*
 * Wraps one CJMailDlg as a program dialog and gives it two functions, one for the sender's name
 * and one for the mail server. OpenMailDialog gets back from the general dialog interface to the
 * mail dialog and opens it.
 */
#include "MailPlugin.h"

#include "JMailDlg.h"
#include "ParlevoApp.h"
#include "base/CodePageInfo.h"
#include "meeting/ClientConfig.h"
#include "meeting/MeetingCore.h"

namespace {

class MailDialog final : public IAppDialog {
public:
    void CreateWindow(wxWindow* mainWindow) override { mail_.Create(mainWindow); }
    void SetLangText() override { mail_.SetLangText(); }
    CJMailDlg& Dialog() { return mail_; }

private:
    // The own name as the directory holds it, and the configured mail server, read when a mail goes out.
    CJMailDlg mail_{[] {
                        CParlevoApp* app = TheApp();
                        UserRecord own;
                        // Without a program, a core or an own record in the directory, the name is
                        // empty.
                        if (!app || !app->core || !app->core->Directory().GetOwnRecord(&own, nullptr))
                            return std::string();
                        // The record's text is in its own code page, so it has to be converted
                        // with that one.
                        return ToUtf8(own.Name(), static_cast<int>(own.CodePage()));
                    },
                    [] {
                        CParlevoApp* app = TheApp();
                        return app ? app->Config().smtp_server : std::string();
                    }};
};

}  // namespace

void RegisterMailPlugin(AppPlugins& plugins) {
    plugins.mail = [] { return std::make_unique<MailDialog>(); };
}

bool OpenMailDialog(IAppDialog* dialog, const std::string& from, const std::string& to) {
    // A null dialog fails the cast too and gives false.
    auto* mail = dynamic_cast<MailDialog*>(dialog);
    if (!mail) return false;
    mail->Dialog().Open(from, to);
    return true;
}
