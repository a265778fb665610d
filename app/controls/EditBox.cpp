/*
 * Picks the text box implementation: the flag, or IsNT when none is given, selects NativeEdit,
 * otherwise ColorEditWnd; the caller owns the result.
 */
#include "controls/EditBox.h"

#include "base/CodePageInfo.h"
#include "controls/ColorEditWnd.h"
#include "controls/NativeEdit.h"

std::unique_ptr<IEditBox> CreateEdit(wxWindow* parent, int id) {
    return CreateEdit(parent, id, CodePageInfo::Instance().IsNT());
}

std::unique_ptr<IEditBox> CreateEdit(wxWindow* parent, int id, bool native) {
    if (native) return std::make_unique<NativeEdit>(parent, id);
    return std::unique_ptr<IEditBox>(new ColorEditWnd(parent, id));
}
