// The clipboard is the CLIPBOARD selection: owned with UTF8_STRING, TEXT and
// STRING, large texts sent in INCR pieces, other targets refused. Reading another
// owner's text is bounded and decoded as UTF-8. At the end the text is handed to
// a clipboard manager (SAVE_TARGETS), so a copied answer outlives the program.
#include <X11/Xatom.h>

#include <chrono>
#include <cstdio>

#include "platform/win32/backend/x11/x11_display.h"

namespace win {
namespace x11 {

namespace {

constexpr size_t kMaxClipboardChars = 1 << 20;
// Bounds each wait on another client, so one that never answers holds the caller up for two
// seconds at most.
constexpr auto kAnswerWait = std::chrono::seconds(2);

// The extended limit is 0 on a server without big requests, hence the fallback. With a limit of
// 65535 units the piece is 65535 * 4 - 100 = 262040 bytes; larger limits are capped at 262144.
size_t PieceSize(::Display* dpy) {
    const long max = XExtendedMaxRequestSize(dpy) ? XExtendedMaxRequestSize(dpy) : XMaxRequestSize(dpy);
    // Requests are counted in 4-byte units; leave room for the request itself.
    return static_cast<size_t>(std::min<long>(max * 4 - 100, 256 * 1024));
}

// One byte for each character: U+00E9 stays 0xE9, while U+20AC has no place in Latin-1 and becomes
// '?'.
std::string Latin1(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out.push_back(c < 256 ? static_cast<char>(c) : '?');
    return out;
}

}  // namespace

// Reads the property and deletes it in one request. In an INCR transfer that deletion is what asks
// the sender for the next piece. The length is counted in 4-byte units, so up to 4 MiB comes at
// once. A property that does not exist still returns true, with type None and empty data.
bool Display::TakeSelectionProperty(std::string* data, Atom* type, int* format) {
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    if (XGetWindowProperty(dpy, helper, atoms.keloSelection, 0, static_cast<long>(kMaxClipboardChars), True,
                           AnyPropertyType, type, format, &count, &after, &bytes) != Success)
        return false;
    data->assign(bytes ? reinterpret_cast<char*>(bytes) : "", bytes ? count : 0);
    if (bytes) XFree(bytes);
    return true;
}

void Display::SetClipboardText(const std::wstring& text) {
    std::lock_guard<std::mutex> lock(mutex);
    clipText = text;
    if (lost) return;
    XSetSelectionOwner(dpy, atoms.clipboard, helper, lastTime);
    // The server ignores a claim whose time is older than the selection's last change, and reports
    // no error, so ownership is read back rather than assumed.
    ownClipboard = XGetSelectionOwner(dpy, atoms.clipboard) == helper;
    Wake();
}

// Starts a conversion and sleeps until the selection handlers set fetch.done. The wait gives up
// the mutex meanwhile. Two seconds cover the whole transfer, INCR pieces included; on a timeout
// nothing is returned, even if some pieces came. A null `text` just asks whether text can be had.
bool Display::GetClipboardText(std::wstring* text) {
    std::unique_lock<std::mutex> lock(mutex);
    if (lost) return false;
    // Our own text needs no trip through the server.
    if (ownClipboard) {
        if (text) *text = clipText;
        return true;
    }
    if (XGetSelectionOwner(dpy, atoms.clipboard) == None) return false;
    fetch = Fetch{};
    fetch.active = true;
    // A value left by an earlier transfer must not be taken for this answer.
    XDeleteProperty(dpy, helper, atoms.keloSelection);
    XConvertSelection(dpy, atoms.clipboard, atoms.utf8String, atoms.keloSelection, helper, lastTime);
    XFlush(dpy);
    Wake();
    const bool answered = selectionCv.wait_for(lock, kAnswerWait, [&] { return fetch.done; });
    // From here on the handlers ignore a late answer to this request.
    fetch.active = false;
    if (!answered || !fetch.ok) return false;
    if (text) *text = FromUtf8(fetch.data, kMaxClipboardChars);
    return true;
}

void Display::HandleSelectionNotify(XSelectionEvent& ev) {
    // The manager's answer ends the wait in HandSelectionToManager, whether it saved the text or
    // refused.
    if (ev.selection == atoms.clipboardManager) {
        savingToManager = false;
        return;
    }
    if (ev.selection != atoms.clipboard || !fetch.active || fetch.done) return;
    // The owner refused the conversion: done without ok, so the reader returns false at once
    // instead of waiting out the time.
    if (ev.property == None) {
        fetch.done = true;
        return;
    }
    Atom type = None;
    int format = 0;
    std::string data;
    if (!TakeSelectionProperty(&data, &type, &format)) {
        fetch.done = true;
        return;
    }
    if (type == atoms.incr) {
        // Pieces follow, each announced by a new value of the property.
        fetch.incr = true;
    } else if (type == atoms.utf8String && format == 8) {
        fetch.data = std::move(data);
        fetch.ok = true;
        fetch.done = true;
    } else {
        fetch.done = true;
    }
}

// Serves both directions of INCR: a new value on our helper window is a piece to read, a deletion
// on a requestor's window asks us for the next piece to send.
void Display::HandlePropertyNotify(XPropertyEvent& ev) {
    // The INCR announcement is itself a new value of this property; fetch.incr is still false
    // then, so it is left for HandleSelectionNotify to read.
    if (ev.window == helper && ev.atom == atoms.keloSelection && ev.state == PropertyNewValue && fetch.active &&
        fetch.incr && !fetch.done) {
        Atom type = None;
        int format = 0;
        std::string piece;
        if (!TakeSelectionProperty(&piece, &type, &format)) {
            fetch.done = true;
            return;
        }
        // A piece of zero length marks the end of the transfer.
        if (piece.empty()) {
            fetch.ok = true;
            fetch.done = true;
        } else if (fetch.data.size() + piece.size() > kMaxClipboardChars * 4) {
            // Beyond what a text box takes: what came is kept, the rest refused.
            std::fprintf(stderr, "kelo: clipboard text cut at %zu bytes\n", fetch.data.size());
            fetch.ok = true;
            fetch.done = true;
        } else {
            fetch.data += piece;
        }
        return;
    }
    if (ev.state != PropertyDelete) return;
    for (auto it = incrSends.begin(); it != incrSends.end(); ++it) {
        if (it->requestor != ev.window || it->property != ev.atom) continue;
        // With pieces of 262040 bytes, a text of 600000 goes as 262040, 262040, 75920 and then 0.
        // The empty one must be written too, as it tells the requestor that the text is complete;
        // the entry is dropped only after it.
        const size_t piece = std::min(PieceSize(dpy), it->data.size() - it->offset);
        XChangeProperty(dpy, it->requestor, it->property, it->type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(it->data.data() + it->offset), static_cast<int>(piece));
        it->offset += piece;
        if (piece == 0) {
            XSelectInput(dpy, it->requestor, NoEventMask);
            incrSends.erase(it);
        }
        return;
    }
}

// Each request gets a SelectionNotify, refusals included, so that the requestor is not left
// waiting. The answer's property stays None until data has been stored.
void Display::HandleSelectionRequest(XSelectionRequestEvent& req) {
    XSelectionEvent answer{};
    answer.type = SelectionNotify;
    answer.display = dpy;
    answer.requestor = req.requestor;
    answer.selection = req.selection;
    answer.target = req.target;
    answer.time = req.time;
    answer.property = None;
    // Older clients may send no property; by convention the target's name then serves as one.
    const Atom property = req.property != None ? req.property : req.target;
    if (req.selection == atoms.clipboard && ownClipboard) {
        if (req.target == atoms.targets) {
            Atom list[] = {atoms.targets, atoms.timestamp, atoms.utf8String, atoms.text, atoms.string};
            XChangeProperty(dpy, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list), 5);
            answer.property = property;
        } else if (req.target == atoms.timestamp) {
            // Xlib takes format 32 data as an array of long, even where long has 64 bits.
            long t = static_cast<long>(lastTime);
            XChangeProperty(dpy, req.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&t), 1);
            answer.property = property;
        } else if (req.target == atoms.utf8String || req.target == atoms.text || req.target == atoms.string) {
            const bool latin = req.target == atoms.string;
            std::string data = latin ? Latin1(clipText) : ToUtf8(clipText);
            // TEXT lets the owner choose the encoding, so it is answered as UTF8_STRING; only
            // STRING goes out as Latin-1.
            const Atom type = latin ? XA_STRING : atoms.utf8String;
            if (data.size() > PieceSize(dpy)) {
                long size = static_cast<long>(data.size());
                // Selected before the property is written: the requestor's deletion of it starts
                // the pieces, and would go unseen otherwise.
                XSelectInput(dpy, req.requestor, PropertyChangeMask);
                XChangeProperty(dpy, req.requestor, property, atoms.incr, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&size), 1);
                incrSends.push_back(Incr{req.requestor, property, type, std::move(data), 0});
            } else {
                XChangeProperty(dpy, req.requestor, property, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
            }
            answer.property = property;
        }
        // Anything else (MULTIPLE, images, unknown names) is refused: property None.
    }
    XSendEvent(dpy, req.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
}

// The caller passes its held lock, which the wait releases and takes again. Does nothing when
// there is no text of ours or no manager to take it.
void Display::HandSelectionToManager(std::unique_lock<std::mutex>& lock) {
    if (!ownClipboard || clipText.empty()) return;
    if (XGetSelectionOwner(dpy, atoms.clipboardManager) == None) return;
    // Set before the request goes out, so that the answer finds it set and clears it.
    savingToManager = true;
    XConvertSelection(dpy, atoms.clipboardManager, atoms.saveTargets, atoms.keloSelection, helper, lastTime);
    XFlush(dpy);
    Wake();
    // Meanwhile the event thread answers the manager's requests for the text.
    selectionCv.wait_for(lock, kAnswerWait, [&] { return !savingToManager; });
}

}  // namespace x11
}  // namespace win
