// A template dialog shown for real under the X server, grabbed from the window into a PNG, and checked
// pixel by pixel: the painted control sits exactly where its dialog units say.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "UiTestSupport.h"
#include "sys/Paths.h"
#include "ui/DialogTemplate.h"
#include "ui/DlgItems.h"

namespace {

using namespace plat::ui;

constexpr int IDC_SWATCH = 1101;

bool IsRed(const wxImage& img, int x, int y) {
    return img.GetRed(x, y) > 200 && img.GetGreen(x, y) < 60 && img.GetBlue(x, y) < 60;
}

TEST(Screenshot, ATemplateDialogRendersItsControlsWhereItsUnitsSay) {
    const DialogTemplate tmpl{"Swatch",
                              120,
                              60,
                              {{ControlKind::Custom, IDC_SWATCH, "", 10, 10, 40, 24},
                               {ControlKind::Label, -1, "Colour", 60, 12, 50, 8},
                               {ControlKind::DefaultButton, IDOK, "OK", 60, 38, 50, 14}}};
    TemplateDialog dlg(nullptr, tmpl);
    auto* swatch = GetDlgItem(&dlg, IDC_SWATCH);
    ASSERT_NE(swatch, nullptr);
    swatch->Bind(wxEVT_PAINT, [swatch](wxPaintEvent&) {
        wxPaintDC dc(swatch);
        dc.SetBrush(*wxRED_BRUSH);
        dc.SetPen(*wxRED_PEN);
        dc.DrawRectangle(wxPoint(0, 0), swatch->GetClientSize());
    });
    dlg.Move(40, 40);
    dlg.Show();

    const wxRect r = dlg.MapDialogRect(wxRect(10, 10, 40, 24));
    wxImage shot;
    ASSERT_TRUE(uitest::RunUiUntil([&] {
        shot = uitest::GrabClientArea(dlg);
        return shot.IsOk() && IsRed(shot, r.x + r.width / 2, r.y + r.height / 2);
    })) << "the swatch was never painted";

    const auto file = plat::DataFolder() / "template-dialog.png";
    ASSERT_TRUE(shot.SaveFile(file.string(), wxBITMAP_TYPE_PNG));
    wxImage png;
    ASSERT_TRUE(png.LoadFile(file.string(), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(png.GetSize(), dlg.GetClientSize());
    // Inside the swatch's pixel rectangle: red to its edges; just outside: the dialog's background.
    EXPECT_TRUE(IsRed(png, r.x + 1, r.y + 1));
    EXPECT_TRUE(IsRed(png, r.GetRight() - 1, r.GetBottom() - 1));
    EXPECT_FALSE(IsRed(png, r.x - 2, r.y + r.height / 2));
    EXPECT_FALSE(IsRed(png, r.GetRight() + 2, r.y + r.height / 2));
    EXPECT_FALSE(IsRed(png, r.x + r.width / 2, r.GetBottom() + 2));
    // The rest of the dialog is drawn too: the button area is not uniform background.
    const wxRect button = dlg.MapDialogRect(wxRect(60, 38, 50, 14));
    const wxColour background(png.GetRed(2, 2), png.GetGreen(2, 2), png.GetBlue(2, 2));
    int differing = 0;
    for (int x = button.x; x < button.GetRight(); ++x) {
        const int y = button.y + button.height / 2;
        if (wxColour(png.GetRed(x, y), png.GetGreen(x, y), png.GetBlue(x, y)) != background) ++differing;
    }
    EXPECT_GT(differing, 0);
    dlg.Hide();
}

}  // namespace
