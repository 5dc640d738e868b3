#pragma once
// The installer's window objects point at one another (partners, the choice
// panel, the finish holder), so none is deleted while the run lasts: each is
// kept here when it is made and freed once the run has ended.
#include "ui/base_shadow_wnd.h"

void KeepInstallerWindowObject(CBaseShadowWnd* window);

template <class T>
T* KeepWindow(T* window) {
    KeepInstallerWindowObject(window);
    return window;
}

// Closes the windows still open (with their shadows), runs the queue, then frees
// every kept object.
void ReleaseInstallerWindows();
