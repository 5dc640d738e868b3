// Puts the settings window, the feedback window, the user panel and the item
// editor behind the box's openers.
#pragma once

void InstallDialogOpeners();
