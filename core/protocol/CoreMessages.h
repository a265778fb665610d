#pragma once
// Numbers of the window messages the meeting core posts or sends to the user interface (WM_USER + 9988
// to WM_USER + 10012). Parameters are described where each message is raised.
#include <cstdint>

inline constexpr uint32_t WM_NOTERECEIVED = 11012;
inline constexpr uint32_t WM_OPENUSERVIDEO = 11013;
inline constexpr uint32_t WM_MEETINGENTERED = 11014;
inline constexpr uint32_t WM_MEETINGLEFT = 11015;
inline constexpr uint32_t WM_SCREENVIEWREFUSED = 11016;
inline constexpr uint32_t WM_SCREENVIEWSTART = 11017;
inline constexpr uint32_t WM_SCREENVIEWREQUEST = 11018;
inline constexpr uint32_t WM_MAINSPEAKER = 11019;
inline constexpr uint32_t WM_LOGINRESULT = 11023;
inline constexpr uint32_t WM_LOGGEDOUT = 11024;
inline constexpr uint32_t WM_SHOWADDONPAGE = 11026;
inline constexpr uint32_t WM_REPLAYSTARTED = 11027;
inline constexpr uint32_t WM_REPLAYSTOPPED = 11028;
inline constexpr uint32_t WM_SPEAKREQUEST = 11030;
inline constexpr uint32_t WM_CHATREQUEST = 11032;
inline constexpr uint32_t WM_USERENTERED = 11033;
inline constexpr uint32_t WM_REMOTETUNE = 11034;
inline constexpr uint32_t WM_USERAUDIOSTATE = 11035;
inline constexpr uint32_t WM_RELAYOUT = 11036;
// A member's record came in (wParam = the member, never the own user); to the main window.
inline constexpr uint32_t WM_MEMBERRECORD = 11060;
// The hand pointer window moves to lParam (y * 65536 + x); wParam 0.
inline constexpr uint32_t WM_POINTERPOS = 2048;
