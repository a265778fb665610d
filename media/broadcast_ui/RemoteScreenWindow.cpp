/*
 * Shows the pictures of a received broadcast in one scrolled window that is made when first
 * needed. Calls from other threads are passed to the UI thread as closures, each holding a shared
 * reference to the state, so the state outlives this object until the queued calls have run. A
 * picture is turned into a bitmap, which the paint handler then draws at the current scroll
 * offset. Clicks go the other way: the client point becomes a picture point and is given to the
 * pointer callback.
 */
#include "RemoteScreenWindow.h"

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

#include "ScreenBitmapFile.h"
#include "base/LangText.h"
#include "msg/MessageBox.h"
#include "msg/MessageRegistry.h"

namespace broadcast {

namespace {

constexpr int kLineStep = 16;  // pixels a scroll-bar arrow moves

}  // namespace

struct RemoteScreenWindow::State {
    std::function<void(uint32_t)> pointer;
    wxFrame* frame = nullptr;
    wxScrolledWindow* canvas = nullptr;
    std::shared_ptr<const ScreenPicture> picture;
    wxBitmap bitmap;
    // Set by the destructor's queued call. From then on Create makes no frame, so a size or
    // picture still in the queue cannot bring a new window up.
    bool closing = false;

    void Create() {
        // May leave the frame null when closing, so callers test it afterwards.
        if (frame || closing) return;
        frame = new wxFrame(nullptr, wxID_ANY, "Remote Desktop!", wxDefaultPosition, wxSize(328, 267));
        frame->SetBackgroundColour(*wxBLACK);
        canvas = new wxScrolledWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE);
        canvas->SetBackgroundColour(*wxBLACK);
        canvas->SetScrollRate(kLineStep, kLineStep);
        canvas->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(canvas);
            // Moves the drawing origin by the scroll position; without it the bitmap would stay at
            // the top left corner however far the user scrolls.
            canvas->DoPrepareDC(dc);
            if (bitmap.IsOk()) dc.DrawBitmap(bitmap, 0, 0);
        });
        canvas->Bind(wxEVT_LEFT_DOWN,
                     [this](wxMouseEvent& e) { Click(e.GetPosition().x, e.GetPosition().y); });
        canvas->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent&) { AskAndSave(); });
        // Without Skip the default handler does not run, and that handler would destroy the frame.
        // Hiding keeps the frame and canvas pointers valid for the next picture.
        frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
            if (closing) {
                e.Skip();
                return;
            }
            frame->Hide();
        });
    }
    void Click(int x, int y) {
        if (!canvas) return;
        // Adds the scroll offset, then packs both coordinates as 16 bits each. With the canvas
        // scrolled down by 32 pixels, a click at (10, 20) is picture point (10, 52) and gives 52
        // << 16 | 10 = 3407882.
        const wxPoint p = canvas->CalcUnscrolledPosition(wxPoint(x, y));
        const uint32_t point =
            (static_cast<uint32_t>(p.y) & 0xFFFF) << 16 | (static_cast<uint32_t>(p.x) & 0xFFFF);
        if (pointer) pointer(point);
    }
    void AskAndSave() {
        if (!picture) return;
        wxFileDialog dialog(frame, wxEmptyString, wxEmptyString, "Screen.bmp", "*.bmp|*.bmp",
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK) return;
        std::string path = dialog.GetPath().utf8_string();
        // A name typed without an extension, such as "shot", is written as "shot.bmp".
        if (std::filesystem::path(path).extension().empty()) path += ".bmp";
        if (WriteScreenBitmap(path, *picture)) return;
        std::string text = GetLangText("caps_screen", "SaveFailed");
        if (text.empty())
            text = "The screen picture could not be saved. Check the folder and the free space.";
        std::string caption = GetLangText("caps_screen", "CapsScreen");
        if (caption.empty()) caption = "Screen broadcast";
        plat::ui::MessageBox(text + "\n" + path, caption, plat::ui::MB_ICONERROR);
    }
    void Resize(int width, int height) {
        // The frame stays hidden after a new size until Show brings it back with a picture.
        Create();
        if (!frame) return;
        frame->Hide();
        frame->Move(0, 0);
        frame->SetClientSize(width, height);
        canvas->SetVirtualSize(width, height);
    }
    void Show(std::shared_ptr<const ScreenPicture> next) {
        Create();
        if (!frame) return;
        picture = std::move(next);
        // The decoder writes blue-green-red; a wxImage holds red-green-blue.
        wxImage image(picture->width, picture->height, false);
        // Needs tightly packed rows: the loop steps three bytes for each pixel and skips no
        // padding, so the buffer must hold width * height * 3 bytes. The image was made without
        // clearing because every byte is written here.
        unsigned char* out = image.GetData();
        const uint8_t* in = picture->pixels.data();
        for (size_t i = 0, n = size_t(picture->width) * size_t(picture->height); i < n;
             ++i, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        bitmap = wxBitmap(image);
        canvas->SetVirtualSize(picture->width, picture->height);
        canvas->Refresh(false);
        // A window hidden by the user, by Hide or by a new size comes back with the next picture.
        if (!frame->IsShown()) frame->Show();
    }
};

RemoteScreenWindow::RemoteScreenWindow(std::function<void(uint32_t)> pointer)
    : state_(std::make_shared<State>()) {
    state_->pointer = std::move(pointer);
}

RemoteScreenWindow::~RemoteScreenWindow() {
    // Calls still queued for the UI thread find the window gone.
    plat::ui::RunOnUiThread(
        [state = state_] {
            // Set together with clearing the pointers, so later queued calls see neither a frame
            // to use nor permission to make one.
            state->closing = true;
            if (state->frame) state->frame->Destroy();
            state->frame = nullptr;
            state->canvas = nullptr;
        },
        false);
}

void RemoteScreenWindow::OnNewSize(int width, int height) {
    plat::ui::RunOnUiThread([state = state_, width, height] { state->Resize(width, height); }, false);
}

void RemoteScreenWindow::OnPicture(std::shared_ptr<const ScreenPicture> picture) {
    plat::ui::RunOnUiThread([state = state_, picture = std::move(picture)] { state->Show(picture); }, false);
}

void RemoteScreenWindow::Hide() {
    plat::ui::RunOnUiThread(
        [state = state_] {
            if (state->frame) state->frame->Hide();
        },
        false);
}

wxWindow* RemoteScreenWindow::Frame() const {
    return state_->frame;
}

std::shared_ptr<const ScreenPicture> RemoteScreenWindow::Picture() const {
    return state_->picture;
}

// False when no picture has arrived yet or the write fails. The path is used as given; the
// extension is added only on the right-click route.
bool RemoteScreenWindow::SavePicture(const std::string& path) const {
    return state_->picture && WriteScreenBitmap(path, *state_->picture);
}

void RemoteScreenWindow::ClickAt(int x, int y) {
    state_->Click(x, y);
}

}  // namespace broadcast
