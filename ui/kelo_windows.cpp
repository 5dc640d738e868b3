/*
 * Runs the four window installers in turn, among them the one setting the memo hooks.
 */
#include "ui/kelo_windows.h"

#include "ui/dialog_menus.h"
#include "ui/guide_prompt.h"
#include "ui/memo_wnd.h"
#include "ui/tray_menu.h"

void InstallKeloWindows() {
    InstallTrayMenuOpener();
    InstallGuideOpener();
    InstallMemoWindows();
    InstallDialogMenus();
}
