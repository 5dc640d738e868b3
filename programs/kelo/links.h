// How the kelo program joins its libraries: the classes chosen by name, and the
// links through which the application object reaches the layers above it.
#pragma once

// Registers the classes of every library with the class-name factory.
void RegisterKeloClasses();
// Fills the application object's links to the query and network layers.
void LinkKeloLayers();
