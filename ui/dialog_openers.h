// Puts the settings and feedback windows behind the box's openers.
#pragma once

void InstallDialogOpeners();
