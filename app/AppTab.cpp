#include "AppTab.h"

#include <wx/panel.h>
#include <wx/sizer.h>

#include "TabImages.h"
#include "base/LangText.h"

namespace {

wxString Label(TabPage page) {
    const LangKey key = AppTabModel::LabelKey(page);
    const std::string text = GetLangText(key);
    return wxString::FromUTF8(text.empty() ? std::string(key.key) : text);
}

// Ten 20 x 20 tab images: a coloured square each, until the bitmap resource is drawn.
std::unique_ptr<wxImageList> MakeImages() {
    auto list = std::make_unique<wxImageList>(20, 20, true, 16);
    for (const wxBitmap& image : DrawTabImages()) list->Add(image, *wxBLACK);
    return list;
}

}  // namespace

CAppTab::CAppTab() = default;

CAppTab::~CAppTab() {
    // The strip may outlive the host (its parent destroys it later): it must not call back into it.
    if (book_) {
        book_->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CAppTab::OnPageChanged, this);
        book_->Unbind(wxEVT_DESTROY, &CAppTab::OnBookDestroyed, this);
    }
    for (wxFrame* frame : frames_)
        if (frame) frame->Destroy();
}

void CAppTab::OnPageChanged(wxBookCtrlEvent& event) {
    if (!syncing_) OnSelChange(event.GetSelection());
}

void CAppTab::OnBookDestroyed(wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == book_) book_ = nullptr;
    event.Skip();
}

wxWindow* CAppTab::Create(wxWindow* parent) {
    book_ = new wxNotebook(parent, kId, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM);
    book_->AssignImageList(MakeImages().release());
    pages_[Slot(TabPage::Speaker)] = new wxPanel(book_, 235);
    pages_[Slot(TabPage::Speaker)]->Hide();
    for (TabPage page :
         {TabPage::Speaker, TabPage::Whiteboard, TabPage::Browse, TabPage::DocShare, TabPage::Lecture}) {
        auto* placeholder = new wxPanel(book_, wxID_ANY);
        placeholder->Hide();
        placeholders_[Slot(page)] = placeholder;
    }
    model_.InitPages();
    book_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CAppTab::OnPageChanged, this);
    book_->Bind(wxEVT_DESTROY, &CAppTab::OnBookDestroyed, this);
    Sync();
    return book_;
}

void CAppTab::SetPageWindow(TabPage page, wxWindow* window) {
    pages_[Slot(page)] = window;
    if (window && book_ && !containers_[Slot(page)]) {
        // The tab holds a container; the tool's window moves between it and a floating frame.
        // As large as the strip from the start: a tool window laid out in a default-sized panel would
        // give its own controls sizes the toolkit refuses.
        auto* container = new wxPanel(book_, wxID_ANY, wxDefaultPosition, book_->GetClientSize());
        container->SetSizer(new wxBoxSizer(wxVERTICAL));
        containers_[Slot(page)] = container;
    }
    if (window && containers_[Slot(page)] && !model_.Floating(page)) Dock(page);
    Sync();
}

void CAppTab::Dock(TabPage page) {
    wxWindow* window = pages_[Slot(page)];
    wxWindow* container = containers_[Slot(page)];
    if (!window || !container) return;
    window->Reparent(container);
    container->GetSizer()->Add(window, 1, wxEXPAND);
    window->Show();
    container->Layout();
}

wxWindow* CAppTab::PageWindow(TabPage page) const {
    return pages_[Slot(page)];
}

wxWindow* CAppTab::TabWindow(TabPage page) const {
    // The speaker page is the host's own child; a tool page shows through its container.
    return page == TabPage::Speaker ? pages_[Slot(page)] : containers_[Slot(page)];
}

wxFrame* CAppTab::FloatingFrame(TabPage page) const {
    return frames_[Slot(page)];
}

void CAppTab::Sync() {
    if (!book_) return;
    syncing_ = true;
    while (book_->GetPageCount() > 0) book_->RemovePage(0);
    int selection = -1;
    const auto& tabs = model_.Tabs();
    for (size_t i = 0; i < tabs.size(); ++i) {
        wxWindow* window = tabs[i].placeholder ? placeholders_[Slot(tabs[i].page)] : TabWindow(tabs[i].page);
        if (!window) continue;
        window->Show();  // the strip shows only its selected page; a hidden page would get no tab
        if (static_cast<int>(i) == model_.Selected()) selection = static_cast<int>(book_->GetPageCount());
        const bool own = tabs[i].page == TabPage::Speaker && !tabs[i].placeholder && !speakerLabel_.empty();
        book_->AddPage(window, own ? wxString::FromUTF8(speakerLabel_) : Label(tabs[i].page), false,
                       AppTabModel::Image(tabs[i].page));
    }
    if (selection >= 0) book_->ChangeSelection(static_cast<size_t>(selection));
    syncing_ = false;
}

void CAppTab::Apply(const TabEffects& effects) {
    if (effects.raiseFloating) {
        if (wxFrame* frame = frames_[Slot(*effects.raiseFloating)]) {
            frame->Show();
            frame->Raise();
        }
    }
    if (effects.speakerToListTab && moveSpeakerPage) moveSpeakerPage(pages_[Slot(TabPage::Speaker)], true);
    if (effects.speakerFromListTab) {
        if (moveSpeakerPage) moveSpeakerPage(pages_[Slot(TabPage::Speaker)], false);
        if (book_ && pages_[Slot(TabPage::Speaker)]) pages_[Slot(TabPage::Speaker)]->Reparent(book_);
    }
    Sync();
    if (effects.relayout && relayout) relayout();
    if (effects.floorCommand && sendFloorCommand) sendFloorCommand(effects.floorCommand);
}

void CAppTab::Float(TabPage page, bool floating) {
    wxWindow* window = pages_[Slot(page)];
    // A page without its tool's window has nothing to float or dock: no placeholder, no frame, no tab.
    if (!window || (floating && model_.Floating(page))) return;
    if (floating && window && containers_[Slot(page)]) {
        if (book_) {
            // Removing the selected tab makes the strip select another one; that change is ours, not the
            // user's, and must not rebuild the strip while the toolkit is still removing the tab.
            const int at = book_->FindPage(containers_[Slot(page)]);
            syncing_ = true;
            if (at != wxNOT_FOUND) book_->RemovePage(static_cast<size_t>(at));
            syncing_ = false;
        }
        containers_[Slot(page)]->GetSizer()->Detach(window);
        auto* frame =
            new wxFrame(book_ ? wxGetTopLevelParent(book_) : nullptr, wxID_ANY, Label(page),
                        wxDefaultPosition, wxSize(480, 360), wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT);
        window->Reparent(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(window, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // Closing the floating frame docks the page again.
        frame->Bind(wxEVT_CLOSE_WINDOW, [this, page](wxCloseEvent&) { Float(page, false); });
        window->Enable();
        window->Show();
        frames_[Slot(page)] = frame;
        frame->Show();
    } else if (!floating && frames_[Slot(page)]) {
        wxFrame* frame = frames_[Slot(page)];
        frames_[Slot(page)] = nullptr;
        if (window) {
            frame->GetSizer()->Detach(window);
            Dock(page);
        }
        frame->Destroy();
    }
    Apply(model_.Float(page, floating));
    if (floatChanged) floatChanged(page, model_.Floating(page));
}

void CAppTab::SetLabel(TabPage page, const std::string& text) {
    if (page == TabPage::Speaker) speakerLabel_ = text;
    if (!book_) return;
    const int at = book_->FindPage(TabWindow(page));
    if (at != wxNOT_FOUND) book_->SetPageText(static_cast<size_t>(at), wxString::FromUTF8(text));
}

bool CAppTab::SelectPage(TabPage page) {
    if (!model_.SelectPage(page)) return false;
    Sync();
    return true;
}

void CAppTab::SelectFirstDockedPage() {
    Apply(model_.SelectFirstDockedPage());
}

void CAppTab::OnSelChange(int index) {
    // The notebook's index skips entries without a window: find the model's index.
    int modelIndex = -1, shown = -1;
    const auto& tabs = model_.Tabs();
    for (size_t i = 0; i < tabs.size() && shown < index; ++i) {
        const wxWindow* w = tabs[i].placeholder ? placeholders_[Slot(tabs[i].page)] : TabWindow(tabs[i].page);
        if (w && ++shown == index) modelIndex = static_cast<int>(i);
    }
    if (modelIndex < 0) return;
    Apply(model_.OnSelChange(modelIndex, videoWindowCount ? videoWindowCount() : 0));
}

void CAppTab::ActivateFirstPage() {
    SelectFirstDockedPage();
}

void CAppTab::ActivatePageOfFloorCode(uint32_t code) {
    if (const std::optional<TabPage> page = AppTabModel::PageOfFloorCode(code)) SelectPage(*page);
}

void CAppTab::DockFloatingPages() {
    for (TabPage page : model_.PagesToDockOnLeaving()) Float(page, false);
}

void CAppTab::DropPages() {
    model_.DropPages();
    Sync();
    if (!book_) return;
    // Windows that are no tab are hidden children of the strip.
    for (wxWindow* child : book_->GetChildren()) child->Hide();
}
