#pragma once
// The windows of this layer that the box and the core reach through their openers and
// hooks: the tray menu, the guide prompts, the memo windows, the row menu and the
// browser chooser.
void InstallKeloWindows();
