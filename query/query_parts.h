#pragma once
// What the query layer gives the rest of the program at start: its classes for
// the class-name factory and its side of the application's links.

struct AppLinks;

// Registers WebChannel, WebCustom, the twelve engines and AppChannel.
void RegisterQueryClasses();
// Fills the links through which the application object reaches the query
// handler and the search service.
void InstallQueryLinks(AppLinks& links);
