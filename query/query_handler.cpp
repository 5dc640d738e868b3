/*
 * Sets up the handler with its domain set and reaches settings and search service through the
 * application, giving null without one.
 */
#include "query/query_handler.h"

#include "core/app.h"
#include "query/classifier.h"

CQueryHandler::CQueryHandler(CApp* app) : tldSet_(BuildTldSet()), app_(app) {}

CQueryHandler::~CQueryHandler() = default;

CSettings* CQueryHandler::Settings() const {
    return app_ ? app_->settings.get() : nullptr;
}

CSearchService* CQueryHandler::Search() const {
    return app_ ? app_->GetSearchService() : nullptr;
}
