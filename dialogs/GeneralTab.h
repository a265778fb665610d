#pragma once
// CGeneralTab: the options page of start-up and automatic login.
#include <wx/panel.h>

#include "OptionSettings.h"

class CGeneralTab : public wxPanel {
public:
    static constexpr int IDC_RUN_WIZ = 303, IDC_MIN_HIDE = 304, IDC_ENTER_TIP = 2157, IDC_AUTO_LOGIN = 400,
                         IDC_USER_ID = 402, IDC_PASSWORD = 405, IDC_AUTO_NAME = 401, IDC_NAME = 406,
                         IDC_AUTO_MEETING = 306, IDC_MEETING = 307, IDS_USER_ID = 403, IDS_PASSWORD = 404,
                         IDS_NAME = 407, IDS_MEETING = 308, IDS_LOGIN_GROUP = 309, IDS_MEETING_GROUP = 305;

    // forbidAutoName: the anonymous automatic login is not offered (its controls are left out).
    CGeneralTab(wxWindow* parent, bool forbidAutoName);
    void SetLang();
    void LoadSettings(const GeneralTabValues& values);
    GeneralTabValues SaveSettings() const;
};
