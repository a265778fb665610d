#pragma once
// CDlgTip: the small notice that slides up from the bottom right corner of the screen, shows one line of
// text with two buttons, and goes by itself after its stay time. Its ITipAction says what the buttons mean;
// the notice owns the action and frees itself and the action when it ends. It can be dragged anywhere.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>

#include "TipMotion.h"

class wxButton;

// What a notice's buttons do. OnCancel also runs when the notice times out.
class ITipAction {
public:
    virtual ~ITipAction() = default;
    virtual void OnOK() = 0;
    virtual void OnCancel() = 0;
};

class CDlgTip : public wxDialog {
public:
    static constexpr int kTemplateId = 609;
    // The clock the movement reads (milliseconds); the system's by default.
    using Clock = std::function<uint32_t()>;

    explicit CDlgTip(wxWindow* parent, Clock clock = {});
    ~CDlgTip() override;
    void SetStayTime(uint32_t ms) { motion_.SetStayTime(ms); }
    void SetText(const std::wstring& text);
    void SetOKText(const std::string& utf8);
    void SetAction(std::unique_ptr<ITipAction> action) { action_ = std::move(action); }
    // Places the notice at its start and starts the slide.
    void Start();
    // One timer tick (tests drive it by hand).
    void Tick();
    // The buttons: 1 OK, 2 Cancel.
    void Press(int button);
    const TipMotion& Motion() const { return motion_; }

private:
    void End();
    void OnPaint(wxPaintEvent&);

    Clock clock_;
    TipMotion motion_;
    std::wstring text_;
    std::unique_ptr<ITipAction> action_;
    wxTimer timer_;
    wxButton* ok_ = nullptr;
    wxButton* cancel_ = nullptr;
    wxPoint dragFrom_;
    bool ended_ = false;
};
