#pragma once
// The small windows the settings window and the user panel open: the browser chooser
// and the row menu.
void InstallDialogMenus();
