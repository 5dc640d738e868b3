// The autostart value of kelo: HKCU\...\Run "kelo" = the quoted program path.
#pragma once

// Writes the value with the running program's path; false when it (or the
// autostart entry that makes it start at login) could not be written.
bool SetAutoStart();
// Deletes "kelo", and "zest" and "柯洛" of earlier versions when present.
void RemoveAutoStart();
