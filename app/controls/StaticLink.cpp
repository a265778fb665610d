/*
 * Opens a link on a left click. Click settles the address, Navigate checks it with IsWebAddress,
 * and the shared Opener hands it to the desktop. The colour changes only when that whole chain
 * returns true.
 */
#include "controls/StaticLink.h"

#include <wx/utils.h>

#include "LoginRules.h"
#include "sys/Process.h"

const wxColour CStaticLink::kUnvisited(0, 0, 255), CStaticLink::kVisited(128, 0, 128);

CHyperlink& CHyperlink::operator=(const char* link) {
    link_ = link ? link : "";
    return *this;
}

std::function<bool(const std::string&)>& CHyperlink::Opener() {
    // A function-local static returned by reference: assigning a new function replaces the opener
    // for every link in the process.
    static std::function<bool(const std::string&)> opener = [](const std::string& url) {
        return plat::OpenWithDesktop(url).ok();
    };
    return opener;
}

bool CHyperlink::Navigate() {
    // The order of the && keeps an address that fails the check from reaching the opener.
    return IsWebAddress(link_) && Opener()(link_);
}

CStaticLink::CStaticLink(wxWindow* parent, wxWindowID id, const wxString& label, const char* link,
                         const wxPoint& pos, const wxSize& size)
    : wxStaticText(parent, id, label, pos, size) {
    link_ = link;
    SetForegroundColour(kUnvisited);
    SetFont(GetFont().Underlined());
    SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { Click(); });
}

void CStaticLink::Click() {
    // The label becomes the address on the first click without one, and later label changes no
    // longer affect it.
    if (link_.Link().empty()) link_ = GetLabel().utf8_string().c_str();
    if (link_.Link().empty()) return;
    if (!link_.Navigate()) {
        wxBell();
        return;
    }
    SetForegroundColour(kVisited);
    Refresh();
}
