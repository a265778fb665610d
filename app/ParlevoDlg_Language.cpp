// The main window's menus and languages: the menu bar and the pop-up menus built from their tables, the
// five language commands, and the relabelling of the window, its menus and the long-lived dialogs.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>

#include <wx/stattext.h>
#include <map>

#include "AppTab.h"
#include "MainMenus.h"
#include "ParlevoApp.h"
#include "ParlevoDlg.h"
#include "RemoteControl.h"
#include "StartupRules.h"
#include "TableMenus.h"
#include "ToolBinding.h"
#include "base/AppLogger.h"
#include "base/LangText.h"
#include "controls/DibMenu.h"
#include "controls/FlashDialog.h"
#include "dialogs/LoginDialog.h"
#include "dialogs/ProxySetDlg.h"
#include "lists/PPMeetingList.h"
#include "meeting/ClientConfig.h"
#include "meeting/MeetingCore.h"

using mainmenus::MenuId;

namespace {

wxString Wx(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

// The owner-drawn menu object of each menu under a menu of the main menu, found through the table.
void CollectMenus(CDIBMenu* at, MenuId id, std::map<MenuId, CDIBMenu*>& out) {
    out[id] = at;
    const auto& items = mainmenus::MenuOf(id).items;
    for (size_t p = 0; p < items.size(); ++p)
        if (items[p].submenu >= 0)
            if (CDIBMenu* sub = at->GetSubMenu(static_cast<int>(p)))
                CollectMenus(sub, static_cast<MenuId>(items[p].submenu), out);
}

// Where a menu of the main menu's top level is now (another part may have put one of its own before it).
int TopPosition(wxMenuBar* bar, wxMenu* menu) {
    for (size_t at = 0; bar && at < bar->GetMenuCount(); ++at)
        if (bar->GetMenu(at) == menu) return static_cast<int>(at);
    return -1;
}

}  // namespace

void CParlevoDlg::BuildMenus() {
    auto* bar = new wxMenuBar;
    topMenus_.clear();
    for (const mainmenus::Item& item : mainmenus::MenuOf(mainmenus::kMainMenu).items) {
        topMenus_.push_back(BuildTableMenu(static_cast<MenuId>(item.submenu)));
        bar->Append(topMenus_.back(), wxString::FromUTF8(item.label.data(), item.label.size()));
    }
    SetMenuBar(bar);
    EnableDoubleScreen(inMeeting_);  // its pages float only inside a meeting
    menu_ = std::make_unique<CDIBMenu>(bar);
    menu_->MakeOwnerDraw();
    // The user menus, the attachment menu and the transfer menu, for the pages that pop them up.
    popupMenus_.clear();
    for (int id = 0; id < mainmenus::kMenuCount; ++id)
        popupMenus_.emplace_back(id >= mainmenus::kUserMenu ? BuildTableMenu(static_cast<MenuId>(id))
                                                            : nullptr);
    // Items whose command id the toolkit cannot carry come back as the command they stand for.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& event) {
            wxCommandEvent command(wxEVT_MENU, mainmenus::ResourceId(event.GetId()));
            command.SetEventObject(this);
            command.SetInt(event.GetInt());
            GetEventHandler()->ProcessEvent(command);
        },
        mainmenus::kNativeBase, mainmenus::kNativeBase + 0x7ffe);
    BindLanguageCommands();
    // Log in (139), Exit (142) and About (145) are commands of the main table (BindMainCommands): a
    // handler bound here would run first and hide them.
}

wxMenu* CParlevoDlg::MenuResource(int menuId) const {
    if (menuId < mainmenus::kUserMenu || menuId >= static_cast<int>(popupMenus_.size())) return nullptr;
    return popupMenus_[static_cast<size_t>(menuId)].get();
}

void CParlevoDlg::BindLanguageCommands() {
    for (const mainmenus::Language& language : mainmenus::Languages())
        Bind(
            wxEVT_MENU, [this](wxCommandEvent& e) { OnSelectLanguage(e.GetId()); }, language.command);
}

void CParlevoDlg::ChooseLanguage() {
    const std::string file = LanguageFileFor(app_.Config().language);
    for (const mainmenus::Language& language : mainmenus::Languages())
        if (language.file == file) OnSelectLanguage(language.command);
}

void CParlevoDlg::OnSelectLanguage(int command) {
    const mainmenus::Language* language = mainmenus::LanguageForCommand(command);
    if (!language) return;
    const int loaded = LoadLanguageFile(std::string(language->file));
    AppLogger::Instance().Printf("language file %s%s", std::string(language->file).c_str(),
                                 loaded == 0 ? "" : " missing");
    // The tools read the same file, each its own sections.
    const std::string path = CurrentLanguageFile()->GetPath();
    if (ToolBinding* tools = tools_ ? tools_->Binding() : nullptr) {
        if (tools->Whiteboard() && tools->WhiteboardCalls().setLang)
            tools->WhiteboardCalls().setLang(tools->Whiteboard(), path.c_str(), "Scribvel");
        if (tools->Browser() && tools->BrowserCalls().setLang)
            tools->BrowserCalls().setLang(tools->Browser(), path.c_str(), "Cobrova");
        if (const FoliantCalls* docShare = tools->DocShare(); docShare && docShare->setLang)
            docShare->setLang(tools->DocShareWindow(), path.c_str());
        if (IOratel* lecture = tools->Lecture())
            lecture->SetLanguage(plat::com::BString(path), plat::com::BString("Oratel"));
    }
    if (tools_) tools_->SetPresentationLanguage(path);
    if (ToolBinding* tools = tools_ ? tools_->Binding() : nullptr)
        if (IPollClient* poll = tools->Poll()) poll->SetLanguage(path.c_str());
    RefreshTexts();
    app_.Config().language = language->identifier;
    app_.Config().Save();
}

void CParlevoDlg::RefreshTexts() {
    for (IAppDialog* dialog : {app_.audioForm.get(), app_.bandwidthTest.get()})
        if (dialog) dialog->SetLangText();
    SetLangText();
    for (IAppDialog* dialog : {app_.fileTransfer.get(), app_.mail.get()})
        if (dialog) dialog->SetLangText();
    if (app_.proxy) app_.proxy->SetLangText();
    for (IAppDialog* dialog : {app_.recordPlayer.get(), app_.fluxDialog.get()})
        if (dialog) dialog->SetLangText();
    RefreshListTexts();
    if (app_.cameraSetting) app_.cameraSetting->SetLangText();
    SetMenuTexts();
    RefreshRecordingTexts();
    RefreshCommandLabels();
}

void CParlevoDlg::SetLangText() {
    const auto text = [](const LangKey& key) { return Wx(GetLangText(key)); };
    const auto label = [this](int id, const wxString& value) {
        if (wxWindow* w = OwnControl(id)) w->SetLabel(value);
    };
    SetTitle(std::string_view(GetLangText("common", "VelmoraVideoConferenceSystem")));
    label(IDC_FULLSCREEN, text(LangKey{"common", "FullScr"}));
    label(IDC_HANDUP, text(LangKey{"common", "HandUp"}));
    if (remote_) remote_->RefreshLabel();
    label(IDC_LECTURE, text(LangKey{"common", "pptlecture"}));
    label(IDOK_SEND, text(LangKey{"common", "Send"}));
    label(IDC_CREATE_MEETING, text(LangKey{"common", "CreatMeeting"}));
    if (wxWindow* join = meetingPage_ ? meetingPage_->FindWindow(IDC_JOIN_MEETING) : nullptr)
        join->SetLabel(text(LangKey{"common", "JoinMeeting"}));
    label(IDC_NO_VIDEO, text(LangKey{"common", "NoSendVideo"}));
    label(IDC_NO_AUDIO, text(LangKey{"common", "NoSendAudio"}));
    // The tabs of the tool tab host and of the local-video tab, each only while its page is a tab.
    if (auto* tab = dynamic_cast<CAppTab*>(tabHost_.get())) tab->RefreshTexts();
    if (video_) video_->RefreshTexts();
    info_->SetLabel(Wx(GetLangText("ST", "Info")));
    leave_->SetLabel(Wx(GetLangText("ST", "Leave")));
    // Create/Leave, Mute, the broadcast and the screen-send buttons carry their states' labels:
    // RefreshCommandLabels, which RefreshTexts runs after this.
    LayoutButtons();
}

void CParlevoDlg::SetMenuTexts() {
    if (!menu_) return;
    const std::shared_ptr<const IniFile> file = CurrentLanguageFile();
    wxMenuBar* bar = GetMenuBar();
    std::map<MenuId, CDIBMenu*> owned;
    const auto& top = mainmenus::MenuOf(mainmenus::kMainMenu).items;
    for (size_t p = 0; p < top.size() && p < topMenus_.size(); ++p)
        if (const int at = TopPosition(bar, topMenus_[p]); at >= 0)
            if (CDIBMenu* sub = menu_->GetSubMenu(at))
                CollectMenus(sub, static_cast<MenuId>(top[p].submenu), owned);
    for (const mainmenus::Menu& menu : mainmenus::Menus()) {
        const std::vector<std::string> texts = mainmenus::SectionTexts(*file, menu.id);
        for (size_t p = 0; p < texts.size(); ++p) {
            const mainmenus::Item& item = menu.items[p];
            if (item.id == 0 && item.submenu < 0) continue;  // a separator takes its entry and no text
            if (menu.id == mainmenus::kMainMenu) {
                // The top level by identity, not by position.
                if (const int at = p < topMenus_.size() ? TopPosition(bar, topMenus_[p]) : -1; at >= 0)
                    menu_->SetItemText(at, texts[p], 0);
            } else if (auto it = owned.find(menu.id); it != owned.end()) {
                it->second->SetItemText(static_cast<int>(p), texts[p], it->second->Index());
            } else if (wxMenu* popup = MenuResource(menu.id)) {
                if (wxMenuItem* native = popup->FindItemByPosition(p)) native->SetItemLabel(Wx(texts[p]));
            }
        }
    }
}
