#pragma once
// Starting programs and opening local paths through the shell, each on a
// short-lived worker so that a slow start never blocks the box.

#include <string>

#include "platform/win32/types.h"

class CApp;

// Starts the program (or document) at path; a successful start is reported to
// the server as a usage record with the text the user ran.
void LaunchSoftware(CApp* app, const std::wstring& path);
win::DWORD LaunchSoftwareThread(void* param);

// Opens a local file or folder; nothing is reported.
void OpenLocation(CApp* app, const std::wstring& path);
win::DWORD OpenLocationThread(void* param);
