// The main window's notes and notices: a received note in a note window of its own and in the notes file,
// the note window for writing one, and the pop-up notices of a user's entry, a speak request and a chat
// request with what their buttons do.
#include <cstring>

#include "DlgTip.h"
#include "NoteWnd.h"
#include "ParlevoApp.h"
#include "ParlevoDlg.h"
#include "ProgramSounds.h"
#include "ReceivedNote.h"
#include "base/AppLogger.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "lists/PPUserList.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "protocol/CoreMessages.h"

namespace {

constexpr uint32_t kChatAccepted = 1074;
constexpr uint32_t kChatRefused = 1075;
// Both stay times are in milliseconds: an entry notice goes after 6 seconds, while a chat request
// waits 15 because someone has to answer it.
constexpr uint32_t kEnterStayMs = 6000;
constexpr uint32_t kChatStayMs = 15000;

// The user's name in wide text, in the user's code page (the id in decimal for an unknown user), followed
// by a language text.
std::wstring UserText(CMeetingCore& core, uint32_t user, const std::string& langText) {
    const std::wstring name = ToWideString(core.Directory().GetUserNameText(user),
                                           static_cast<int>(core.Directory().GetUserCodePage(user)));
    // The language text arrives as UTF-8 and passes through the system code page on its way to
    // wide text. Both conversions must name the same code page, or the bytes of the first would be
    // misread by the second.
    return name + L" " +
           ToWideString(FromUtf8(langText, CodePageInfo::Instance().SystemCodePage()),
                        CodePageInfo::Instance().SystemCodePage());
}

// Both outcomes do nothing: an entry notice only informs, and this fills the action that
// ShowNotice hands to the notice.
class OtherUserIn final : public ITipAction {
public:
    void OnOK() override {}
    void OnCancel() override {}
};

// Opens the requester's video when the requester is a member of the meeting.
class ChairmanRequest : public ITipAction {
public:
    // The core and the page are borrowed, not owned, and are used only when a button is pressed,
    // so both must outlive the notice that holds this action.
    ChairmanRequest(CMeetingCore& core, CPPUserList* page, uint32_t user)
        : core_(core), page_(page), user_(user) {}
    void OnOK() override {
        // Membership is tested at the press of the button, not when the notice was made, so a
        // requester who has left in the meantime opens nothing.
        if (page_ && core_.Members().HasUser(user_))
            plat::ui::PostMessage(page_->Handle(), WM_OPENUSERVIDEO, user_, 0);
    }
    void OnCancel() override {}

protected:
    CMeetingCore& core_;
    CPPUserList* page_;
    uint32_t user_;
};

// A chat request: accepted (1074) after opening the requester's video, or refused (1075), also when the
// notice times out.
class ChatRequest final : public ChairmanRequest {
public:
    using ChairmanRequest::ChairmanRequest;
    // The acceptance is sent even when the base class opened no video, for example because the
    // requester is not a member here.
    void OnOK() override {
        ChairmanRequest::OnOK();
        Answer(kChatAccepted);
    }
    void OnCancel() override { Answer(kChatRefused); }

private:
    void Answer(uint32_t code) {
        // The code alone is the answer, so the data is empty (length 0, null pointer). The own
        // user and meeting ids are read when the answer is sent and may differ from those at the
        // time of the request.
        core_.SendPrivateData(code, core_.MeetingState().GetOwnUserId(), core_.MeetingState().GetMeetingId(),
                              user_, 0, nullptr);
    }
};

}  // namespace

void CParlevoDlg::BindNoteMessages() {
    plat::ui::SetHandler(handle_, WM_NOTERECEIVED, [this](plat::ui::WPARAM sender, plat::ui::LPARAM note) {
        // The note travels as the address of zero-terminated text, which must stay valid until it
        // is copied here. A null address becomes an empty note.
        const char* text = reinterpret_cast<const char*>(note);
        OnNoteReceived(static_cast<uint32_t>(sender), text ? std::string(text) : std::string());
        return 0;
    });
    plat::ui::SetHandler(handle_, WM_USERENTERED, [this](plat::ui::WPARAM user, plat::ui::LPARAM) {
        OnUserEntered(static_cast<uint32_t>(user));
        return 0;
    });
    plat::ui::SetHandler(handle_, WM_SPEAKREQUEST, [this](plat::ui::WPARAM user, plat::ui::LPARAM) {
        OnSpeakRequest(static_cast<uint32_t>(user));
        return 0;
    });
    plat::ui::SetHandler(handle_, WM_CHATREQUEST, [this](plat::ui::WPARAM user, plat::ui::LPARAM) {
        OnChatRequest(static_cast<uint32_t>(user));
        return 0;
    });
}

void CParlevoDlg::OnNoteReceived(uint32_t sender, const std::string& note) {
    CMeetingCore* core = app_.core.get();
    if (!core) return;
    // The sending function goes along with the note and looks the core up again on each call,
    // instead of keeping the pointer tested here.
    ShowReceivedNote(*core, sender, note, NoteSender());
    PlayProgramSound(app_.Config().msg_videofile);
    AppLogger::Instance().Write(("note received from " + std::to_string(sender)).c_str(), 3);
}

// The returned function captures the dialog, so it must not outlive it. A core that is gone by the
// time of the call gives -1.
std::function<int(uint32_t, const std::string&)> CParlevoDlg::NoteSender() {
    return [this](uint32_t user, const std::string& utf8) {
        CMeetingCore* core = app_.core.get();
        if (!core) return -1;
        // The length sent is the byte count after conversion, without a terminating zero. It can
        // differ from the UTF-8 length: an "é" takes two bytes there and one in a single-byte
        // Western code page.
        const std::string bytes = FromUtf8(utf8, CodePageInfo::Instance().SystemCodePage());
        return core->SendNote(user, bytes.data(), static_cast<int>(bytes.size()));
    };
}

void CParlevoDlg::OpenNoteWindow(uint32_t user) {
    CMeetingCore* core = app_.core.get();
    if (!core) return;
    UserRecord record;
    UserPresence presence;
    std::wstring name;
    // User 0, or one the directory does not have, leaves the name empty, and the window opens all
    // the same with the id as given.
    if (user != 0 && core->Directory().GetUserRecord(user, record, presence))
        name = ToWideString(record.Name(), static_cast<int>(record.CodePage()));
    CNoteDlg window(this, false, user, name, std::wstring(), NoteSender());
    window.ShowModal();
}

void CParlevoDlg::ShowNotice(const std::wstring& text, uint32_t stayMs, std::unique_ptr<ITipAction> action,
                             const std::string& okText) {
    // The notice stays up after this function returns, so it is made on the heap and no pointer to
    // it is kept. Everything is set before Start, as nothing here can reach it later.
    auto* tip = new CDlgTip(this);
    tip->SetStayTime(stayMs);
    tip->SetText(text);
    if (!okText.empty()) tip->SetOKText(okText);
    tip->SetAction(std::move(action));
    tip->Start();
    AppLogger::Instance().Write("notice shown", 3);
}

void CParlevoDlg::OnUserEntered(uint32_t user) {
    // The sound comes before the checks, so it plays even when entry notices are switched off; an
    // empty file name keeps it silent.
    PlayProgramSound(app_.Config().enter_videofile);
    CMeetingCore* core = app_.core.get();
    if (!core || app_.Config().enter_meeting_tip != 1) return;
    ShowNotice(UserText(*core, user, GetLangText("wsprintf_set", "EnterMeeting")), kEnterStayMs,
               std::make_unique<OtherUserIn>(), GetLangText("common", "OK"));
}

void CParlevoDlg::OnSpeakRequest(uint32_t user) {
    CMeetingCore* core = app_.core.get();
    if (!core) return;
    const uint32_t own = core->MeetingState().GetOwnUserId();
    // There is no notice without an own user id, nor for one's own request to speak.
    if (own == 0 || user == own) return;
    ShowNotice(UserText(*core, user, GetLangText("others", "RequestSpeak")), TipMotion::kDefaultStayMs,
               std::make_unique<ChairmanRequest>(*core, userPage_, user));
}

void CParlevoDlg::OnChatRequest(uint32_t user) {
    CMeetingCore* core = app_.core.get();
    if (!core) return;
    ShowNotice(UserText(*core, user, GetLangText("others", "RequestChat")), kChatStayMs,
               std::make_unique<ChatRequest>(*core, userPage_, user));
}
