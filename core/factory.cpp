/*
 * Makes objects by class name and keeps track of them until nothing uses them. RegisterClasses
 * fills the creator map first; CreateObjectByName then enters each new object as kept by its
 * maker, with no holds. Workers hold and drop an object, its maker releases it, and whichever call
 * leaves it neither kept nor held destroys it. DeleteCreatedObjects ends the keeping for the whole
 * list at once. Objects are destroyed after the factory's lock is released. The shared CApp
 * pointer has a lock of its own.
 */
#include "core/factory.h"

#include <list>
#include <map>
#include <mutex>
#include <unordered_map>

#include "core/log.h"

namespace {

struct Made {
    CNamedObject* object;
    int holds;    // workers that use it now
    bool kept;    // its maker (or, until exit, the factory) keeps it
};

struct Factory {
    std::map<std::wstring, ObjectCreator> creators;
    std::list<Made> created;  // the most recently made first
    // Leads from an object to its list entry without a search. The iterators stay valid while
    // other entries come and go, which is why the entries live in a std::list.
    std::unordered_map<CNamedObject*, std::list<Made>::iterator> index;
    std::mutex lock;  // guards created and index
};

Factory& TheFactory() {
    // Built on first use, so a registrar can run without regard to the order in which globals are
    // set up.
    static Factory factory;
    return factory;
}

std::wstring Widen(const char* text) {
    std::wstring out;
    // Through unsigned char, so a byte above 0x7F does not turn negative and widen to a wrong
    // character.
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return out;
}

}  // namespace

// The names RegisterClasses expects to find. The list serves that warning and does not limit
// creation: a registered class missing from it can still be made.
const std::vector<std::wstring>& FactoryClassNames() {
    static const std::vector<std::wstring> names = {
        L"WebChannel",    L"WebCustom",    L"Baidu",         L"Google",
        L"Sougou",        L"Bing",         L"Taobao",        L"Jingdong",
        L"Yamaxun",       L"Dangdang",     L"Yixun",         L"Yihao",
        L"Xinlang",       L"Zhihu",        L"SettingComm",   L"RecordsComm",
        L"SignUpComm",    L"LoginComm",    L"LogoutComm",    L"UpdateComm",
        L"FeedbackComm",  L"SetupComm",    L"StatsComm",     L"QuitComm",
        L"BaiduAPIComm",  L"ZhihuAPIComm", L"TaobaoAPIComm", L"BaiduMusicAPIComm",
        L"TranslateComm", L"WeatherComm",  L"IPRequestComm", L"StockComm",
        L"CIEFav",        L"C360seFav",    L"CFirefoxFav",   L"CChromeFav",
    };
    return names;
}

void RegisterClasses(std::initializer_list<ClassRegistrar> registrars) {
    for (ClassRegistrar registrar : registrars)
        if (registrar != nullptr) registrar();
    std::wstring missing;
    for (const std::wstring& name : FactoryClassNames()) {
        if (IsClassRegistered(name)) continue;
        if (!missing.empty()) missing += L", ";
        missing += name;
    }
    if (!missing.empty()) LogWarn((L"Classes not built in this version: " + missing).c_str());
}

void RegisterCreator(const std::wstring& className, ObjectCreator creator) {
    if (creator == nullptr) return;
    TheFactory().creators.emplace(className, creator);  // a registered name keeps its first creator
}

bool IsClassRegistered(const std::wstring& className) {
    return TheFactory().creators.count(className) != 0;
}

CNamedObject* CreateObjectByName(const std::wstring& className) {
    Factory& factory = TheFactory();
    // The creator map is filled before any thread exists and only read afterwards.
    auto it = factory.creators.find(className);
    if (it == factory.creators.end()) {
        LogWarn((L"No class named " + className).c_str());
        return nullptr;
    }
    // Made before the lock is taken: the lock is not recursive, so a constructor that itself
    // creates an object by name would otherwise block.
    CNamedObject* object = it->second();
    std::lock_guard<std::mutex> guard(factory.lock);
    factory.created.push_front(Made{object, 0, true});
    // A null result gets a list entry but no index entry; it counts in CountCreatedObjects until
    // DeleteCreatedObjects clears it.
    if (object != nullptr) factory.index[object] = factory.created.begin();
    return object;
}

namespace {

// Lock held. Takes the entry out of the list when nothing keeps its object any
// more; the object to destroy (after the lock), or null.
CNamedObject* TakeWhenUnused(Factory& factory, std::list<Made>::iterator at) {
    if (at->kept || at->holds > 0) return nullptr;
    CNamedObject* object = at->object;
    factory.index.erase(object);
    factory.created.erase(at);
    return object;
}

// Changes the entry of object under the lock and destroys the object when that
// left it unused.
template <class Change>
void ChangeEntry(CNamedObject* object, Change change) {
    if (object == nullptr) return;
    Factory& factory = TheFactory();
    CNamedObject* unused = nullptr;
    {
        std::lock_guard<std::mutex> guard(factory.lock);
        auto it = factory.index.find(object);
        // An object the factory does not know, or has already let go, is left alone; the pointer
        // is looked up but not followed.
        if (it == factory.index.end()) return;
        change(*it->second);
        unused = TakeWhenUnused(factory, it->second);
    }
    // Outside the lock, since a destructor may come back to the factory. The entry is gone by now,
    // so a new object at the same address finds no stale one.
    delete unused;
}

}  // namespace

// Must come while the object is still kept or held by someone; once it has left the index a hold
// has no effect.
void HoldCreatedObject(CNamedObject* object) {
    ChangeEntry(object, [](Made& made) { ++made.holds; });
}

void DropCreatedObject(CNamedObject* object) {
    ChangeEntry(object, [](Made& made) {
        if (made.holds > 0) --made.holds;
    });
}

void ReleaseCreatedObject(CNamedObject* object) {
    // With one hold left the object survives this call, and the drop that brings holds to 0
    // destroys it.
    ChangeEntry(object, [](Made& made) { made.kept = false; });
}

void LogWrongKind(const std::wstring& className, const char* expected) {
    LogError((L"Object of class " + className + L" is not a " + Widen(expected)).c_str());
}

void DeleteCreatedObjects() {
    Factory& factory = TheFactory();
    std::vector<CNamedObject*> objects;
    {
        std::lock_guard<std::mutex> guard(factory.lock);
        for (auto it = factory.created.begin(); it != factory.created.end();) {
            // Set for held objects too, so that their last drop destroys them.
            it->kept = false;
            if (it->holds > 0) {
                ++it;
                continue;
            }
            objects.push_back(it->object);
            if (it->object != nullptr) factory.index.erase(it->object);
            it = factory.created.erase(it);
        }
    }
    // The most recently made go first, in the order of the list.
    for (CNamedObject* object : objects) delete object;
}

std::size_t CountCreatedObjects() {
    Factory& factory = TheFactory();
    std::lock_guard<std::mutex> guard(factory.lock);
    return factory.created.size();
}

namespace {

CApp* g_commApp = nullptr;
std::mutex g_commAppLock;

}  // namespace

CApp** GetCommApp(CApp* app) {
    std::lock_guard<std::mutex> guard(g_commAppLock);
    // The first application passed stays until it is forgotten; a null app leaves the pointer as
    // it is.
    if (g_commApp == nullptr) g_commApp = app;
    return &g_commApp;
}

void ForgetCommApp(CApp* app) {
    std::lock_guard<std::mutex> guard(g_commAppLock);
    // Another application's call does not clear the current one.
    if (g_commApp == app) g_commApp = nullptr;
}

std::wstring& ReplaceAllRescan(const std::wstring& replacement, const std::wstring& needle,
                               std::wstring& text) {
    if (needle.empty()) return text;
    if (replacement.find(needle) != std::wstring::npos) {
        // Rescanning would never end: replace each occurrence once instead.
        for (size_t at = text.find(needle); at != std::wstring::npos;
             at = text.find(needle, at + replacement.size()))
            text.replace(at, needle.size(), replacement);
        return text;
    }
    // Starts from the front each time, so matches formed by a replacement are replaced too: "aa"
    // to "a" turns "aaaa" into "a", where a single pass would leave "aa".
    for (size_t at = text.find(needle); at != std::wstring::npos; at = text.find(needle))
        text.replace(at, needle.size(), replacement);
    return text;
}
