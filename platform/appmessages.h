#pragma once
// The program's own window message numbers, each defined once here. Core code posts them through
// IMessageSink; windows receive them as CAppMessage (view/common/appmessage.h). WM_APP is the
// first private message number.

#include <cstdint>

inline constexpr uint32_t WM_APP = 0x8000;

// Wait and progress dialogs.
inline constexpr uint32_t WM_WAIT_SETMESSAGE = WM_APP + 0x71;      // 0x8071
inline constexpr uint32_t WM_PROGRESS_SETMESSAGE = WM_APP + 0x81;  // 0x8081
inline constexpr uint32_t WM_PROGRESS_SETPOS = WM_APP + 0x82;      // 0x8082

// The main control panel's messages.
inline constexpr uint32_t WM_LAYOUT_CHECK_DISPLAY = WM_APP + 0xA1;   // 0x80A1
inline constexpr uint32_t WM_LAYOUT_SELECT_DISPLAY = WM_APP + 0xA2;  // 0x80A2
inline constexpr uint32_t WM_DISPLAYINFO_REFRESH = WM_APP + 0xA3;    // 0x80A3
inline constexpr uint32_t WM_LAYOUT_CLOSED = WM_APP + 0xA4;          // 0x80A4
inline constexpr uint32_t WM_DISPLAYLIST_REFRESH = WM_APP + 0xA5;    // 0x80A5
inline constexpr uint32_t WM_DISPLAY_CHECK_TOGGLED = WM_APP + 0xA6;  // 0x80A6
inline constexpr uint32_t WM_SUBPAGE_CHANGED = WM_APP + 0xA7;        // 0x80A7
inline constexpr uint32_t WM_UPDATE_UNDO_REDO = WM_APP + 0xA8;       // 0x80A8
inline constexpr uint32_t WM_MEASURE_PATTERN_OFF = WM_APP + 0xA9;    // 0x80A9
inline constexpr uint32_t WM_MEASURE_PATTERN_ON = WM_APP + 0xAA;     // 0x80AA
// The colour-matching page's pattern on and off.
inline constexpr uint32_t WM_COLORMATCH_PATTERN_ON = WM_APP + 0xAB;   // 0x80AB
inline constexpr uint32_t WM_COLORMATCH_PATTERN_OFF = WM_APP + 0xAC;  // 0x80AC
inline constexpr uint32_t WM_SUBPAGE_SHOWN = WM_APP + 0xAD;           // 0x80AD
inline constexpr uint32_t WM_LAYOUT_CHECK_ALL = WM_APP + 0xAE;        // 0x80AE
inline constexpr uint32_t WM_LAYOUT_UNCHECK_ALL = WM_APP + 0xAF;      // 0x80AF

// The wall layout dialog, its panel and tiles.
inline constexpr uint32_t WM_LAYOUT_REFRESH = WM_APP + 0x91;              // 0x8091
inline constexpr uint32_t WM_LAYOUT_SELECTION_CHANGED = WM_APP + 0x92;    // 0x8092
inline constexpr uint32_t WM_LAYOUT_ITEM_DROPPED = WM_APP + 0x93;         // 0x8093
inline constexpr uint32_t WM_LAYOUT_ORIENTATION_CHANGED = WM_APP + 0x94;  // 0x8094
inline constexpr uint32_t WM_LAYOUT_MAINPANEL_NOTIFY = WM_APP + 0x95;     // 0x8095

// The command-result log view and the settings pages.
inline constexpr uint32_t WM_COMMANDLOG_LINE = WM_APP + 0xC1;  // 0x80C1
inline constexpr uint32_t WM_SUBPAGE_EDITED = WM_APP + 0xC2;   // 0x80C2
// A test-measurement reading for the calibration page.
inline constexpr uint32_t WM_METER_READING = WM_APP + 0xD1;    // 0x80D1
