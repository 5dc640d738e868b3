// The class-name factory: kelo chooses web channels, requests and favourites importers
// at run time by a class name held in data. Each name maps to a creator; an object
// made by name stays in the factory's list until DeleteCreatedObjects at exit, unless
// its maker gives it up: then it goes as soon as no worker holds it any more. A
// program that stays up for weeks makes a request for every change of the typed
// text and cannot keep them all.
//
// core/ holds the factory and the table of names; the libraries that build the classes
// register their creators. Each such library exposes one function that registers its
// classes with RegisterCreator (for example RegisterQueryClasses, RegisterNetClasses),
// and the program hands those functions to RegisterClasses first thing at start.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <typeinfo>
#include <vector>

class CApp;

// Base of every object made by name: the factory destroys what it made through it,
// and callers check the kind of an object (dynamic_cast) before they use it.
class CNamedObject {
public:
    virtual ~CNamedObject() = default;
};

using ObjectCreator = CNamedObject* (*)();
using ClassRegistrar = void (*)();

// The 36 class names chosen by name, in registration order.
const std::vector<std::wstring>& FactoryClassNames();

// Runs each library's registrar, then logs the names of the table that no library
// registered (their objects cannot be made in this build).
void RegisterClasses(std::initializer_list<ClassRegistrar> registrars);

// Adds a creator; a null creator is ignored and a registered name keeps its first one.
void RegisterCreator(const std::wstring& className, ObjectCreator creator);
bool IsClassRegistered(const std::wstring& className);

// Calls the name's creator, keeps the result (even null) at the front of the created
// list and returns it. An unknown name gives null, is logged and records nothing.
CNamedObject* CreateObjectByName(const std::wstring& className);

// Logs that an object made as className is not of the kind the caller expected.
void LogWrongKind(const std::wstring& className, const char* expected);

// CreateObjectByName checked for the kind T that the caller will use; null (and
// logged) when the name is unknown or its object is of another kind.
template <class T>
T* CreateObjectAs(const std::wstring& className) {
    CNamedObject* object = CreateObjectByName(className);
    if (object == nullptr) return nullptr;
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr) LogWrongKind(className, typeid(T).name());
    return typed;
}

// A worker that uses an object made by name holds it while it runs; the object
// stays while any hold is left. Objects the factory did not make (or destroyed
// already) are left alone.
void HoldCreatedObject(CNamedObject* object);
// Ends one hold; the last one destroys an object that its maker has given up.
void DropCreatedObject(CNamedObject* object);
// The maker no longer needs the object: it is destroyed at once when no worker
// holds it, else when the last hold ends.
void ReleaseCreatedObject(CNamedObject* object);

// Destroys every object made by name and empties the list (once, at exit). An
// object a worker still holds (one that outlived its stop) is left to that worker,
// which destroys it when its hold ends.
void DeleteCreatedObjects();
std::size_t CountCreatedObjects();

// The process-wide application pointer of the request objects: set to app when it is
// still null, never changed afterwards.
CApp** GetCommApp(CApp* app);
// An application that ends gives the pointer up, so that no request of a later
// application object of the process is bound to the one that is gone.
void ForgetCommApp(CApp* app);

// Replaces the first occurrence of needle, searching again from the start, until none is
// left. replacement must not contain needle.
std::wstring& ReplaceAllRescan(const std::wstring& replacement, const std::wstring& needle,
                               std::wstring& text);
