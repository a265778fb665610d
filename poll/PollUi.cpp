/*
 * Fills window titles, control labels and column headings from UTF-8 texts, skipping ids that have
 * no control.
 */
#include "PollUi.h"

#include <wx/listctrl.h>

namespace ballot {

void ApplyTexts(wxWindow& window, UiTexts& texts, const char* titleKey,
                std::initializer_list<ControlText> labels) {
    if (titleKey) window.SetLabel(U8(texts[titleKey]));
    for (const ControlText& c : labels)
        if (wxWindow* control = window.FindWindow(c.id)) control->SetLabel(U8(texts[c.key]));
}

void SetHeading(wxListCtrl& list, int column, const std::string& text) {
    wxListItem item;
    // With only the text mask set, the column keeps its width and alignment.
    item.SetMask(wxLIST_MASK_TEXT);
    item.SetText(U8(text));
    list.SetColumn(column, item);
}

}  // namespace ballot
