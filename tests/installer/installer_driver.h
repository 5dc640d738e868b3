// Driving the installer's windows on the headless desktop: finding its windows by
// class, clicking their controls where they are shown, waiting for a stage.
#pragma once

#include <functional>
#include <string>

#include "platform/toolkit/window_impl_base.h"

namespace installer_test {

// The window object of the first visible top-level window of a class, or null.
dui::WindowImplBase* FindInstallerWindow(const wchar_t* className);
// Runs work on the thread of the window (whose controls it may then read) and
// waits for it; false when the window is gone.
bool OnWindowThread(win::HWND hwnd, const std::function<void()>& work);
// The screen point at the centre of a named control (or at an offset from its left);
// false while the control is not laid out where it is shown.
bool ControlPoint(dui::WindowImplBase* window, const wchar_t* name, win::POINT* pt, int fromLeft = -1);
// Clicks a control of the first window of a class once it is laid out; false when
// that does not happen within 30 s.
bool ClickControl(const wchar_t* className, const wchar_t* name, int fromLeft = -1);
// Waits (at most 30 s) for the condition.
bool WaitFor(const std::function<bool()>& condition);
// Runs this thread's queued messages.
void Pump();
// The desktop's picture, for looking at.
std::string Capture(const std::string& name);

}  // namespace installer_test
