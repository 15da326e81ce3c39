// A window of another program, as an editor the race director types in
// beside Brexovant: a plain X client (no toolkit) that takes the keys when
// the window manager gives them. It writes to standard output, one line each:
//   window <id>         once its window is mapped
//   focus-in, focus-out when the keys come and go (not the pointer's passing)
//   key <keycode>       each key pressed in it
// Arguments: the window's title, then optionally x y width height.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
xcb_atom_t Atom(xcb_connection_t* c, const char* pszName)
{
    xcb_intern_atom_reply_t* pReply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(pszName)), pszName), nullptr);
    const xcb_atom_t atom = pReply ? pReply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(pReply);
    return atom;
}

void Say(const std::string& strLine)
{
    std::printf("%s\n", strLine.c_str());
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char* argv[])
{
    const std::string strTitle = argc > 1 ? argv[1] : "Editor";
    const int x = argc > 2 ? std::atoi(argv[2]) : 0, y = argc > 3 ? std::atoi(argv[3]) : 0;
    const int nWidth = argc > 4 ? std::atoi(argv[4]) : 400, nHeight = argc > 5 ? std::atoi(argv[5]) : 60;
    int nScreen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &nScreen);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < nScreen && it.rem; ++i) xcb_screen_next(&it);
    const xcb_screen_t* pScreen = it.data;

    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {pScreen->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE |
                                                         XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, pScreen->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(nWidth), static_cast<uint16_t>(nHeight), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      pScreen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(strTitle.size()), strTitle.c_str());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"), 8,
                        static_cast<uint32_t>(strTitle.size()), strTitle.c_str());
    const char szClass[] = "editor\0Editor";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof szClass,
                        szClass);
    // It takes the keys itself (ICCCM input hint), as an editor does.
    const uint32_t hints[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    // Placed where it was asked to stand (the window manager would choose).
    uint32_t sizeHints[18] = {};
    sizeHints[0] = 1 | 2;  // USPosition | USSize
    sizeHints[1] = static_cast<uint32_t>(x);
    sizeHints[2] = static_cast<uint32_t>(y);
    sizeHints[3] = static_cast<uint32_t>(nWidth);
    sizeHints[4] = static_cast<uint32_t>(nHeight);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        sizeHints);
    xcb_map_window(c, window);
    xcb_flush(c);

    bool bTold = false;
    while (xcb_generic_event_t* pEvent = xcb_wait_for_event(c)) {
        switch (pEvent->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            if (!bTold) Say("window " + std::to_string(window));
            bTold = true;
            break;
        case XCB_FOCUS_IN: {
            const auto* p = reinterpret_cast<xcb_focus_in_event_t*>(pEvent);
            if (p->detail != XCB_NOTIFY_DETAIL_POINTER && p->mode == XCB_NOTIFY_MODE_NORMAL) Say("focus-in");
            break;
        }
        case XCB_FOCUS_OUT: {
            const auto* p = reinterpret_cast<xcb_focus_out_event_t*>(pEvent);
            if (p->detail != XCB_NOTIFY_DETAIL_POINTER && p->mode == XCB_NOTIFY_MODE_NORMAL) Say("focus-out");
            break;
        }
        case XCB_KEY_PRESS:
            Say("key " + std::to_string(reinterpret_cast<xcb_key_press_event_t*>(pEvent)->detail));
            break;
        default: break;
        }
        std::free(pEvent);
    }
    return 0;
}
