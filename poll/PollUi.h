#pragma once
// What the poll windows share in putting their texts on screen: UTF-8 to the toolkit's strings, control
// labels and list headings from a UI-text table.
#include <initializer_list>
#include <string>

#include <wx/string.h>

#include "UiTexts.h"

class wxListCtrl;
class wxWindow;

namespace ballot {

inline wxString U8(const std::string& text) {
    return wxString::FromUTF8(text);
}

struct ControlText {
    int id;
    const char* key;
};

// The window's title from titleKey (none when null) and each control's label from its key.
void ApplyTexts(wxWindow& window, UiTexts& texts, const char* titleKey,
                std::initializer_list<ControlText> labels);
// Replaces the heading of a report list's column.
void SetHeading(wxListCtrl& list, int column, const std::string& text);

}  // namespace ballot
