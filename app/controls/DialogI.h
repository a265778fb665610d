#pragma once
// CDialogI and CDIBDialog: the bases of the main window, a resizable top-level window that also answers
// the plain IDialog interface over itself, and that keeps the menu bar's bitmaps and font.
#include <string>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/frame.h>

class CDIBMenu;

// A plain interface over a dialog's window; positions are screen coordinates.
class IDialog {
public:
    virtual ~IDialog() = default;
    virtual int MoveWindow(int x, int y, int width, int height) = 0;
    virtual wxWindow* GetHwnd() = 0;
    virtual wxWindow* GetParentWindow() = 0;
    virtual wxWindow* SetParentWindow(wxWindow* parent) = 0;
    virtual void ShowWindow(bool show) = 0;
    virtual void EnableWindow(bool enable) = 0;
    virtual int SetWindowText(const std::string& text) = 0;
    // The caption in one buffer shared by all dialogs, valid until the next call.
    virtual const char* GetWindowText() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual int GetLeft() = 0;
    virtual int GetTop() = 0;
    virtual void GetRect(int* x, int* y, int* width, int* height) = 0;
};

class CDialogI : public wxFrame, public IDialog {
public:
    CDialogI(int templateId, wxWindow* parent, const wxString& caption, const wxSize& size);

    int MoveWindow(int x, int y, int width, int height) override;
    wxWindow* GetHwnd() override { return this; }
    wxWindow* GetParentWindow() override { return GetParent(); }
    wxWindow* SetParentWindow(wxWindow* parent) override;
    void ShowWindow(bool show) override { Show(show); }
    void EnableWindow(bool enable) override { Enable(enable); }
    int SetWindowText(const std::string& text) override;
    const char* GetWindowText() override;
    int GetWidth() override { return GetSize().x; }
    int GetHeight() override { return GetSize().y; }
    int GetLeft() override { return GetScreenPosition().x; }
    int GetTop() override { return GetScreenPosition().y; }
    void GetRect(int* x, int* y, int* width, int* height) override;
    int TemplateId() const { return templateId_; }

private:
    int templateId_;
};

class CDIBDialog : public CDialogI {
public:
    using CDialogI::CDialogI;

    // The menu-bar item size while its items are drawn by the dialog: 57 x 24.
    static wxSize MenuBarItemSize() { return wxSize(57, 24); }
    // The band the skin library gives the menu bar's items: top offset and height.
    static int MenuBarTop();
    static int MenuBarHeight();

protected:
    wxBitmap menuNormal_;
    wxBitmap menuHot_;
    wxFont menuFont_;
};
