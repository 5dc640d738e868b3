#pragma once
// CDialogBuilder: builds a control tree from an XML layout: the number of an
// XML resource of the program ("129"), an inline document ("<?xml ..." or any
// text starting with "<"), or a file below the resource folder. A root
// <Window> element sets the window's attributes (size, caption, sizebox,
// roundcorner, mininfo, maxinfo, alpha, ...) and holds <Font> and <Default>
// elements before the control tree. Unknown element names go to the callback.
#include "platform/toolkit/container.h"
#include "platform/toolkit/control.h"

namespace pugi {
class xml_node;
}

namespace dui {

class CPaintManagerUI;

class IDialogBuilderCallback {
public:
    virtual ~IDialogBuilderCallback() = default;
    virtual CControlUI* CreateControl(const wchar_t* className) = 0;
};

class CDialogBuilder {
public:
    // Deepest nesting of elements a layout may have (the document's root element
    // is level 1); a deeper layout is refused whole. Layouts come from skin and
    // plug-in folders that the user can write, and every walk of a control tree
    // (attach, layout, paint, destruction) recurses once per level.
    static constexpr int kMaxDepth = 128;

    // type: the resource type for a resource number ("xml" when empty).
    CControlUI* Create(const CDuiString& xml, const CDuiString& type = CDuiString(),
                       IDialogBuilderCallback* callback = nullptr, CPaintManagerUI* manager = nullptr,
                       CControlUI* parent = nullptr);
    CControlUI* Create(UINT resourceId, const CDuiString& type = CDuiString(), IDialogBuilderCallback* callback = nullptr,
                       CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);
    // Builds from a UTF-8 document already in memory.
    CControlUI* CreateFromText(const std::string& utf8, IDialogBuilderCallback* callback = nullptr,
                               CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);
    // Why the last Create returned null (empty after a success).
    const CDuiString& GetLastErrorMessage() const { return error_; }

    // A control of a built-in class name ("Button", "VerticalLayout", ...), or null.
    static CControlUI* CreateBuiltin(const CDuiString& className);

private:
    CControlUI* Parse(const pugi::xml_node& node, CControlUI* parent, CPaintManagerUI* manager);
    // Builds the control of one element and, below it, its children, each put into
    // its container before its own children are built, so that each control is
    // attached once while it is still a leaf. attach: the container the control
    // goes into, null for a top-level control.
    CControlUI* BuildControl(const pugi::xml_node& element, const CDuiString& className, CContainerUI* attach,
                             CPaintManagerUI* manager);
    // The class's default attributes of manager, then the element's own.
    void ApplyAttributes(const pugi::xml_node& element, const CDuiString& className, CControlUI* control,
                         CPaintManagerUI* manager);
    void ParseWindow(const pugi::xml_node& window, CPaintManagerUI* manager);

    IDialogBuilderCallback* callback_ = nullptr;
    CDuiString error_;
};

}  // namespace dui
