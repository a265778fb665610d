/*
 * Holds the elements of the board's pages, applies records from other participants and local edits
 * to them, and paints the current page. OnPacket checks a record once and routes it: texts and
 * shapes are appended, picture parts collect in assembly_ until their end record, and control
 * records delete, clear, move or switch. AddText and SendPicture store the new element first and
 * then send it, the picture in parts through senders_. New elements go to the end of their page,
 * so list order is also painting order.
 */
#include "PaintBoard.h"

#include <algorithm>
#include <cstring>

#include "BoardText.h"
#include "base/CodePageInfo.h"

namespace scribvel {

namespace {

// A received picture is decoded only when its header announces at most this much.
constexpr int kMaxPictureSide = 8192;
// Needed besides the side limit: 8192 by 8192 passes that one but has over 67 million pixels.
constexpr int64_t kMaxPicturePixels = 40'000'000;

// Shapes may be drawn in any direction, so (30,5) and (10,20) become the box 10, 5, 30, 20.
Rect Ordered(Point a, Point b) {
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

int32_t Clamp(int32_t v) {
    return std::clamp(v, 0, kBoardSize);
}

// Draws one shape record's figure.
void DrawShape(BoardCanvas& canvas, const ShapeRecord& s) {
    const bool filled = s.code == kFilledEllipse || s.code == kFilledRectangle;
    // Filled figures ignore the stored pen width.
    const int width = filled ? 1 : s.width;
    switch (s.code) {
        case kPencil:
            // A part with a single point draws nothing.
            if (s.points.size() >= 2) canvas.Polyline(s.points, s.colour, width);
            break;
        case kLine:
            // Indexes 0 and 1 exist because DecodeShape gives two points for any code but the
            // pencil.
            canvas.Line(s.points[0], s.points[1], s.colour, width);
            break;
        case kEllipse:
        case kFilledEllipse:
            canvas.Ellipse(Ordered(s.points[0], s.points[1]), s.colour, width, filled);
            break;
        case kRectangle:
        case kFilledRectangle:
            canvas.Rectangle(Ordered(s.points[0], s.points[1]), s.colour, width, filled);
            break;
        default:
            break;
    }
}

}  // namespace

CPaintBoard::CPaintBoard(BoardView& view, PictureCodec& codec)
    : view_(view), codec_(codec), senders_([this](const Bytes& record) { Send(record); }) {
    // Each board draws its first object id on its own, so that two boards started in the same second
    // do not make the same keys.
    std::random_device seed;
    std::mt19937 generator(seed());
    nextObject_ = static_cast<int32_t>(generator() % 32768);
}

CPaintBoard::~CPaintBoard() {
    // With send_ cleared first, later Send calls return 0. The senders' callback uses this object,
    // so they are stopped and joined before its members go away.
    send_.store(nullptr);
    senders_.Stop();
    senders_.Join();
}

void CPaintBoard::SetIds(int meeting, int user) {
    // Sending stops before the ids change; keys already given to elements keep the old ids.
    senders_.Stop();
    meeting_ = meeting;
    user_ = user;
}

int CPaintBoard::Send(const uint8_t* record, size_t length) {
    // Loaded once, so the null test and the call use the same pointer even if send_ is cleared in
    // between.
    SendFunc send = send_.load();
    if (!send) return 0;
    try {
        return send(reinterpret_cast<const char*>(record), static_cast<int>(length));
    } catch (...) {
        // An exception from the send function ends here and looks to the caller like no function
        // being set.
        return 0;
    }
}

Key CPaintBoard::NewKey() {
    return Key{meeting_, user_, nextObject_++};
}

// Other pages need no repaint now, since switching to one redraws.
void CPaintBoard::RedrawIfCurrent(int page) {
    if (page == page_) view_.Redraw();
}

void CPaintBoard::OnPacket(const uint8_t* record, size_t length) {
    // The handlers below index pages_ with the page byte and read fields without further tests, so
    // nothing may pass around this check.
    if (!CheckRecord(record, length)) {
        ++dropped_;
        return;
    }
    switch (record[0]) {
        case kPicturePart:
            ReceivePicturePart(record, length);
            return;
        case kPictureEnd:
            ReceivePictureEnd(record);
            return;
        case kDelete:
        case kClearPage:
        case kMove:
        case kSwitchPage:
            OnControl(record);
            return;
        default:  // texts and shapes
            ReceiveElement(record, length);
    }
}

// Texts and shapes are kept exactly as received, at the end of their page.
void CPaintBoard::ReceiveElement(const uint8_t* record, size_t length) {
    BoardElement e;
    e.record.assign(record, record + length);
    // Read before the move, which takes the record's bytes out of e.
    const int page = e.Page();
    pages_[page].push_back(std::move(e));
    RedrawIfCurrent(page);
}

void CPaintBoard::ReceivePicturePart(const uint8_t* record, size_t length) {
    assembly_.AddPart(record, length);
}

// Runs in order of cost: collect the parts, read the size from the JPEG header, and only then
// decode. Data that Complete does not deliver is left without counting as dropped; a bad size or
// failed decoding does count.
void CPaintBoard::ReceivePictureEnd(const uint8_t* record) {
    const PictureEndRecord end = DecodePictureEnd(record);
    std::optional<std::vector<uint8_t>> data = assembly_.Complete(end);
    if (!data) return;
    int width = 0, height = 0;
    if (!JpegDimensions(*data, &width, &height) || width < 1 || height < 1 || width > kMaxPictureSide ||
        height > kMaxPictureSide || int64_t{width} * height > kMaxPicturePixels) {
        ++dropped_;
        return;
    }
    std::shared_ptr<BoardPicture> picture = codec_.DecodeJpeg(*data);
    if (!picture) {
        ++dropped_;
        return;
    }
    // A peer's rectangle is limited to the board: -50, 100, 2600, 900 becomes 0, 100, 2000, 900.
    const Rect r{Clamp(end.rect.left), Clamp(end.rect.top), Clamp(end.rect.right), Clamp(end.rect.bottom)};
    pages_[end.page].push_back(BoardElement::Picture(end.page, end.key, r, std::move(picture)));
    RedrawIfCurrent(end.page);
}

// Expects a checked record. Nothing here sends, so a received change is not echoed to the others.
void CPaintBoard::OnControl(const uint8_t* record) {
    const uint8_t page = record[1];
    switch (record[0]) {
        case kDelete: {
            const ControlRecord c = DecodeControl(record);
            DeleteElement(page, c.key);
            return;
        }
        case kClearPage:
            ClearPage(page);
            return;
        case kMove: {
            const ControlRecord c = DecodeControl(record);
            // Absolute mode puts texts and pictures at p0, while shapes shift by p1 - p0.
            if (MoveElement(page, c.key, c.p0, c.p1, true)) RedrawIfCurrent(page);
            return;
        }
        case kSwitchPage:
            // Sets page_ directly because SwitchPage would send the switch out again; the view is
            // told so that it can follow.
            if (page != page_) {
                page_ = page;
                view_.Redraw();
                view_.PageSelected(page);
            }
            return;
        default:
            return;
    }
}

void CPaintBoard::SwitchPage(int page) {
    if (page < 0 || page >= kPageCount) return;
    page_ = page;
    view_.Redraw();
    Send(EncodePaging(kSwitchPage, static_cast<uint8_t>(page)));
}

// Clears only this board's copy, and also serves received clear records; SendClearPage is the
// separate step that tells the others.
void CPaintBoard::ClearPage(int page) {
    if (page < 0 || page >= kPageCount) return;
    pages_[page].clear();
    RedrawIfCurrent(page);
}

void CPaintBoard::SendClearPage() {
    Send(EncodePaging(kClearPage, static_cast<uint8_t>(page_)));
}

// Local only. The selection is reset because its position refers to a list that is now empty; the
// current page and the object counter stay, so new keys continue from the old ones.
void CPaintBoard::ClearAll() {
    senders_.Stop();
    for (auto& page : pages_) page.clear();
    assembly_.Clear();
    selection_ = Selection{};
    view_.Redraw();
}

size_t CPaintBoard::StoreShape(const Bytes& shape) {
    // Only shape codes with a full header are stored; 0 means refused. The caller does the
    // redrawing and sending.
    if (shape.size() < kShapeHeaderSize || shape[0] < kPencil || shape[0] > kFilledRectangle) return 0;
    BoardElement e;
    e.record = shape;
    // A page byte above 9 is filed under the last page.
    pages_[std::min<int>(shape[1], kPageCount - 1)].push_back(std::move(e));
    return shape.size();
}

void CPaintBoard::AddText(LogFont font, Rect rect, const std::string& utf8, uint32_t colour, Point scroll) {
    const int system = SystemCodePage();
    // Must come before the text conversion, which derives its code page from this value: character
    // set 1 on system code page 936 becomes 134, and the text is encoded in 936.
    font.charSet = CharsetToSend(font.charSet, system);
    TextRecord t;
    t.page = static_cast<uint8_t>(page_);
    t.font = font;
    t.key = NewKey();
    t.rect = Rect{AddWrap(rect.left, scroll.x), AddWrap(rect.top, scroll.y), AddWrap(rect.right, scroll.x),
                  AddWrap(rect.bottom, scroll.y)};
    t.colour = colour;
    t.text = FromUtf8(utf8, CodePageOfCharset(font.charSet, system));
    if (t.text.size() > kMaxTextBytes) t.text.resize(kMaxTextBytes);
    Bytes wire = EncodeText(t);
    BoardElement e;
    e.record = wire;
    // Three bytes of text are sent as 100 bytes but kept as 2,144. The padding is zero, so both
    // forms read the same.
    e.record.resize(kTextElementSize, 0);  // the maker keeps the full-size record
    pages_[page_].push_back(std::move(e));
    view_.Redraw();
    Send(wire);
}

bool CPaintBoard::DeleteElement(int page, const Key& key) {
    // Object 0 is what a default Key holds, so the key of an empty selection deletes nothing.
    if (key.object == 0 || page < 0 || page >= kPageCount) return false;
    auto& list = pages_[page];
    const size_t before = list.size();
    std::erase_if(list, [&](const BoardElement& e) { return e.GetKey() == key; });
    const bool removed = list.size() != before;
    if (removed) RedrawIfCurrent(page);
    return removed;
}

// Moves each element with this key and leaves redrawing to the caller. True means the arguments
// were usable, not that an element was found.
bool CPaintBoard::MoveElement(int page, const Key& key, Point p0, Point p1, bool absolute) {
    if (key.object == 0 || page < 0 || page >= kPageCount) return false;
    // Taken in 64 bits because peers may send extremes; the casts below wrap the result to 32
    // bits.
    const int64_t dx = int64_t{p1.x} - p0.x, dy = int64_t{p1.y} - p0.y;
    for (BoardElement& e : pages_[page]) {
        if (!(e.GetKey() == key)) continue;
        if (!e.IsShape() && absolute)
            e.MoveBoxTo(p0);
        else
            e.MoveBy(static_cast<int>(static_cast<int32_t>(dx)), static_cast<int>(static_cast<int32_t>(dy)));
    }
    return true;
}

// Shapes: their record length (28 + payload) whether drawn or not; a drawn text 22, a drawn picture 23;
// a text or picture of another page -1; anything else 0.
int CPaintBoard::DrawElement(BoardCanvas& canvas, const BoardElement& e) const {
    const uint8_t code = e.Code();
    if (e.IsShape()) {
        if (e.Page() == page_) DrawShape(canvas, DecodeShape(e.record.data()));
        return static_cast<int>(e.record.size());
    }
    if (code != kText && code != kPicture) return 0;
    if (e.Page() != page_) return -1;
    if (code == kPicture) {
        // Without a decoded picture nothing is painted, yet the result is still 23.
        if (e.picture) canvas.Picture(*e.picture, e.Box());
        return kPicture;
    }
    const TextRecord t = DecodeText(e.record.data(), e.record.size());
    // Texts without one of the three East Asian character sets are read in this machine's system
    // code page.
    const int codePage = CodePageOfCharset(t.font.charSet, SystemCodePage());
    canvas.Text(t.font, codePage, TextLines(t.text, codePage), Point{t.rect.left, t.rect.top}, t.colour);
    return kText;
}

void CPaintBoard::DrawPage(BoardCanvas& canvas) const {
    // Oldest first, so newer elements cover older ones, matching PickAt, which searches from the
    // newest.
    for (const BoardElement& e : pages_[page_]) DrawElement(canvas, e);
}

bool CPaintBoard::SendPicture(std::shared_ptr<BoardPicture> picture, Point scroll, std::optional<Point> at) {
    if (!picture) return false;
    // Encoding comes before any change, so a failure or an oversized result leaves the page and
    // the object counter as they were.
    std::vector<uint8_t> jpeg = codec_.EncodeJpeg(*picture);
    if (jpeg.empty() || jpeg.size() > kMaxPictureBytes) return false;
    const Point p = at.value_or(Point{});
    const Key key = NewKey();
    // Computed before the picture pointer is moved away below. At (10,20) with scroll (100,0), a
    // 640 by 480 picture gets 110, 20, 750, 500.
    const Rect r{AddWrap(p.x, scroll.x), AddWrap(p.y, scroll.y),
                 AddWrap(p.x, int64_t{scroll.x} + picture->Width()),
                 AddWrap(p.y, int64_t{scroll.y} + picture->Height())};
    const uint8_t page = static_cast<uint8_t>(page_);
    pages_[page_].push_back(BoardElement::Picture(page, key, r, std::move(picture)));
    view_.Redraw();
    // Uses the same key, page and rectangle as the local element, so later moves and deletes match
    // on both sides. True means handed to the senders, not delivered.
    senders_.Start(SplitPicture(jpeg, key, page, r), partInterval_);
    return true;
}

}  // namespace scribvel
