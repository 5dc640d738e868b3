#pragma once
// Fills the application object's links to this library: the machine identity
// and the update check. The program calls it once at start, with
// RegisterNetClasses among the factory's registrars and SendCommByName as the
// query layer's request sender.
void InstallNetLinks();
