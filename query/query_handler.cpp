#include "query/query_handler.h"

#include "query/classifier.h"

CQueryHandler::CQueryHandler(CApp* app) : tldSet_(BuildTldSet()), app_(app) {}

CQueryHandler::~CQueryHandler() = default;
