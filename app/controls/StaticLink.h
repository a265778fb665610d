#pragma once
// A static text that opens a web address when clicked: blue until it has opened, purple after.
#include <wx/stattext.h>

#include <functional>
#include <string>

// The address and how it is opened: only http and https addresses, with an argument vector.
class CHyperlink {
public:
    CHyperlink& operator=(const char* link);
    const std::string& Link() const { return link_; }
    // True when the address was handed to the desktop's opener; false for an empty address, one that is
    // not a web address, or when the opener fails.
    virtual bool Navigate();
    virtual ~CHyperlink() = default;
    // The opener (the desktop's, by default); tests replace it.
    static std::function<bool(const std::string&)>& Opener();

private:
    std::string link_;
};

class CStaticLink : public wxStaticText {
public:
    static const wxColour kUnvisited, kVisited;
    CStaticLink(wxWindow* parent, wxWindowID id, const wxString& label, const char* link = nullptr,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    CHyperlink& Hyperlink() { return link_; }
    // What a left click does: navigate, beep on failure, turn purple on success.
    void Click();

private:
    CHyperlink link_;
};
