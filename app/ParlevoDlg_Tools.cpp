// The main window's side of the tool binding: the receive hand-offs the core's router calls and the
// commands that reach the tools.
#include "ParlevoDlg.h"
#include "ToolBinding.h"

namespace {
constexpr int kShowWhiteboardCommand = 180;
// The command id is 1058, in spite of the 1061 in the name.
constexpr int kRequest1061Command = 1058;
}  // namespace

void CParlevoDlg::BindToolCommands() {
    // Each id is bound for both event types, so a menu item and a button with the same id reach
    // the same handler.
    for (auto type : {wxEVT_MENU, wxEVT_BUTTON}) {
        Bind(
            type, [this](wxCommandEvent&) { OnShowWhiteboard(); }, kShowWhiteboardCommand);
        Bind(
            type, [this](wxCommandEvent&) { OnCommand1058(); }, kRequest1061Command);
    }
}

void CParlevoDlg::OnWhiteboardData(const uint8_t* data, uint32_t length) {
    // Either level may be absent: no tools_ at all, or tools without a binding. The data is then
    // dropped, not kept for later. The other hand-offs and both commands below follow the same
    // rule.
    if (ToolBinding* tools = tools_ ? tools_->Binding() : nullptr) tools->OnWhiteboardData(data, length);
}

void CParlevoDlg::OnDocShareData(const uint8_t* data, uint32_t length) {
    if (ToolBinding* tools = tools_ ? tools_->Binding() : nullptr) tools->OnDocShareData(data, length);
}

void CParlevoDlg::OnPollData(const uint8_t* data, uint32_t length) {
    if (ToolBinding* tools = tools_ ? tools_->Binding() : nullptr) tools->OnPollData(data, length);
}

void CParlevoDlg::OnBrowseData(const uint8_t* data, uint32_t length) {
    if (ToolBinding* tools = tools_ ? tools_->Binding() : nullptr) tools->OnBrowseData(data, length);
}

void CParlevoDlg::OnShowWhiteboard() {
    if (ToolBinding* tools = tools_ ? tools_->Binding() : nullptr) tools->OnShowWhiteboard();
}

void CParlevoDlg::OnCommand1058() {
    if (ToolBinding* tools = tools_ ? tools_->Binding() : nullptr) tools->OnCommand1058();
}
