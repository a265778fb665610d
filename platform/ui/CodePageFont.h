#pragma once
// Fonts chosen by code page: for the record code pages (932, 936, 949, 950) a font that covers their
// script, found through fontconfig; 12-pixel characters of normal weight.
#include <string>

#include <wx/font.h>

#include "sys/Export.h"

namespace plat::ui {

// The character set a font is asked for; each stands for the language whose script it must cover.
enum class FontCharset { Default, GB2312, ChineseBig5, ShiftJis, Hangul };

// The installed family that answers the request: the face itself when it is installed and covers the
// charset's language; with no face, the family fontconfig prefers for that language (any family for
// Default). Empty when there is none, and for faces longer than 31 characters.
PLATFORM_API std::string FindFontFamily(const std::string& face, FontCharset charset);

// One try: on success *out is a 12-pixel, normal-weight font of the family found; else *out is untouched.
PLATFORM_API bool TryCreateFont(wxFont* out, const std::string& face, FontCharset charset);

// Tries the candidates of the code page in order until one gives a font:
//   936: "SimSun", "MS Song", "宋体" (GB2312), any GB2312 face, any face;
//   950: "MingLiU" (Big5), any Big5 face, any face;  932: "MS Mincho" (Shift-JIS), any Shift-JIS face,
//   any face;  949: any Hangul face, any face;  others: any face.
PLATFORM_API bool CreateCodePageFont(wxFont* out, int codePage);

}  // namespace plat::ui
