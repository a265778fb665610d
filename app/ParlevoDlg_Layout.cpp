// The main window's layout: its controls in their places, the resize anchors, the button column, the right
// column under the splitter, the main place on the speaker page, full screen, floating tool pages and skins.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "AppTab.h"
#include "MainMenus.h"
#include "OratelDlg.h"
#include "ParlevoApp.h"
#include "ParlevoDlg.h"
#include "RemoteControl.h"
#include "ToolBinding.h"
#include "base/AppLogger.h"
#include "base/LangText.h"
#include "controls/EditBox.h"
#include "controls/SplitBar.h"
#include "controls/UStatusBarCtrl.h"
#include "lists/ListSelector.h"
#include "lists/PPMeetingList.h"
#include "lists/PPUserList.h"
#include "meeting/ClientConfig.h"
#include "meeting/MeetingCore.h"
#include "msg/MessageBox.h"
#include "protocol/CoreMessages.h"
#include "ui/WindowMap.h"

using namespace mainlayout;

namespace {

// A Rect holds its four edges, while wxRect takes a corner and a size: edges 10, 20, 110, 50
// become position 10, 20 with size 100 by 30.
wxRect ToWx(const Rect& r) {
    return wxRect(r.left, r.top, r.Width(), r.Height());
}

Rect FromWx(const wxRect& r) {
    return Rect::At(r.x, r.y, r.width, r.height);
}

// The buttons the column stacks, top down, and the two that follow the check boxes.
constexpr int kStacked[] = {CParlevoDlg::IDC_REMOTE,     CParlevoDlg::IDC_BROADCAST,
                            CParlevoDlg::IDC_FULLSCREEN, CParlevoDlg::IDC_HANDUP,
                            CParlevoDlg::IDC_RECORD,     CParlevoDlg::IDC_CREATE_LEAVE};
constexpr int kAfterChecks[] = {CParlevoDlg::IDC_MUTE, CParlevoDlg::IDC_LECTURE};
// Ties the list to the count the layout works with: a button added here without raising
// kBelowChecks stops the build.
static_assert(std::size(kAfterChecks) == kBelowChecks);

}  // namespace

// Looks at the direct children of root_ and no deeper, so a control inside a page with the same id
// is not found here. Gives null before CreateControls has made root_ and for an id that has no
// control yet; callers test for that.
wxWindow* CParlevoDlg::OwnControl(int id) const {
    if (!root_) return nullptr;
    for (wxWindow* child : root_->GetChildren())
        if (child->GetId() == id) return child;
    return nullptr;
}

// Places a window and records its creation rectangle and anchor, from which ApplyAnchors works out
// every later position. placed_ keeps the bare pointer, so a recorded window has to live as long
// as its entry. The window is handed back so that a caller can go on with it, as the hidden button
// does.
wxWindow* CParlevoDlg::AddControl(wxWindow* window, const Rect& at, const Anchor& anchor) {
    if (!window) return nullptr;
    window->SetSize(ToWx(at));
    placed_.push_back(Placed{window, at, anchor});
    return window;
}

void CParlevoDlg::CreateControls() {
    // As large as the client from the start, so that nothing is laid out in a default-sized panel.
    root_ = new wxPanel(this, wxID_ANY, wxPoint(0, 0), GetClientSize());
    // This size is the baseline of the whole layout. ApplyAnchors measures growth against it, and
    // LayoutButtons and LayoutRightColumn pass it to mainlayout::Create again to get the same
    // column and left edge back.
    const wxSize client = GetClientSize();
    createdWidth_ = client.x;
    createdHeight_ = client.y;
    AppLogger::Instance().Printf("controls placed for a client of %dx%d", client.x, client.y);
    const Creation c = mainlayout::Create(client.x, client.y);

    // 230: the local-video tab with the local video window.
    auto* videoArea = new wxPanel(root_, wxID_ANY);
    videoArea->SetBackgroundColour(wxColour(0x20, 0x24, 0x2B));
    // The video part is optional: without it the panel is still made and placed, just empty, and
    // later code tests video_ before use.
    if (Plugins().videoWindows) video_ = Plugins().videoWindows();
    if (video_) {
        if (wxWindow* tab = video_->CreateLocalVideoTab(videoArea)) {
            auto* s = new wxBoxSizer(wxVERTICAL);
            s->Add(tab, 1, wxEXPAND);
            videoArea->SetSizer(s);
        }
    }
    AddControl(videoArea, c.videoTab, kFixed);
    // 231: the list selector, under it.
    AddControl(CreateListSelector(root_), c.listSelector, kDownToBottom);

    // The column: the stacked buttons and check boxes, then 2170, 2171 (hidden), 2173, 2175 and the
    // waiting-room box.
    remoteControl_ = new wxButton(root_, RemoteControl::kButtonId, wxString());
    // The remote button made just above may already carry an id from the list; the test keeps a
    // second button from being made under it.
    for (int id : kStacked)
        if (!OwnControl(id)) new wxButton(root_, id, wxString());
    new wxCheckBox(root_, IDC_NO_VIDEO, wxString());
    new wxCheckBox(root_, IDC_NO_AUDIO, wxString());
    for (int id : kAfterChecks) new wxButton(root_, id, wxString());
    // The create-meeting button of the original form: 1021 carries its command; kept, disabled, unseen.
    (new wxButton(root_, IDC_CREATE_MEETING, wxString()))->Hide();
    screenSend_ = new wxButton(root_, IDC_SCREENSEND, wxString());
    AddControl(screenSend_, c.screenSend, kFixed);
    // Shares the rectangle of the screen-send button, which works because it is never shown here;
    // entering and leaving a meeting only enable and disable it.
    auto* hidden = new wxButton(root_, IDC_HIDDEN, wxString());
    AddControl(hidden, c.screenSend, kFixed)->Hide();
    leave_ = new wxButton(root_, IDC_LEAVE, wxString());
    AddControl(leave_, c.leave, kFixed);
    leave_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShutDown(); });
    info_ = new wxStaticText(root_, IDC_INFO, wxString(), wxDefaultPosition, wxDefaultSize,
                             wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    info_->SetFont(menuFont_);
    AddControl(info_, c.info, kFixed);
    waitingRoom_ = CreateEdit(root_, IDC_WAITROOM);
    AddControl(waitingRoom_->GetHwnd(), c.waitingRoom, kDownToBottom);
    // Has to come after the buttons and check boxes exist, because it finds them by id and gives
    // up without the first button or the first check box.
    LayoutButtons();

    // Right: the tool tab host comes at its step; the splitter, the message view, the input row.
    messages_ = CreateEdit(root_, IDC_MESSAGES);
    // The message view is not recorded in placed_: its size follows the splitter, so
    // LayoutRightColumn sets it instead of the anchors.
    messages_->GetHwnd()->SetSize(ToWx(c.messages));
    splitBar_ = new CSplitBar(root_, wxPoint(c.splitter.left, c.splitter.top),
                              wxSize(c.splitter.Width(), c.splitter.Height()));
    splitBar_->SetLimits(kSplitterTopLimit, kSplitterBottomLimit);
    AddControl(splitBar_, c.splitter, kSplitterAnchor);
    splitBar_->onMoved = [this] {
        // The anchors move the bar from where the user left it.
        for (Placed& p : placed_)
            if (p.window == splitBar_) {
                // Takes the anchor's share of the growth back out of the bar's present position to
                // get a creation position. With a top anchor of 0.5, a window grown by 100 and the
                // bar dropped at 400, the stored top is 350, and adding the 50 again gives 400.
                // Without this the next resize would throw the bar back to its old place.
                const int dy = root_->GetClientSize().y - createdHeight_;
                const int top = splitBar_->GetPosition().y - static_cast<int>(p.anchor.top * dy);
                p.created = Rect::At(p.created.left, top, p.created.Width(), p.created.Height());
            }
        // Reads the bar's live rectangle, so the panes above and below it follow the drag at once.
        LayoutRightColumn();
    };
    // Made without a size, like the send button: LayoutRightColumn finds both by id and gives them
    // their places, so it is called after them. The style makes the Enter key raise an event of
    // its own.
    new wxTextCtrl(root_, IDC_INPUT, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    new wxButton(root_, IDOK_SEND, wxString());
    LayoutRightColumn();

    status_ = new UStatusBarCtrl(this, IDC_STATUS);
    SetStatusBar(status_);
    SetMinSize(wxSize(GetMinWidth(), kMinHeight));
    // Bound last, when the controls that ApplyAnchors moves exist. The anchors apply at once,
    // while the relayout is posted and so runs after the size event has been dealt with; a
    // minimised window posts none.
    root_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        ApplyAnchors();
        if (!IsIconized()) plat::ui::PostMessage(handle_, WM_RELAYOUT, 0, 0);
    });
    BindLayoutCommands();
}

// Computes positions from the creation rectangles and the total growth, not from the previous
// size, so rounding does not add up over many resizes. Created at 1000 by 700 and now 1200 by 800,
// the window gives dx 200 and dy 100.
void CParlevoDlg::ApplyAnchors() {
    if (!root_) return;
    const wxSize client = root_->GetClientSize();
    const int dx = client.x - createdWidth_, dy = client.y - createdHeight_;
    for (const Placed& p : placed_) p.window->SetSize(ToWx(Anchored(p.created, p.anchor, dx, dy)));
    if (splitBar_) splitBar_->MoveTo(splitBar_->GetPosition().y);
    // Comes after the bar has its new place, because the tool tab host, the message view and the
    // input row are derived from the bar's rectangle.
    LayoutRightColumn();
}

// Stacks the button column from the creation size, so the column stays where it was when the
// window grows. It can be called again at any time, and the relabelling after a language change
// does so.
void CParlevoDlg::LayoutButtons() {
    wxWindow* first = OwnControl(IDC_REMOTE);
    wxWindow* check = OwnControl(IDC_NO_VIDEO);
    if (!first || !check || !root_) return;
    const Rect column = mainlayout::Create(createdWidth_, createdHeight_).column;
    const Buttons b =
        mainlayout::LayoutButtons(column, kColumnWidth, kButtonHeight, kColumnWidth - 3, kSmallHeight);
    // Button i of the layout belongs to entry i of kStacked, so the order of that list is the
    // order on the screen.
    for (size_t i = 0; i < std::size(kStacked); ++i)
        if (wxWindow* w = OwnControl(kStacked[i])) w->SetSize(ToWx(b.buttons[i]));
    check->SetSize(ToWx(b.noVideo));
    if (wxWindow* w = OwnControl(IDC_NO_AUDIO)) w->SetSize(ToWx(b.noAudio));
    // The two lower buttons follow the second check box with gaps of 4. If that box ends at 300
    // and kButtonHeight were 24, they would start at 304 and 332. y moves on only for a button
    // that exists, so a missing one leaves no hole.
    int y = b.noAudio.bottom + 4;
    for (int id : kAfterChecks)
        if (wxWindow* w = OwnControl(id)) {
            w->SetSize(ToWx(Rect::At(column.left, y, kColumnWidth, kButtonHeight)));
            y += kButtonHeight + 4;
        }
}

// Derives the whole right column from where the splitter is now. messages_ is made before
// splitBar_, so the test for the bar covers it too; the tab host has its own test because
// CreateTabHost runs later.
void CParlevoDlg::LayoutRightColumn() {
    if (!splitBar_ || !root_) return;
    const wxSize client = root_->GetClientSize();
    // The layout works in an area kBottomBand taller than the client; the left edge comes from the
    // creation size and does not move with the window.
    const Rect all{0, 0, client.x, client.y + kBottomBand};
    const int left = mainlayout::Create(createdWidth_, createdHeight_).tabHost.left;
    const RightColumn r = mainlayout::LayoutRightColumn(all, FromWx(splitBar_->GetRect()), left);
    // The bar's rectangle is both input and result: the layout may correct it, and the bar takes
    // the corrected one.
    splitBar_->SetSize(ToWx(r.splitter));
    if (tabHostWindow_) tabHostWindow_->SetSize(ToWx(r.tabHost));
    messages_->GetHwnd()->SetSize(ToWx(r.messages));
    messages_->GetHwnd()->Refresh();
    for (const auto& [id, at] : {std::pair{int(IDOK_SEND), r.send}, std::pair{int(IDC_INPUT), r.input}})
        if (wxWindow* w = OwnControl(id)) {
            w->SetSize(ToWx(at));
            // The send button and the input line share one flag, so they appear and disappear
            // together.
            w->Show(r.inputShown);
        }
}

// Makes the tool tab host and connects it to this window: first the callbacks, then the tool
// windows, then the docking and the menu states. It needs root_ from CreateControls. Without a
// host, without its window or with a host that is not a CAppTab it stops early and leaves the rest
// unset.
void CParlevoDlg::CreateTabHost() {
    if (Plugins().tabHost) tabHost_ = Plugins().tabHost();
    if (!tabHost_) return;
    tabHostWindow_ = tabHost_->Create(root_);
    if (!tabHostWindow_) return;
    tabHostWindow_->SetSize(ToWx(mainlayout::Create(createdWidth_, createdHeight_).tabHost));
    auto* tab = dynamic_cast<CAppTab*>(tabHost_.get());
    if (!tab) return;
    // Posted, not called, so the tab host finishes what it is doing before the layout runs.
    tab->relayout = [this] { plat::ui::PostMessage(handle_, WM_RELAYOUT, 0, 0); };
    tab->sendFloorCommand = [this](int command) {
        // The record is two 32-bit integers, 8 bytes: the command and a zero. Without a core
        // nothing is sent.
        const int32_t record[2] = {command, 0};
        if (app_.core) app_.core->SendFloorCommand(record, sizeof record);
    };
    tab->videoWindowCount = [this] { return app_.core ? app_.core->MeetingState().GetWindowCount() : 0; };
    // The Double Screen items tick while their page floats, however it went out or came back.
    tab->floatChanged = [this](TabPage page, bool floating) {
        const int command = page == TabPage::Whiteboard ? mainmenus::kFloatWhiteboard
                            : page == TabPage::Browse   ? mainmenus::kFloatBrowse
                            : page == TabPage::DocShare ? mainmenus::kFloatDocShare
                            : page == TabPage::Lecture  ? mainmenus::kFloatLecture
                                                        : 0;
        // The menu bar knows its items by native id, so the command is translated before the
        // search. A page outside the four gives command 0 and changes no item.
        const int native = mainmenus::NativeId(command);
        if (wxMenuBar* bar = GetMenuBar(); command != 0 && bar && bar->FindItem(native))
            bar->Check(native, floating);
    };
    tab->moveSpeakerPage = [this](wxWindow* page, bool toListTab) {
        if (!listSelector_ || !page) return;
        if (toListTab) {
            // The page has to be a child of the list selector before it can become one of its
            // tabs; it is added without being selected.
            page->Reparent(listSelector_);
            listSelector_->AddPage(page, wxString::FromUTF8(GetLangText("common", "SpokesmanVideo")), false,
                                   3);
            return;
        }
        const int at = listSelector_->FindPage(page);
        // RemovePage takes the tab out and keeps the window, which the tab host still needs. The
        // user page is then selected in its place.
        if (at != wxNOT_FOUND) listSelector_->RemovePage(static_cast<size_t>(at));
        if (userPage_) listSelector_->SetSelection(static_cast<size_t>(listSelector_->FindPage(userPage_)));
    };
    // The tool windows the libraries made, each on its page; a tool that is missing leaves its page out.
    if (ToolBinding* tools = tools_ ? tools_->Binding() : nullptr) {
        // Turns an empty handle into null, so a tool without a window counts as missing in the
        // PageWindow tests below.
        const auto windowOf = [](plat::ui::Hwnd hwnd) {
            return hwnd ? plat::ui::TargetWindow(hwnd) : nullptr;
        };
        if (tools->Whiteboard() && tools->WhiteboardCalls().window)
            tab->SetPageWindow(TabPage::Whiteboard,
                               windowOf(tools->WhiteboardCalls().window(tools->Whiteboard())));
        if (tools->Browser() && tools->BrowserCalls().window)
            tab->SetPageWindow(TabPage::Browse, windowOf(tools->BrowserCalls().window(tools->Browser())));
        tab->SetPageWindow(TabPage::DocShare, windowOf(tools->DocShareWindow()));
        if (tools->Lecture()) tab->SetPageWindow(TabPage::Lecture, MakeLecturePage(tools->Lecture()));
        if (tools->Whiteboard() && tools->WhiteboardCalls().setStyle)
            tools->WhiteboardCalls().setStyle(tools->Whiteboard(), 1);
        // The call of the same name takes something different here: the browser gets this window's
        // handle, the whiteboard above the number 1.
        if (tools->Browser() && tools->BrowserCalls().setStyle)
            tools->BrowserCalls().setStyle(tools->Browser(), handle_.value);
        if (const FoliantCalls* docShare = tools->DocShare(); docShare && docShare->setPop)
            docShare->setPop(tools->DocShareWindow(), handle_);
        // The pages with a window are docked: each a tab after the co-browsing page.
        for (TabPage page : {TabPage::Whiteboard, TabPage::DocShare, TabPage::Lecture})
            if (tab->PageWindow(page)) tab->Float(page, false);
    }
    // A page whose tool is missing cannot float: its Double Screen item stays disabled.
    for (const auto& [command, page] : {std::pair{mainmenus::kFloatWhiteboard, TabPage::Whiteboard},
                                        std::pair{mainmenus::kFloatBrowse, TabPage::Browse},
                                        std::pair{mainmenus::kFloatDocShare, TabPage::DocShare},
                                        std::pair{mainmenus::kFloatLecture, TabPage::Lecture}})
        if (!tab->PageWindow(page)) EnableMenuItem(command, false);
    if (tools_) tools_->HidePresentationWindow();
}

// Wraps the lecture tool in a page under root_, which owns it as its parent window. The callback
// looks the broadcast button up when it runs, so it copes with the button being absent.
wxWindow* CParlevoDlg::MakeLecturePage(IOratel* lecture) {
    // The lecture's end gives the screen-broadcast button and the window back.
    return new COratelDlg(
        root_, lecture, handle_,
        [this] {
            if (wxWindow* broadcast = OwnControl(IDC_BROADCAST)) broadcast->Enable();
            Iconize(false);
            Raise();
        },
        GetLangText("others", "Oratel"));
}

// Menu and button events are both bound, so a command acts the same from either source. The ids
// are the table's own: BuildMenus sends items with a native id round again under these.
void CParlevoDlg::BindLayoutCommands() {
    for (auto type : {wxEVT_MENU, wxEVT_BUTTON}) {
        for (int id : {int(IDC_FULLSCREEN), mainmenus::kFullScreenCommand})
            Bind(
                type, [this](wxCommandEvent&) { OnFullScreen(); }, id);
        for (int id : {mainmenus::kFloatWhiteboard, mainmenus::kFloatBrowse, mainmenus::kFloatDocShare,
                       mainmenus::kFloatLecture})
            Bind(
                type, [this, id](wxCommandEvent&) { OnFloatPage(id); }, id);
    }
    Bind(
        wxEVT_MENU, [this](wxCommandEvent& e) { OnSelectSkin(e.GetId()); }, mainmenus::kFirstSkin,
        mainmenus::kLastSkin);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            std::error_code ec;
            // Changes the working directory of the whole process; the error code form keeps a
            // missing folder from throwing, and the failure is ignored.
            std::filesystem::current_path(app_.Config().folder, ec);  // the dialog starts there
            wxFileDialog dialog(this, wxString(), wxString::FromUTF8(app_.Config().folder.string()),
                                wxString(), "Skin Files (*.skn)|*.skn||", wxFD_OPEN);
            dialog.ShowModal();  // the chosen file is not loaded: skins are not applied by this window
        },
        mainmenus::kLoadSkinFile);
}

// Decides whether the main video place sits on the speaker page and labels the tab to match. It
// does nothing in full screen or while the core is not running.
void CParlevoDlg::OnRelayout() {
    if (fullScreen_ || !app_.core || !app_.core->IsRunning()) return;
    auto* tab = dynamic_cast<CAppTab*>(tabHost_.get());
    const bool speakerActive =
        tab && !tab->Model().SpeakerMovedOut() && tab->Model().Selected() >= 0 &&
        tab->Model().Tabs()[static_cast<size_t>(tab->Model().Selected())].page == TabPage::Speaker &&
        !tab->Model().Tabs()[static_cast<size_t>(tab->Model().Selected())].placeholder;
    // PutMainPlaceOn does the actual move, so it stands last: it runs only when the speaker page
    // is the selected real tab, no user window is open and there is a video part. The tab's label
    // depends on its result.
    const bool mainOnPage = speakerActive && app_.core->MeetingState().GetWindowCount() == 0 && video_ &&
                            video_->PutMainPlaceOn(tab->PageWindow(TabPage::Speaker));
    if (tab)
        tab->SetLabel(TabPage::Speaker,
                      mainOnPage ? GetLangText("others", "MainSpeaker") : GetLangText("others", "Speaker"));
}

// Toggles the page between floating and docked. The final case takes any other command as the
// lecture, which holds because only the four float commands are bound to it.
void CParlevoDlg::OnFloatPage(int command) {
    auto* tab = dynamic_cast<CAppTab*>(tabHost_.get());
    if (!tab) return;
    const TabPage page = command == mainmenus::kFloatWhiteboard ? TabPage::Whiteboard
                         : command == mainmenus::kFloatBrowse   ? TabPage::Browse
                         : command == mainmenus::kFloatDocShare ? TabPage::DocShare
                                                                : TabPage::Lecture;
    if (!tab->PageWindow(page)) return;  // the tool is missing: its item is disabled
    tab->Float(page, !tab->Model().Floating(page));
}

void CParlevoDlg::OnSelectSkin(int command) {
    ApplySkin(command);
    skinCommand_ = command;
    mainmenus::StoreSkin(command, app_.Config());
}

// Finds and logs the skin's file and re-frames the windows; the file itself is not read here.
void CParlevoDlg::ApplySkin(int command) {
    const std::filesystem::path file = mainmenus::SkinFile(command, skins_, app_.Config().folder);
    AppLogger::Instance().Write(("skin chosen: " + file.string()).c_str(), 3);
    // Re-framing: the framed windows go out of their parents and back in (the main place into the parent
    // it had), then the anchors apply again.
    const auto reframe = [this](wxWindow* window, wxWindow* parent) {
        if (!window || !parent) return;
        // Reparent to the parent a window already has does nothing, so the window goes through the
        // frame first.
        window->Reparent(this);
        window->Reparent(parent);
    };
    reframe(tabHostWindow_, root_);
    reframe(messages_->GetHwnd(), root_);
    if (meetingPage_) reframe(meetingPage_->InfoWindow(), meetingPage_);
    // The parent is read while the arguments are prepared, before the first Reparent changes it,
    // so the main place returns to where it was.
    if (wxWindow* mainPlace = video_ ? video_->MainPlace() : nullptr)
        reframe(mainPlace, mainPlace->GetParent());
    ApplyAnchors();
}

void CParlevoDlg::OnFullScreen() {
    if (fullScreen_)
        LeaveFullScreen();
    else
        EnterFullScreen();
}

// The flag is set only after the video part has agreed; on refusal the user gets a message and
// OnRelayout goes on working.
void CParlevoDlg::EnterFullScreen() {
    if (!video_ || !app_.core) return;
    CMeetingState& state = app_.core->MeetingState();
    if (!video_->EnterFullScreen(state, state.HasCamera())) {
        LangMessageBox("NoImageForFullScreen", plat::ui::MB_OK, handle_);
        return;
    }
    fullScreen_ = true;
}

void CParlevoDlg::LeaveFullScreen() {
    // Cleared before the relayout is posted, because OnRelayout returns at once while it is set.
    fullScreen_ = false;
    if (video_) video_->LeaveFullScreen();
    plat::ui::PostMessage(handle_, WM_RELAYOUT, 0, 0);
}
