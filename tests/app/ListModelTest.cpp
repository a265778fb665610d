// The list control's Base64 (against Python's base64 module), its room and result rules, and the rows
// without a window: cells, records, FindItem, oversized texts and stripes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "controls/Base64.h"
#include "controls/MLListModel.h"
#include "sys/Paths.h"

namespace {

// Checks the Base64 functions and the list model built on them at their edges: group tails, line
// breaks, short buffers, code pages and cuts inside a character. Encode asks Base64EncodedRoom for
// the buffer size, passes it in as the room and trims the result to the length that comes back
// through the same variable. PythonForms supplies independent answers for the encoder, three per
// input in a fixed order. The model tests then write texts through CMLListModel and read them back
// as stored Base64, as raw bytes or as displayed text.
std::string Encode(const std::string& bytes, int flags) {
    int room = Base64EncodedRoom(static_cast<int>(bytes.size()), flags);
    std::string out(static_cast<size_t>(room), '#');
    EXPECT_EQ(Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                           static_cast<int>(bytes.size()), out.data(), &room, flags),
              1);
    out.resize(static_cast<size_t>(room));
    return out;
}

// Python's answers for each input, one line per input and form: b64encode, the same without "=", and
// encodebytes with its line breaks as "\r\n" and without the last one.
std::vector<std::string> PythonForms(const std::vector<std::string>& inputs) {
    const std::string dir = std::string(::testing::TempDir()) + "/b64";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before Python opens it.
    std::ofstream(dir + ".in", std::ios::binary) << [&] {
        std::ostringstream s;
        for (const auto& in : inputs) {
            // The byte must be unsigned: 0xC7 as a negative char would widen to ffffffc7, and the
            // three-byte buffer would keep only "ff".
            for (unsigned char c : in) {
                char h[3];
                std::snprintf(h, sizeof h, "%02x", c);
                s << h;
            }
            s << '\n';
        }
        return s.str();
    }();
    // Inputs travel as hex, so a newline byte cannot break the line format. The [:-1] drops the
    // piece after the final newline, while an empty input remains as an empty line and still gets
    // three answers. Inner line breaks are printed as "|", which is not in the Base64 alphabet, to
    // keep each answer on one line.
    const std::string cmd =
        "python3 -c \"import base64,sys\n"
        "for l in open(sys.argv[1]).read().split('\\n')[:-1]:\n"
        "  b=bytes.fromhex(l); e=base64.b64encode(b).decode()\n"
        "  print(e); print(e.rstrip('=')); "
        "print(base64.encodebytes(b).decode().rstrip('\\n').replace('\\n','|'))\" " +
        dir + ".in";
    FILE* p = popen(cmd.c_str(), "r");
    std::vector<std::string> lines;
    // Has to hold a whole line, as fgets would split a longer one and shift the answers after it.
    // 1000 bytes give 1336 characters and 17 separators.
    char buf[70000];
    while (p && std::fgets(buf, sizeof buf, p)) {
        std::string l(buf);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        lines.push_back(l);
    }
    if (p) pclose(p);
    return lines;
}

TEST(Base64, AgreesWithPythonForEveryTailAndLineBreak) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<std::string> inputs = {"", "f", "fo", "foo", "foob", "fooba", "foobar"};
    // 57 bytes fill one line of 76 characters, so 56, 57 and 58 lie around the first line break
    // and 114 fills two lines. 200 and 1000 leave tails of two bytes and one.
    for (int len : {56, 57, 58, 114, 200, 765, 1000}) {
        std::string s(static_cast<size_t>(len), '\0');
        for (char& c : s) c = static_cast<char>(rng());
        inputs.push_back(s);
    }
    const auto forms = PythonForms(inputs);
    // Must stop the test here, because the loop indexes three answers per input; without Python
    // the list is empty.
    ASSERT_EQ(forms.size(), inputs.size() * 3) << "python3 answered";
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE("length " + std::to_string(inputs[i].size()));
        EXPECT_EQ(Encode(inputs[i], kBase64NoCrlf), forms[3 * i]);
        EXPECT_EQ(Encode(inputs[i], kBase64NoCrlf | kBase64NoPad), forms[3 * i + 1]);
        std::string crlf = forms[3 * i + 2];
        for (size_t at; (at = crlf.find('|')) != std::string::npos;) crlf.replace(at, 1, "\r\n");
        EXPECT_EQ(Encode(inputs[i], 0), crlf);
        EXPECT_EQ(BytesOfBase64(Encode(inputs[i], 0)), inputs[i]) << "line breaks and padding are skipped";
        EXPECT_EQ(BytesOfBase64(forms[3 * i + 1]), inputs[i]) << "a short last group decodes";
    }
}

TEST(Base64, EncoderChecksTheRoomFirst) {
    const unsigned char data[57] = {};
    // 57 bytes: 76 characters; with line breaks 2 for the full line and 2 more.
    EXPECT_EQ(Base64EncodedRoom(57, kBase64NoCrlf), 76);
    EXPECT_EQ(Base64EncodedRoom(57, 0), 80);
    EXPECT_EQ(Base64EncodedRoom(1, kBase64NoPad | kBase64NoCrlf), 4) << "padding is always counted";
    char out[80];
    std::fill(std::begin(out), std::end(out), '#');
    // One short of the 80 that Base64EncodedRoom asks for. The call fails although the text itself
    // takes only 76, so the check goes by the estimate.
    int room = 79;
    EXPECT_EQ(Base64Encode(data, 57, out, &room, 0), 0);
    EXPECT_EQ(room, 79);
    EXPECT_EQ(out[0], '#') << "nothing written when the room is short";
    room = 80;
    EXPECT_EQ(Base64Encode(data, 57, out, &room, 0), 1);
    EXPECT_EQ(room, 76) << "no line break after the last line";
    // room still holds 76 from the call before, plenty for three bytes, so these calls fail
    // because of the null pointer and not for lack of room.
    EXPECT_EQ(Base64Encode(nullptr, 3, out, &room, 0), 0);
    EXPECT_EQ(Base64Encode(data, 3, nullptr, &room, 0), 0);
    EXPECT_EQ(Base64Encode(data, 3, out, nullptr, 0), 0);
}

TEST(Base64, DecoderMeasuresAndStopsAtTheRoom) {
    const char* text = "Zm9v\r\nYmFy";
    int length = 0;
    EXPECT_EQ(Base64Decode(text, 10, nullptr, &length), 0);
    EXPECT_EQ(length, 6) << "a null buffer only measures";
    unsigned char out[6] = {};
    // Room for four bytes ends inside the second group: "foo" comes from the first and only "b"
    // from the second.
    length = 4;
    EXPECT_EQ(Base64Decode(text, 10, out, &length), 0);
    EXPECT_EQ(length, 6) << "the full length is still reported";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "foob");
    EXPECT_EQ(out[4], 0) << "nothing past the room";
    // length is the room on the way in and the full length on the way out, so it has to be set
    // again before each call.
    length = 6;
    EXPECT_EQ(Base64Decode(text, 10, out, &length), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "foobar");
}

TEST(ListModel, CellsAreStoredAsBase64AndRecordsFollowTheirRows) {
    CMLListModel m;
    ASSERT_EQ(m.InsertColumn(0, 0), 0);
    ASSERT_EQ(m.InsertColumn(1, kMLCentreImage | kMLNoText), 1);
    EXPECT_EQ(m.InsertItem(0, "ada", 11), 0);
    EXPECT_EQ(m.InsertItem(5, "", 12), 1) << "past the end appends";
    // Pushes the others down: the rows are now "ben", "ada" and the empty text, which is why "ada"
    // is row 1 below.
    EXPECT_EQ(m.InsertItem(0, "ben", 13), 0);
    EXPECT_EQ(m.CellBase64(1, 0), "YWRh");
    EXPECT_EQ(m.CellBase64(2, 0), "") << "an empty text is an empty Base64 text";
    EXPECT_EQ(m.GetItemText(2, 0), "");
    ASSERT_TRUE(m.SetItemText(1, 1, "x"));
    EXPECT_EQ(m.CellDisplayText(1, 1, 936), "") << "image-only column";
    EXPECT_FALSE(m.SetItemText(3, 0, "nobody"));
    EXPECT_EQ(m.Record(1)->data, 11u);
    EXPECT_EQ(m.Record(1)->codePage, -1);
    EXPECT_EQ(m.Record(1)->images[0], -1);
    ASSERT_TRUE(m.DeleteItem(0));
    EXPECT_EQ(m.Record(0)->data, 11u) << "the record moved with its row";
    EXPECT_EQ(m.Record(2), nullptr);

    // Columns 0 and 1 exist already, so the loop fills the rest up to the limit.
    for (int i = 2; i < CMLListModel::kMaxColumns; ++i) ASSERT_EQ(m.InsertColumn(i, 0), i);
    EXPECT_EQ(m.InsertColumn(32, 0), -1) << "32 columns at most";
}

TEST(ListModel, KoreanBytesStayUnchangedAndShowInTheRowsCodePage) {
    CMLListModel m;
    m.InsertColumn(0, 0);
    m.InsertColumn(1, kMLDefaultCodePage);
    const std::string hangul = "\xC7\xD1\xB1\xB9";  // "한국" in code page 949
    m.InsertItem(0, hangul);
    m.SetItemText(0, 1, "\xD6\xD0");  // "中" in code page 936
    // Set after the text was stored: the code page affects how the bytes are shown, not what
    // GetItemText returns.
    m.Record(0)->codePage = 949;
    EXPECT_EQ(m.GetItemText(0, 0), hangul);
    EXPECT_EQ(m.CellDisplayText(0, 0, 936), "한국");
    EXPECT_EQ(m.CellDisplayText(0, 1, 936), "中") << "a default-code-page column ignores the row's";
}

TEST(ListModel, LanguageTextColumnsShowUtf8WhateverTheCodePages) {
    // A state column holds the program's language texts, which are UTF-8: neither the row's code page
    // nor the system's may decode them.
    CMLListModel m;
    m.InsertColumn(0, 0);
    m.InsertColumn(1, kMLUtf8Text);
    m.InsertItem(0, "2001");
    m.SetItemText(0, 1, "共享中");
    // -1 is what a new record holds, so a row without a code page of its own is covered too.
    for (int rowCodePage : {-1, 936, 950, 949, 932}) {
        m.Record(0)->codePage = rowCodePage;
        for (int system : {936, 1252}) EXPECT_EQ(m.CellDisplayText(0, 1, system), "共享中") << rowCodePage;
    }
}

TEST(ListModel, FindItemComparesBase64Forms) {
    CMLListModel m;
    m.InsertColumn(0, 0);
    // Inserting at ItemCount appends, so the rows are 0 "alpha", 1 "alphabet", 2 "alp" and 3
    // "beta".
    for (const char* name : {"alpha", "alphabet", "alp", "beta"}) m.InsertItem(m.ItemCount(), name);
    struct Case {
        unsigned flags;
        const char* text;
        int start;
        int found;
    };
    // The partial cases follow from the encoded forms: "alp" is YWxw, which starts "alpha"
    // (YWxwaGE=), and "alphab" is YWxwaGFi, which starts "alphabet" (YWxwaGFiZXQ=). "alph" is
    // YWxwaA==, which starts neither.
    const Case cases[] = {
        {kMLFindString, "alp", -1, 2},
        {kMLFindString, "ALP", -1, -1},                // bytes, not letters
        {kMLFindString, "beta", 3, -1},                // search starts after start
        {kMLFindString | kMLFindWrap, "alpha", 0, 0},  // and wraps when asked
        {kMLFindPartial, "alphab", -1, 1},             // whole groups: "alphab" is two groups
        {kMLFindPartial, "alp", -1, 0},                // one whole group starts "alpha"
        {kMLFindPartial, "alph", -1, -1},              // its padded last group matches no longer text
        {kMLFindPartial, "zz", -1, -1},                // a short text is no empty key matching every row
        {kMLFindPartial, "beta", -1, 3},               // but matches the same text
        {kMLFindPartial, "alx", -1, -1},
        {0, "alpha", -1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(m.FindItem(c.flags, c.text, c.start), c.found) << c.text;
}

TEST(ListModel, OversizedTextsAreCutAtACharacterBoundary) {
    CMLListModel m;
    m.InsertColumn(0, 0);
    m.InsertItem(0, "");
    // Set before the long text, so that the row's code page is known when the text is cut.
    m.Record(0)->codePage = 949;
    // One ASCII byte, then double-byte characters: 765 bytes would split the last one.
    std::string text = "a";
    while (text.size() < 900) text += "\xC7\xD1";
    ASSERT_TRUE(m.SetItemText(0, 0, text));
    EXPECT_LE(static_cast<int>(m.CellBase64(0, 0).size()), CMLListModel::kMaxCellChars);
    // The ASCII byte and 382 two-byte characters make exactly 765 bytes, or 1020 Base64
    // characters.
    EXPECT_EQ(m.GetItemText(0, 0), text.substr(0, 765));
    m.InsertItem(1, "");
    m.Record(1)->codePage = 936;
    text = "\xD6\xD0";
    while (text.size() < 900) text += "\xD6\xD0";
    m.SetItemText(1, 0, text);
    EXPECT_EQ(m.GetItemText(1, 0), text.substr(0, 764)) << "765 would end inside a character";

    char out[6];
    // The terminator takes one of the six bytes; the five left would split the third character, so
    // four are filled.
    int length = sizeof out;
    EXPECT_FALSE(m.GetItemText(1, 0, out, &length));
    EXPECT_EQ(length, 4) << "two whole characters and the terminator";
    EXPECT_EQ(std::string(out), "\xD6\xD0\xD6\xD0");
    m.SetItemText(1, 0, "ab");
    // The cut call left 4 here, so the full room is given again.
    length = sizeof out;
    EXPECT_TRUE(m.GetItemText(1, 0, out, &length));
    EXPECT_EQ(length, 2);
    EXPECT_STREQ(out, "ab");
}

TEST(ListModel, StripesCycleThroughTheColours) {
    // The index is the row modulo the number of colours: row 7 with three colours gives 1. With no
    // colours the answer is -1 and not a division by zero.
    EXPECT_EQ(CMLListModel::StripeBrush(0, 2), 0);
    EXPECT_EQ(CMLListModel::StripeBrush(5, 2), 1);
    EXPECT_EQ(CMLListModel::StripeBrush(7, 3), 1);
    EXPECT_EQ(CMLListModel::StripeBrush(3, 0), -1);
    // Two UTF-8 characters of three bytes each: a limit of 4 falls inside the second, so only the
    // first is kept.
    EXPECT_EQ(CutAtCharacter("\xE4\xB8\xAD\xE6\x96\x87", 4, 65001), 3u);
    // The limit falls inside the very first double-byte character, so nothing is left.
    EXPECT_EQ(CutAtCharacter("\x82\xA0x", 1, 932), 0u);
}

}  // namespace
