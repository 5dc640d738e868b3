#pragma once
// CDialogBuilder: builds a control tree from an XML layout: the number of an
// XML resource of the program ("129"), an inline document ("<?xml ..." or any
// text starting with "<"), or a file below the resource folder. A root
// <Window> element sets the window's attributes (size, caption, sizebox,
// roundcorner, mininfo, maxinfo, alpha, ...) and holds <Font> and <Default>
// elements before the control tree. Unknown element names go to the callback.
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
    void ParseWindow(const pugi::xml_node& window, CPaintManagerUI* manager);

    IDialogBuilderCallback* callback_ = nullptr;
    CDuiString error_;
};

}  // namespace dui
