/*
 * Passes bulky data to the box by number: the sender stores a heap object in the registry's id
 * table and puts its id in a message, and the receiver looks it up by id and type.
 */
#include "query/handover.h"

#include "core/app.h"
#include "core/thread_registry.h"
#include "core/window_messages.h"

bool SendToBox(CApp* app, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return app && CApp::SendToWindows(MSG_TARGET_MAIN, app, message, wParam, lParam);
}

win::WPARAM HandOverRows(CApp* app, ResultList* rows) {
    if (!app || !app->threadRegistry || !rows) {
        // The call took the rows over, so they are freed here too when there is no table to hold
        // them.
        delete rows;
        return static_cast<win::WPARAM>(-1);
    }
    int id = app->threadRegistry->GetIdTable().Store(rows);
    return id > 0 ? static_cast<win::WPARAM>(id) : static_cast<win::WPARAM>(-1);
}

win::LPARAM HandOverText(CApp* app, const std::wstring& text) {
    if (!app || !app->threadRegistry) return -1;
    int id = app->threadRegistry->GetIdTable().Store(new std::wstring(text));
    return id > 0 ? id : -1;
}

std::shared_ptr<ResultList> FindHandedRows(CApp* app, win::LPARAM id) {
    // The id comes as a raw message parameter: -1 from a failed store, 0 and 11 all give null
    // before the table is asked.
    if (!app || !app->threadRegistry || id <= 0 || id > 10) return nullptr;
    return app->threadRegistry->GetIdTable().Find<ResultList>(static_cast<int>(id));
}

std::shared_ptr<std::wstring> FindHandedText(CApp* app, win::LPARAM id) {
    if (!app || !app->threadRegistry || id <= 0 || id > 10) return nullptr;
    return app->threadRegistry->GetIdTable().Find<std::wstring>(static_cast<int>(id));
}
