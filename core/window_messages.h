// The program's own window messages (WM_USER based) and the targets of the
// message sender. What each window does with a message is its own business;
// this is the index of values.
#pragma once

#include "platform/win32/messages.h"

// Targets of CApp::SendToWindows.
constexpr int MSG_TARGET_MAIN = 0;       // SendMessageW to the box; nothing while there is none
constexpr int MSG_TARGET_NONE = -1;      // nothing is sent
constexpr int MSG_TARGET_ALL = 0xFFFF;   // PostMessageW to every registered window, in order

constexpr win::UINT UM_TOGGLE_USER_PANEL = win::WM_USER + 101;    // 1125
constexpr win::UINT UM_SETTINGS_RELOADED = win::WM_USER + 102;    // 1126
constexpr win::UINT UM_TRAY_NOTIFY = win::WM_USER + 103;          // 1127: wParam icon id, lParam mouse message
constexpr win::UINT UM_DOWNLOAD_URL_MISSING = win::WM_USER + 111; // 1135: lParam app id text (during the call)
constexpr win::UINT UM_DOWNLOAD_PROGRESS = win::WM_USER + 112;    // 1136: wParam bytes so far, lParam expected
constexpr win::UINT UM_DOWNLOAD_DONE = win::WM_USER + 113;        // 1137: lParam the download record
constexpr win::UINT UM_FILE_NOT_FOUND = win::WM_USER + 115;       // 1139: wParam id of the path or -1
constexpr win::UINT UM_LAUNCHER_UNTRUSTED = win::WM_USER + 116;   // 1140: wParam id of the path or -1
constexpr win::UINT UM_NO_BROWSER = win::WM_USER + 117;           // 1141: wParam id of the address or -1
constexpr win::UINT UM_CONFIRM_OK = win::WM_USER + 130;           // 1154: lParam the confirm id
constexpr win::UINT UM_ASK_SAVE_SITE = win::WM_USER + 140;        // 1164: lParam 2
constexpr win::UINT UM_NO_DEFAULT_ENGINE = win::WM_USER + 143;    // 1167
constexpr win::UINT UM_SUGGEST_SITE = win::WM_USER + 146;         // 1170: lParam site name (during the call)
constexpr win::UINT UM_LOGIN_OK = win::WM_USER + 150;             // 1174: wParam id of the settings text or 0
constexpr win::UINT UM_LOGIN_REFUSED = win::WM_USER + 151;        // 1175: wParam 1, 2 or 3
constexpr win::UINT UM_SIGNUP_OK = win::WM_USER + 152;            // 1176
constexpr win::UINT UM_SIGNUP_FAILED = win::WM_USER + 153;        // 1177
constexpr win::UINT UM_LOGIN_DONE = win::WM_USER + 154;           // 1178: lParam 1 when settings came
constexpr win::UINT UM_SERVER_ERROR = win::WM_USER + 180;         // 1204: wParam id of the error text or -1
constexpr win::UINT UM_UPDATE_READY = win::WM_USER + 190;         // 1214: wParam version text (during the call)
constexpr win::UINT UM_START_UPDATE = win::WM_USER + 191;         // 1215
constexpr win::UINT UM_UP_TO_DATE = win::WM_USER + 192;           // 1216
constexpr win::UINT UM_SEARCH_RESULTS = win::WM_USER + 200;       // 1224: wParam id of the rows, -1 or 0; lParam stamp
constexpr win::UINT UM_RESULT_TEXT = win::WM_USER + 201;          // 1225: wParam id of the rows; lParam stamp
constexpr win::UINT UM_FEEDBACK_RESULT = win::WM_USER + 210;      // 1234: wParam 1 sent, 0 refused, 2 failed
constexpr win::UINT UM_SET_MODE_ICON = win::WM_USER + 220;        // 1244: wParam mode, lParam id or 0
constexpr win::UINT UM_CLOSE_GUIDE = win::WM_USER + 240;          // 1264: wParam 1 or 0
constexpr win::UINT UM_GUIDE_STEP = win::WM_USER + 241;           // 1265: wParam the step's bit
constexpr win::UINT UM_BROWSERS_FOUND = win::WM_USER + 250;       // 1274
// Sent to every registered window before an exit saves the settings: a window stores
// the field still being edited, as leaving the field would.
constexpr win::UINT UM_COMMIT_FIELDS = win::WM_APP + 0x120;
