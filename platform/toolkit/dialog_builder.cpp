/*
 * Builds a tree of controls from layout XML. Create takes inline markup, a resource number or a
 * file name and passes the bytes to CreateFromText, which parses them and refuses layouts that
 * nest too deeply before any control exists. For a window root, ParseWindow first hands fonts,
 * default attributes and window settings to the manager, because the defaults are looked up as
 * each control gets its attributes. Parse then handles the top-level elements, and BuildControl
 * recurses through their children. When a build returns null, error_ holds the reason, which is
 * also logged.
 */
#include "platform/toolkit/dialog_builder.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>

#include "platform/toolkit/activex.h"
#include "platform/toolkit/button.h"
#include "platform/toolkit/canvas.h"
#include "platform/toolkit/combo.h"
#include "platform/toolkit/edit.h"
#include "platform/toolkit/image_cache.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/layouts.h"
#include "platform/toolkit/list.h"
#include "platform/toolkit/option.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/progress.h"
#include "platform/toolkit/rich_edit.h"
#include "platform/toolkit/scroll_bar.h"
#include "platform/toolkit/toolkit_log.h"
#include "platform/win32/files.h"
#include "platform/win32/text.h"

namespace dui {
namespace {

// A null pointer or a failed conversion gives an empty string. pugixml returns an empty value for
// a missing attribute, so callers see missing and empty alike.
CDuiString Wide(const char* utf8) {
    std::wstring out;
    if (!utf8 || !win::MultiByteToWide(win::CP_UTF8, utf8, out)) return CDuiString();
    return out;
}

bool AllDigits(const CDuiString& s) {
    // An empty string is no number, so Create does not take it for a resource.
    if (s.empty()) return false;
    for (wchar_t c : s)
        if (c < L'0' || c > L'9') return false;
    return true;
}

// Elements of a layout that are no control.
bool IsSettingElement(const CDuiString& lowerName) {
    // Expects a name that is already folded to lower case. Parse and BuildControl skip these
    // elements, which would otherwise be logged as unknown controls.
    return lowerName == L"window" || lowerName == L"font" || lowerName == L"default" || lowerName == L"image";
}

// The deepest element nesting below node, walked without recursion; stops
// counting once past limit.
int ElementDepth(const pugi::xml_node& node, int limit) {
    // depth counts the open elements on the path from node down to at. For a document holding a
    // with children b and c, and d inside c, it goes a 1, b 2, c 2, d 3, so the result is 3.
    int depth = 0, deepest = 0;
    pugi::xml_node at = node.first_child();
    while (at && at != node) {
        if (at.type() == pugi::node_element) {
            ++depth;
            if (depth > deepest) deepest = depth;
            // The count grows one level at a time, so this returns limit + 1, which is enough for
            // the caller to refuse the layout.
            if (deepest > limit) return deepest;
            if (at.first_child()) {
                at = at.first_child();
                continue;
            }
            // An element without children closes at once and gives its level back.
            --depth;
        }
        // Up to the next sibling of this node or of one of its ancestors.
        while (at && at != node && !at.next_sibling()) {
            at = at.parent();
            // Climbing to an ancestor means that its children are finished, so its own level ends
            // too. The start node was not counted and is left out.
            if (at && at != node && at.type() == pugi::node_element) --depth;
        }
        if (at && at != node) at = at.next_sibling();
    }
    return deepest;
}

}  // namespace

// Class names match in any case. The caller owns the new control; null for an unknown name lets
// BuildControl ask the callback, which therefore cannot replace a built-in class.
CControlUI* CDialogBuilder::CreateBuiltin(const CDuiString& className) {
    CDuiString n = win::FoldCase(className);
    if (n == L"control") return new CControlUI;
    if (n == L"container") return new CContainerUI;
    if (n == L"verticallayout") return new CVerticalLayoutUI;
    if (n == L"horizontallayout") return new CHorizontalLayoutUI;
    if (n == L"tablayout") return new CTabLayoutUI;
    if (n == L"label") return new CLabelUI;
    if (n == L"text") return new CTextUI;
    if (n == L"button") return new CButtonUI;
    if (n == L"option") return new COptionUI;
    if (n == L"checkbox") return new CCheckBoxUI;
    if (n == L"edit") return new CEditUI;
    if (n == L"richedit") return new CRichEditUI;
    if (n == L"combo") return new CComboUI;
    if (n == L"list") return new CListUI;
    if (n == L"listcontainerelement") return new CListContainerElementUI;
    if (n == L"listlabelelement") return new CListLabelElementUI;
    if (n == L"listheader") return new CListHeaderUI;
    if (n == L"progress") return new CProgressUI;
    if (n == L"activex") return new CActiveXUI;
    if (n == L"scrollbar") return new CScrollBarUI;
    return nullptr;
}

CControlUI* CDialogBuilder::Create(UINT resourceId, const CDuiString& type, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent) {
    // The number becomes decimal text, which the other overload recognises by its digits: 101
    // turns into "101" and is read as a resource.
    return Create(std::to_wstring(resourceId), type, callback, manager, parent);
}

CControlUI* CDialogBuilder::Create(const CDuiString& xml, const CDuiString& type, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent) {
    // Text whose first character after blanks and a byte order mark is '<' is the layout itself.
    // Parsing starts at that character, so the mark does not reach the parser.
    size_t start = xml.find_first_not_of(L" \t\r\n\xFEFF");
    if (start != CDuiString::npos && xml[start] == L'<') {
        std::string utf8;
        if (!win::WideToMultiByte(win::CP_UTF8, xml.substr(start), utf8)) {
            error_ = L"layout text is not valid text";
            ToolkitLog(LogLevel::Error, error_);
            return nullptr;
        }
        return CreateFromText(utf8, callback, manager, parent);
    }
    std::string bytes;
    // Only a name made wholly of digits is a resource: "101" is looked up there, while "101.xml"
    // is opened as a file.
    if (AllDigits(xml)) {
        CDuiString restype = type.empty() ? CDuiString(L"xml") : type;
        // For the type "xml", in any case, a failed first lookup is followed by one with the type
        // in upper case.
        if (!ReadResourceBytes(CPaintManagerUI::GetResourceInstance(), xml, restype, &bytes) &&
            !ReadResourceBytes(CPaintManagerUI::GetResourceInstance(), xml, win::FoldCase(restype) == L"xml" ? L"XML" : restype,
                               &bytes)) {
            error_ = L"layout resource not found: " + xml;
            ToolkitLog(LogLevel::Error, error_);
            return nullptr;
        }
    } else {
        CDuiString path = xml;
        bool absolute = (path.size() > 1 && path[1] == L':') || (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
        // A path such as "C:\a.xml" or "/a.xml" is used as it is, and any other is put behind the
        // manager's resource path, or the shared one without a manager. No separator is inserted,
        // so the resource path has to end with one.
        if (!absolute) path = (manager ? manager->GetResourcePathOf() : CPaintManagerUI::GetResourcePath()) + path;
        FILE* f = win::_wfopen(path.c_str(), L"rb");
        if (!f) {
            error_ = L"layout file not found: " + path;
            ToolkitLog(LogLevel::Error, error_);
            return nullptr;
        }
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    return CreateFromText(bytes, callback, manager, parent);
}

// Clears the error of an earlier run, so a builder can be used again. The callback is kept in a
// member for BuildControl and must stay alive until the build ends.
CControlUI* CDialogBuilder::CreateFromText(const std::string& utf8, IDialogBuilderCallback* callback,
                                           CPaintManagerUI* manager, CControlUI* parent) {
    error_.clear();
    callback_ = callback;
    // The nodes belong to this local document and die with it, so controls must be given converted
    // copies of names and values and no pointers into it.
    pugi::xml_document doc;
    pugi::xml_parse_result ok = doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!ok) {
        error_ = L"layout is not well-formed XML: " + Wide(ok.description());
        ToolkitLog(LogLevel::Error, error_);
        return nullptr;
    }
    pugi::xml_node root = doc.document_element();
    if (!root) {
        error_ = L"layout is empty";
        ToolkitLog(LogLevel::Error, error_);
        return nullptr;
    }
    // The check runs before the first control is created, because BuildControl uses a stack frame
    // for every level and very deep markup could exhaust the stack. Exactly kMaxDepth levels are
    // still accepted.
    if (ElementDepth(doc, kMaxDepth) > kMaxDepth) {
        error_ = L"layout nests deeper than " + std::to_wstring(kMaxDepth) + L" levels; refused";
        ToolkitLog(LogLevel::Error, error_);
        return nullptr;
    }
    CControlUI* result = nullptr;
    if (win::FoldCase(Wide(root.name())) == L"window") {
        // Settings go first so that the defaults are known when Parse applies attributes. Without
        // a manager they are skipped and the controls are still built.
        if (manager) ParseWindow(root, manager);
        result = Parse(root, parent, manager);
    } else {
        // A bare control tree (a row template): the root itself is the control.
        pugi::xml_node holder = doc;
        // Parse looks at the children of the node it is given, so passing the document makes the
        // root element the one control to build.
        result = Parse(holder, parent, manager);
    }
    // Reached for a window that holds only settings, for instance, or whose elements are all
    // unknown.
    if (!result) {
        error_ = L"layout holds no control";
        ToolkitLog(LogLevel::Error, error_);
    }
    return result;
}

// Makes two passes: child elements register fonts and default attribute lists, then the attributes
// of the window element itself are passed to the manager. Names are folded, and unknown ones are
// skipped without a message.
void CDialogBuilder::ParseWindow(const pugi::xml_node& window, CPaintManagerUI* manager) {
    for (pugi::xml_node child = window.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        CDuiString name = win::FoldCase(Wide(child.name()));
        if (name == L"font") {
            CDuiString face = Wide(child.attribute("name").value());
            // A missing size reads as 12. Given sizes are held between 1 and kMaxFontSize, so
            // size="0" becomes 1.
            int size = std::clamp(child.attribute("size").as_int(12), 1, kMaxFontSize);
            bool bold = ParseBoolAttr(Wide(child.attribute("bold").value()));
            bool underline = ParseBoolAttr(Wide(child.attribute("underline").value()));
            bool italic = ParseBoolAttr(Wide(child.attribute("italic").value()));
            manager->AddFont(face, size, bold, underline, italic);
            if (ParseBoolAttr(Wide(child.attribute("default").value())))
                manager->SetDefaultFont(face, size, bold, underline, italic);
        } else if (name == L"default") {
            // The value is itself a list of name and value pairs in the form ApplyAttributeList
            // reads. As that accepts both kinds of quotes, the list can use the kind that does not
            // enclose the XML attribute.
            manager->AddDefaultAttributeList(Wide(child.attribute("name").value()), Wide(child.attribute("value").value()));
        }
    }
    for (pugi::xml_attribute a = window.first_attribute(); a; a = a.next_attribute()) {
        CDuiString name = win::FoldCase(Wide(a.name()));
        CDuiString value = Wide(a.value());
        if (name == L"size") {
            SIZE sz = ParseSizeAttr(value);
            manager->SetInitSize(sz.cx, sz.cy);
        } else if (name == L"sizebox") {
            manager->SetSizeBox(ParseRectAttr(value));
        } else if (name == L"caption") {
            manager->SetCaptionRect(ParseRectAttr(value));
        } else if (name == L"roundcorner") {
            SIZE sz = ParseSizeAttr(value);
            manager->SetRoundCorner(sz.cx, sz.cy);
        } else if (name == L"mininfo") {
            SIZE sz = ParseSizeAttr(value);
            manager->SetMinInfo(sz.cx, sz.cy);
        } else if (name == L"maxinfo") {
            SIZE sz = ParseSizeAttr(value);
            manager->SetMaxInfo(sz.cx, sz.cy);
        } else if (name == L"alpha") {
            manager->SetTransparent(ParseIntAttr(value));
        } else if (name == L"bktrans") {
            manager->SetBackgroundTransparent(ParseBoolAttr(value));
        } else if (name == L"disabledfontcolor") {
            manager->SetDefaultDisabledColor(ParseColourAttr(value));
        } else if (name == L"defaultfontcolor") {
            manager->SetDefaultFontColor(ParseColourAttr(value));
        } else if (name == L"linkfontcolor") {
            manager->SetDefaultLinkFontColor(ParseColourAttr(value));
        } else if (name == L"linkhoverfontcolor") {
            manager->SetDefaultLinkHoverFontColor(ParseColourAttr(value));
        } else if (name == L"selectedcolor") {
            manager->SetDefaultSelectedBkColor(ParseColourAttr(value));
        }
    }
}

// Builds each control element directly below node and returns the first one. With a parent, the
// later siblings are added as well; without one, nothing else holds the returned control, so the
// caller must take ownership.
CControlUI* CDialogBuilder::Parse(const pugi::xml_node& node, CControlUI* parent, CPaintManagerUI* manager) {
    // GetInterface returns a plain pointer that is cast unchecked, so a class that answers to
    // "IContainer" has to return a CContainerUI pointer.
    CContainerUI* container = parent ? static_cast<CContainerUI*>(parent->GetInterface(L"IContainer")) : nullptr;
    CControlUI* first = nullptr;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        CDuiString className = Wide(child.name());
        if (IsSettingElement(win::FoldCase(className))) continue;
        if (!parent && first) {
            // A window has one root control; another one would belong to nothing.
            ToolkitLog(LogLevel::Warn, L"layout has more than one root control: " + className);
            continue;
        }
        // The given parent cannot hold children, so every control element is logged and skipped,
        // and the result is null.
        if (parent && !container) {
            ToolkitLog(LogLevel::Warn, L"layout puts a control into a non-container: " + className);
            continue;
        }
        // A top-level control goes into the caller's parent only once it is whole:
        // that parent may belong to a window already, whose attach initialises it.
        CControlUI* control = BuildControl(child, className, nullptr, manager);
        if (!control) continue;
        if (container) container->Add(control);
        // Applied after Add, so setters that ask for a new layout already find the parent. The
        // children inside the control had theirs applied while BuildControl ran.
        ApplyAttributes(child, className, control, manager);
        if (!first) first = control;
    }
    return first;
}

// Defaults for the class come first and the element's own attributes second, so the element wins:
// a default width of 80 with width="120" on the element ends at 120. Names are folded because
// SetAttribute compares lower case, while values pass through as written.
void CDialogBuilder::ApplyAttributes(const pugi::xml_node& element, const CDuiString& className, CControlUI* control,
                                     CPaintManagerUI* manager) {
    if (manager) {
        CDuiString defaults = manager->GetDefaultAttributeList(className);
        if (!defaults.empty()) control->ApplyAttributeList(defaults);
    }
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
        control->SetAttribute(win::FoldCase(Wide(a.name())), Wide(a.value()));
}

// Creates one control with everything below it. attach is the container for a nested control and
// null for a top-level one, which Parse adds itself. A nested control is added before its children
// are built and gets its attributes after them. An unknown class returns null and its whole
// subtree is left out.
CControlUI* CDialogBuilder::BuildControl(const pugi::xml_node& element, const CDuiString& className,
                                         CContainerUI* attach, CPaintManagerUI* manager) {
    CControlUI* control = CreateBuiltin(className);
    if (!control && callback_) control = callback_->CreateControl(className.c_str());
    if (!control) {
        ToolkitLog(LogLevel::Warn, L"unknown control in layout: " + className);
        return nullptr;
    }
    if (attach) attach->Add(control);
    if (element.first_child()) {
        auto* container = static_cast<CContainerUI*>(control->GetInterface(L"IContainer"));
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            CDuiString childClass = Wide(child.name());
            if (IsSettingElement(win::FoldCase(childClass))) continue;
            // Only the misplaced child is dropped; the control around it is kept, and the loop
            // goes on to log the others.
            if (!container) {
                ToolkitLog(LogLevel::Warn, L"layout puts a control into a non-container: " + childClass);
                continue;
            }
            // The depth was checked before building, so this recursion is bounded.
            BuildControl(child, childClass, container, manager);
        }
    }
    // A top-level control gets its attributes from Parse, once it is in the
    // caller's parent.
    if (attach) ApplyAttributes(element, className, control, manager);
    return control;
}

}  // namespace dui
