/*
 * Shows one meeting's polls and follows them as packets arrive. The window owns a PollClientCore
 * and a message target; the core handles packets on the window's thread, updates its store and
 * calls back, whereupon the list is rebuilt and, for the shown poll, the texts and chart are
 * renewed. rows_ maps list rows to poll ids, and shown_ holds the id on display, with 0 for none.
 * The store is the one source of poll data: list, texts and chart read it anew each time.
 */
#include "PollDlg.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "PieChart.h"
#include "PollUi.h"
#include "ui/DialogTemplate.h"
#include "ui/WindowMap.h"
#include "ui/WxPump.h"

using namespace ballot;

namespace {

const std::vector<std::string> kKeys = {"Caption",      "Subject",
                                        "Desciption",   "Launch Poll",
                                        "Poll",         "Delete",
                                        "Number",       "Creator",
                                        "User Status",  "Poll Status",
                                        "Last Time",    "Polled",
                                        "No Poll",      "Finish",
                                        "Run",          "Finished",
                                        "Time Error",   "Don't Choose",
                                        "Delete poll",  "Choose",
                                        "Already Poll", "Creator delete the poll"};
// In column order: entry c heads column c, and RefillList fills the cells by the same numbers.
const char* const kColumns[] = {"Number", "Subject", "Creator", "User Status", "Poll Status", "Last Time"};
constexpr int kShow = 5;

wxColour Palette(int index) {
    const uint32_t rgb = kPalette[index % kPaletteSize];
    // Entries are red, green, blue from the high byte down: 0xFF8040 gives 255, 128, 64.
    return wxColour(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
}

}  // namespace

// The target is created in the initializer list, then tied to the window, and only then handed to
// the core, so that a packet posted to it finds a window behind it.
CPollDlg::CPollDlg() : handle_(plat::ui::CreateTarget()) {
    Create(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX);
    plat::ui::SetTargetWindow(handle_, this);
    plat::ui::SetOwnerWindow(handle_, this);
    core_.Attach(handle_, this);
    SetSize(plat::ui::DialogUnitsToPixels(wxRect(0, 0, 436, 316), plat::ui::MeasureDialogBaseUnits(*this))
                .GetSize());

    list_ = new wxListCtrl(this, kIdList, wxDefaultPosition, wxDefaultSize,
                           wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    chart_ = new wxPanel(this, kIdChart, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    // PaintChart covers the whole area itself, so the system need not erase the background first,
    // which would flicker.
    chart_->SetBackgroundStyle(wxBG_STYLE_PAINT);
    subject_ = new wxTextCtrl(this, kIdSubject, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    description_ =
        new wxTextCtrl(this, kIdDescription, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    new wxStaticText(this, kIdSubjectLabel, wxString());
    new wxStaticText(this, kIdDescriptionLabel, wxString());
    new wxButton(this, kIdLaunch, wxString());
    new wxButton(this, kIdVote, wxString());
    new wxButton(this, kIdDelete, wxString());

    // The list needs its size before the columns are made, because the subject column takes what
    // the others leave. They use 470 pixels and 10 stay free: a list 900 wide gives the subject
    // 420.
    LayoutControls();
    const int listWidth = list_->GetSize().GetWidth();
    const int widths[] = {80, listWidth - 480, 80, 80, 80, 150};
    for (int c = 0; c < 6; ++c) list_->InsertColumn(c, wxString(), wxLIST_FORMAT_LEFT, widths[c]);
    LoadTexts();

    chart_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintChart(); });
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { SelectRow(e.GetIndex()); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        LayoutControls();
    });
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        e.Skip();
        if (e.IsShown()) RefillList();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        // A close by the user just hides the window, which keeps its store and goes on handling
        // packets. It is destroyed when CloseForGood has set closing_ or when the close cannot be
        // refused.
        if (closing_ || !e.CanVeto()) {
            Destroy();
        } else {
            e.Veto();
            Hide();
        }
    });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { LaunchAction(); }, kIdLaunch);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { VoteAction(); }, kIdVote);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteAction(); }, kIdDelete);
    RefillList();
}

CPollDlg::~CPollDlg() {
    // The target lets go of the window before it is destroyed itself, so that it does not keep a
    // pointer to a window that is going away.
    plat::ui::SetOwnerWindow(handle_, nullptr);
    plat::ui::SetTargetWindow(handle_, nullptr);
    plat::ui::DestroyTarget(handle_);
}

void CPollDlg::ShowCommand(int command) {
    // Command 5 shows, raises and refills; 0 hides; other values show the window without raising
    // it. The explicit refill also covers a window that is already visible and so gets no show
    // event.
    if (command == kShow) {
        wxDialog::Show(true);
        Raise();
        RefillList();
    } else {
        wxDialog::Show(command != 0);
    }
}

void CPollDlg::CloseForGood() {
    closing_ = true;
    // Packets still queued for the window are dropped with its target.
    plat::ui::DestroyTarget(handle_);
    // The forced close cannot be vetoed, so the close handler takes its Destroy branch; the window
    // must not be used after this call.
    wxDialog::Close(true);
}

void CPollDlg::EnterMeeting(int meeting) {
    // Reset before the refill, so that the first poll of the new meeting to be listed becomes the
    // shown one. The core has emptied its store by then, so the refill below leaves an empty list
    // until details arrive.
    shown_ = 0;
    subject_->Clear();
    description_->Clear();
    core_.EnterMeeting(meeting);
    chart_->Refresh();
    RefillList();
}

void CPollDlg::SetLanguage(const std::string& file) {
    languageFile_ = file;
    LoadTexts();
}

void CPollDlg::LoadTexts() {
    texts_.Load(languageFile_, "Poll Dlg", kKeys);
    ballot::ApplyTexts(*this, texts_, "Caption",
                       {{kIdSubjectLabel, "Subject"},
                        {kIdDescriptionLabel, "Desciption"},
                        {kIdLaunch, "Launch Poll"},
                        {kIdVote, "Poll"},
                        {kIdDelete, "Delete"}});
    for (int c = 0; c < 6; ++c) SetHeading(*list_, c, texts_[kColumns[c]]);
}

void CPollDlg::LayoutControls() {
    if (!FindWindow(kIdVote)) return;
    const wxSize outer = GetSize();
    const int w = outer.GetWidth(), h = outer.GetHeight(), half = w / 2;
    FindWindow(kIdLaunch)->SetSize(half - 160, h - 60, 80, 25);
    // Centred, with the other two buttons 120 pixels to either side: a window 800 wide puts them
    // at 240, 360 and 480.
    FindWindow(kIdVote)->SetSize(half - 40, h - 60, 80, 25);
    FindWindow(kIdDelete)->SetSize(half + 80, h - 60, 80, 25);
    FindWindow(kIdSubjectLabel)->SetSize(20, 10, 60, 20);
    FindWindow(kIdDescriptionLabel)->SetSize(20, 40, 60, 20);
    // The edits end 20 pixels inside the right edge.
    subject_->SetSize(80, 10, std::max(w - 100, 20), 20);
    description_->SetSize(80, 40, std::max(w - 100, 20), 20);
    chart_->SetSize(0, 70, w, 290);
    // The list ends at h - 70, ten pixels above the buttons. The lower limit of 20 keeps the size
    // positive when the window is made very small.
    list_->SetSize(0, 370, std::max(w - 10, 20), std::max(h - 440, 20));
    chart_->Refresh();
}

// Rebuilds list and rows_ together, so that list row r stands for poll rows_[r]; SelectRow depends
// on that match. The rows follow the store's order.
void CPollDlg::RefillList() {
    list_->DeleteAllItems();
    rows_.clear();
    long selected = -1;
    for (const auto& [id, record] : core_.Store()) {
        // Records of another meeting stay in the store but get no row, so r counts listed polls
        // and not store entries.
        if (record.meetingId != core_.MeetingId()) continue;
        const long r = static_cast<long>(rows_.size());
        rows_.push_back(id);
        list_->InsertItem(r, wxString::Format("%ld", r));
        list_->SetItem(r, 1, U8(FromWire(record.subject)));
        list_->SetItem(r, 2, wxString::Format("%d", record.creatorId));
        list_->SetItem(r, 3, U8(texts_[record.ListedAsVoted() ? "Polled" : "No Poll"]));
        list_->SetItem(r, 4, U8(texts_[record.finished ? "Finish" : "Run"]));
        list_->SetItem(r, 5, U8(FormatPollTime(record.endTime)));
        if (id == shown_) selected = r;
    }
    // With nothing shown yet, the first listed poll is taken, so texts and chart are filled
    // without a click.
    if (shown_ == 0 && !rows_.empty()) {
        shown_ = rows_.front();
        ShowPollTexts();
        chart_->Refresh();
    }
    // The shown poll's row stays selected across refills.
    if (selected >= 0) list_->SetItemState(selected, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// Also runs when RefillList selects the shown row again, since SetItemState raises the selection
// event. It must not refill the list itself, or the two would call each other without end.
void CPollDlg::SelectRow(long row) {
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
    shown_ = rows_[row];
    ShowPollTexts();
    chart_->Refresh();
}

void CPollDlg::ShowPollTexts() {
    auto it = core_.Store().find(shown_);
    // A poll that is not in the store leaves the texts as they are.
    if (it == core_.Store().end()) return;
    subject_->ChangeValue(U8(FromWire(it->second.subject)));
    description_->ChangeValue(U8(FromWire(it->second.description)));
}

void CPollDlg::OnPollResult(uint32_t pollId) {
    RefillList();
    // Compared after the refill, which may just have made this poll the shown one. Results of
    // other polls change their list rows but not the chart.
    if (pollId == shown_) {
        ShowPollTexts();
        chart_->Refresh();
    }
}

void CPollDlg::OnTimeError() {
    // Shown once the packet's handling is done, so the box's own loop never runs inside it.
    CallAfter([this] { Box("Time Error", plat::ui::MB_OK); });
}

int CPollDlg::Box(const char* key, unsigned style) {
    return plat::ui::MessageBox(texts_[key], texts_["Caption"], style, handle_);
}

void CPollDlg::PaintChart() {
    wxPaintDC dc(chart_);
    const wxSize size = chart_->GetClientSize();
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(160, 160, 160)));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    // With no poll shown, or one that has left the store, the chart stays an empty white frame.
    auto it = shown_ ? core_.Store().find(shown_) : core_.Store().end();
    if (it == core_.Store().end()) return;
    const PollRecord& record = it->second;

    std::vector<uint32_t> votes;
    // Added in option order, so the option number in a legend row is also the index into the
    // record's options.
    for (int i = 0; i < record.optionCount; ++i) votes.push_back(record.options[i].votes);
    const PiePlan plan = PlanPie(votes);
    dc.SetFont(GetFont());
    // Text is drawn on a filled background, so its colour is set before each kind of text: white
    // for the legend, the slice's own colour for a label.
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    dc.SetTextForeground(*wxBLACK);
    for (const LegendRow& row : plan.legend) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(Palette(row.colour)));
        dc.DrawRectangle(kLegendBoxX, row.y, 15, 15);
        dc.SetTextBackground(*wxWHITE);
        dc.DrawText(U8(FromWire(record.options[row.option].text)), kLegendTextX, row.y);
        dc.DrawText(wxString::Format("%u", record.options[row.option].votes), kLegendCountX, row.y);
    }
    const int left = kPieCentre.x - kPieRadius, top = kPieCentre.y - kPieRadius, side = 2 * kPieRadius;
    for (const PieSlice& s : plan.slices) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(Palette(s.colour)));
        // wxWidgets counts arc angles from 3 o'clock and the plan from 12, hence the 90: a slice
        // from 0 to 120 is drawn from 90 to 210. A full circle is drawn as an ellipse, because the
        // two ends of its arc would fall on the same angle.
        if (s.end - s.start >= 360.0f)
            dc.DrawEllipse(left, top, side, side);
        else
            dc.DrawEllipticArc(left, top, side, side, 90.0 + s.start, 90.0 + s.end);
    }
    // Labels get a pass of their own after the slices, so that a later slice cannot paint over an
    // earlier label.
    for (const PieSlice& s : plan.slices) {
        if (!s.hasLabel) continue;
        dc.SetTextBackground(Palette(s.colour));
        dc.DrawText(s.label, s.labelAt.x, s.labelAt.y);
    }
    // The single disc of a poll without votes carries no label in the plan, so its text is drawn
    // here at a fixed point.
    if (plan.noVotes) {
        dc.SetTextBackground(Palette(kNoVotesColour));
        dc.DrawText("0%", kNoVotesLabel.x, kNoVotesLabel.y);
    }
}
