/*
 * Asks the X server directly for what Qt does not expose: which window has the keys and whether it
 * is one of the program's own, and sends the window manager activation requests and owner hints.
 * Each public function first fetches the program's xcb connection from Qt and does nothing,
 * answering 0 or false, when the platform is not xcb. Requests go out on that connection and are
 * flushed at once, so the window manager sees them without waiting for Qt's next flush. Replies
 * are allocated by xcb and freed with std::free through unique_ptr.
 */
#include "Dialogs/Prompts/WindowManagerHints.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// The program's own connection to the X server; null on another platform.
xcb_connection_t* XConnection()
{
    // Only the xcb platform has an X connection; offscreen runs and other platforms stop here.
    if (!qApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* pX11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return pX11 ? pX11->connection() : nullptr;
}

xcb_window_t XRoot(xcb_connection_t* c)
{
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The first screen's root, where the window manager keeps its properties and takes client
    // messages; none when the setup lists no screen.
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t XAtom(xcb_connection_t* c, const char* pszName)
{
    // only_if_exists is 0, so the server creates the atom if it does not know the name yet; a
    // failed request gives a null reply and XCB_ATOM_NONE.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(pszName)), pszName), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window manager's active window (0 when none, or no window manager).
xcb_window_t XActiveWindow(xcb_connection_t* c)
{
    const xcb_atom_t active = XAtom(c, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
    // Reads one 32-bit unit of _NET_ACTIVE_WINDOW from the root, which is a single window id.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, XRoot(c), active, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    // A missing property, a wrong type or format, or a value shorter than one id all count as no
    // active window.
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    xcb_window_t window = XCB_WINDOW_NONE;
    std::memcpy(&window, xcb_get_property_value(reply.get()), sizeof window);
    return window;
}

bool IsOwnXWindow(xcb_window_t window)
{
    // Windows without a native handle are skipped so that winId() does not create one for them;
    // such a window cannot be the X window anyway.
    for (QWindow* p : QGuiApplication::allWindows())
        if (p->handle() && p->winId() == window) return true;
    return false;
}
}  // namespace

unsigned long ActiveWindowOfAnotherProgram()
{
    xcb_connection_t* c = XConnection();
    if (!c) return 0;
    const xcb_window_t window = XActiveWindow(c);
    // One of the program's own windows having the keys counts as nobody else having them.
    return window == XCB_WINDOW_NONE || IsOwnXWindow(window) ? 0 : window;
}

bool GiveKeysToAnotherProgram(unsigned long nWindow)
{
    xcb_connection_t* c = XConnection();
    if (!c || nWindow == 0) return false;
    const auto window = static_cast<xcb_window_t>(nWindow);
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
    // A window that is unmapped or not viewable is refused before any request is sent.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return false;
    // As the director's own choice (source 2): the window manager gives the
    // keys back whatever it thinks of programs taking them.
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    // Sent to the root with the redirect and notify masks, as EWMH window managers expect, with
    // the target named in event.window and data32[1] as the time.
    event.type = XAtom(c, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, XRoot(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}

bool IsOwnActivationRequest(const void* pXcbEvent, const QWidget* pWindow)
{
    const auto* pEvent = static_cast<const xcb_generic_event_t*>(pXcbEvent);
    // The top bit of response_type marks an event sent by a client; masking it lets a
    // ClientMessage match whether the server made it or another client sent it.
    if (!pEvent || !pWindow || (pEvent->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    xcb_connection_t* c = XConnection();
    QWindow* pHandle = pWindow->windowHandle();
    if (!c || !pHandle || !pHandle->handle()) return false;
    const auto* pMessage = reinterpret_cast<const xcb_client_message_event_t*>(pEvent);
    // Looked up on the first call that has a connection, then kept for every later call.
    static const xcb_atom_t active = XAtom(c, "_NET_ACTIVE_WINDOW");
    return pMessage->window == static_cast<xcb_window_t>(pHandle->winId()) && pMessage->type == active;
}

void TellWindowManagerOwner(QWidget* pWindow, QWindow* pOwner)
{
    xcb_connection_t* c = XConnection();
    if (!c || !pWindow || !pWindow->windowHandle()) return;
    const auto window = static_cast<xcb_window_t>(pWindow->winId());
    // An owner without a native window cannot be named, so the hint is removed, just as with a
    // null owner.
    if (pOwner && pOwner->handle()) {
        const auto owner = static_cast<xcb_window_t>(pOwner->winId());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &owner);
    } else {
        xcb_delete_property(c, window, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(c);
}
