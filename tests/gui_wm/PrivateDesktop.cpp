#include "PrivateDesktop.h"

#include "TestSupport.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

namespace {
// The program's absolute path from PATH; empty when it is not installed.
std::string FindProgram(const std::string& strName)
{
    const char* pszPath = std::getenv("PATH");
    std::istringstream dirs(pszPath ? pszPath : "/usr/bin:/bin");
    std::string strDir;
    while (std::getline(dirs, strDir, ':')) {
        const std::string strFile = (strDir.empty() ? std::string(".") : strDir) + "/" + strName;
        if (strFile[0] == '/' && ::access(strFile.c_str(), X_OK) == 0) return strFile;
    }
    return std::string();
}

// The display number Xvfb wrote (a line of digits) into its output.
std::string DisplayNumber(const std::string& strOutput)
{
    std::istringstream lines(strOutput);
    std::string strLine;
    while (std::getline(lines, strLine))
        if (!strLine.empty() && strLine.find_first_not_of("0123456789") == std::string::npos) return strLine;
    return std::string();
}
}  // namespace

bool CPrivateDesktop::Start(int nWidth, int nHeight)
{
    const std::string strXvfb = FindProgram("Xvfb");
    if (strXvfb.empty()) {
        m_strProblem = "no X server can be started here: Xvfb is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    // Xvfb chooses a free display itself and writes its number to standard
    // output once clients may connect.
    const std::string strScreen = std::to_string(nWidth) + "x" + std::to_string(nHeight) + "x24";
    if (!m_server.StartUntilOutput({strXvfb, "-displayfd", "1", "-screen", "0", strScreen, "-nolisten", "tcp"}, "")) {
        m_strProblem = "no X server can be started here: Xvfb did not run";
        return false;
    }
    std::string strDisplay;
    // Bounds for a loaded machine: the wait ends as soon as each is ready.
    WaitUntil([&] { return !(strDisplay = DisplayNumber(m_server.Output())).empty() || !m_server.IsRunning(); }, 60000);
    if (strDisplay.empty()) {
        m_strProblem = "no X server could be started here: Xvfb gave no display\n" + m_server.Output();
        return false;
    }
    ::setenv("DISPLAY", (":" + strDisplay).c_str(), 1);
    m_bNoXServer = false;

    const std::string strOpenbox = FindProgram("openbox");
    if (strOpenbox.empty()) {
        m_strProblem = "openbox is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    // The start-up command runs once openbox manages the screen.
    if (!m_windowManager.StartUntilOutput({strOpenbox, "--sm-disable", "--startup", "echo window-manager-ready"},
                                          "window-manager-ready", 0, 60000)) {
        m_strProblem = "openbox did not start on display :" + strDisplay + "\n" + m_windowManager.Output();
        return false;
    }
    m_bRunning = true;
    return true;
}

void CPrivateDesktop::ResumeWindowManager()
{
    if (m_windowManager.Pid() > 0) ::kill(m_windowManager.Pid(), SIGCONT);
}

void CPrivateDesktop::Stop()
{
    m_windowManager.Stop();
    m_server.Stop();
    m_bRunning = false;
}

namespace {
// One reply of the X server, freed with the reply.
template <typename T>
using ReplyPtr = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
ReplyPtr<T> Reply(T* p)
{
    return ReplyPtr<T>(p, &std::free);
}

// A connection to the X server of its own, so that nothing of the program's
// stands between; nScreen is the display's screen.
using ConnectionPtr = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

ConnectionPtr Connect(int& nScreen)
{
    return ConnectionPtr(xcb_connect(nullptr, &nScreen), &xcb_disconnect);
}

// A process's state letter from /proc ('T' when stopped), 0 when unknown.
char ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string strStat((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t nEnd = strStat.rfind(')');  // the name may hold spaces and parentheses
    return nEnd != std::string::npos && nEnd + 2 < strStat.size() ? strStat[nEnd + 2] : 0;
}

// The pause between two looks at a connection: until the server has sent
// something on it, or 10 ms.
std::function<void()> WaitForTheServer(xcb_connection_t* c)
{
    return [c] {
        pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, 10);
    };
}

// Whether the server answers a request on the connection within nTimeoutMs.
bool ServerAnswers(xcb_connection_t* c, int nTimeoutMs)
{
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c);
    xcb_flush(c);
    bool bAnswered = false;
    WaitUntil(
        [&] {
            void* pReply = nullptr;
            xcb_generic_error_t* pError = nullptr;
            if (xcb_poll_for_reply(c, cookie.sequence, &pReply, &pError)) {
                bAnswered = pReply || pError;
                std::free(pReply);
                std::free(pError);
            }
            return bAnswered || xcb_connection_has_error(c);
        },
        nTimeoutMs, WaitForTheServer(c));
    return bAnswered;
}

// The colour value of a channel under its mask, scaled to 0..255.
int Channel(uint32_t nPixel, uint32_t nMask)
{
    if (nMask == 0) return 0;
    int nShift = 0;
    while (!((nMask >> nShift) & 1)) ++nShift;
    const uint32_t nMax = nMask >> nShift;
    return static_cast<int>(((nPixel & nMask) >> nShift) * 255 / nMax);
}
}  // namespace

QImage ServerPixelsOfWindow(unsigned long nWindowId, std::string& strProblem)
{
    int nScreen = 0;
    const ConnectionPtr connection = Connect(nScreen);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) {
        strProblem = "no connection to the X server";
        return {};
    }
    const xcb_setup_t* pSetup = xcb_get_setup(c);
    xcb_screen_iterator_t itScreen = xcb_setup_roots_iterator(pSetup);
    for (int i = 0; i < nScreen && itScreen.rem; ++i) xcb_screen_next(&itScreen);
    if (!itScreen.rem) {
        strProblem = "the X server has no screen " + std::to_string(nScreen);
        return {};
    }
    const xcb_screen_t* pScreen = itScreen.data;
    const auto window = static_cast<xcb_window_t>(nWindowId);

    // Where the window's client area stands on the screen.
    auto geometry = Reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    auto place = Reply(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, pScreen->root, 0, 0), nullptr));
    if (!geometry || !place) {
        strProblem = "the X server does not know window " + std::to_string(nWindowId);
        return {};
    }
    const QRect rcOnScreen =
        QRect(place->dst_x, place->dst_y, geometry->width, geometry->height)
            .intersected(QRect(0, 0, pScreen->width_in_pixels, pScreen->height_in_pixels));
    if (rcOnScreen.isEmpty()) {
        strProblem = "window " + std::to_string(nWindowId) + " stands off the screen";
        return {};
    }

    // The screen's pixels there: what the root window shows, as a director
    // would see it, whatever window stands on top.
    auto image = Reply(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pScreen->root, static_cast<int16_t>(rcOnScreen.x()),
                      static_cast<int16_t>(rcOnScreen.y()), static_cast<uint16_t>(rcOnScreen.width()),
                      static_cast<uint16_t>(rcOnScreen.height()), ~0u),
        nullptr));
    if (!image) {
        strProblem = "the X server gave no image of the screen";
        return {};
    }
    int nBitsPerPixel = 0, nPad = 0;
    for (xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(pSetup); it.rem; xcb_format_next(&it))
        if (it.data->depth == image->depth) {
            nBitsPerPixel = it.data->bits_per_pixel;
            nPad = it.data->scanline_pad;
        }
    const xcb_visualtype_t* pVisual = nullptr;
    for (xcb_depth_iterator_t itDepth = xcb_screen_allowed_depths_iterator(pScreen); itDepth.rem && !pVisual;
         xcb_depth_next(&itDepth))
        for (xcb_visualtype_iterator_t itVisual = xcb_depth_visuals_iterator(itDepth.data); itVisual.rem;
             xcb_visualtype_next(&itVisual))
            if (itVisual.data->visual_id == image->visual) {
                pVisual = itVisual.data;
                break;
            }
    // Only what Xvfb's 24-bit screens give: 24- or 32-bit true-colour pixels.
    const int nBytes = nBitsPerPixel / 8;
    if ((nBytes != 3 && nBytes != 4) || nPad == 0 || !pVisual || pVisual->_class != XCB_VISUAL_CLASS_TRUE_COLOR) {
        strProblem = "the screen's pixels are of another kind (" + std::to_string(nBitsPerPixel) + " bits a pixel)";
        return {};
    }
    const int nWidth = rcOnScreen.width(), nHeight = rcOnScreen.height();
    const qsizetype nLine = (qsizetype(nWidth) * nBitsPerPixel + nPad - 1) / nPad * nPad / 8;
    const uint8_t* p = xcb_get_image_data(image.get());
    if (xcb_get_image_data_length(image.get()) < nLine * nHeight) {
        strProblem = "the screen's image is cut short";
        return {};
    }
    QImage picture(nWidth, nHeight, QImage::Format_RGB32);
    const bool bMsbFirst = pSetup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            const uint8_t* q = p + y * nLine + x * nBytes;
            uint32_t nPixel = 0;
            for (int b = 0; b < nBytes; ++b) nPixel |= uint32_t(q[bMsbFirst ? b : nBytes - 1 - b]) << (8 * (nBytes - 1 - b));
            picture.setPixel(x, y, qRgb(Channel(nPixel, pVisual->red_mask), Channel(nPixel, pVisual->green_mask),
                                        Channel(nPixel, pVisual->blue_mask)));
        }
    return picture;
}

bool PaintWindowBlackOnTheServer(unsigned long nWindowId)
{
    int nScreen = 0;
    const ConnectionPtr connection = Connect(nScreen);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) return false;
    const auto window = static_cast<xcb_window_t>(nWindowId);
    auto geometry = Reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry) return false;
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t nBlack = 0;
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND, &nBlack);
    const xcb_rectangle_t rc = {0, 0, geometry->width, geometry->height};
    xcb_poly_fill_rectangle(c, window, gc, 1, &rc);
    xcb_free_gc(c, gc);
    // Done once the server has answered a request sent after the fill.
    return static_cast<bool>(Reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)));
}

namespace {
xcb_atom_t AtomOf(xcb_connection_t* c, const char* pszName)
{
    auto reply = Reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(pszName)), pszName), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t RootOf(xcb_connection_t* c, int nScreen)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < nScreen && it.rem; ++i) xcb_screen_next(&it);
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The property's value (32-bit items, or the bytes of a text).
ReplyPtr<xcb_get_property_reply_t> PropertyOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    return Reply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                                        nullptr));
}

std::vector<uint32_t> ItemsOf(const ReplyPtr<xcb_get_property_reply_t>& reply)
{
    if (!reply || reply->format != 32) return {};
    const auto* p = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(p, p + xcb_get_property_value_length(reply.get()) / 4);
}
}  // namespace

unsigned long InputFocusOnTheServer()
{
    int nScreen = 0;
    const ConnectionPtr connection = Connect(nScreen);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) return 0;
    auto focus = Reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus || focus->focus == RootOf(c, nScreen) || focus->focus <= 1) return 0;  // none, the pointer's root
    return focus->focus;
}

unsigned long ActiveWindowOfTheWindowManager()
{
    int nScreen = 0;
    const ConnectionPtr connection = Connect(nScreen);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) return 0;
    const std::vector<uint32_t> items = ItemsOf(PropertyOf(c, RootOf(c, nScreen), AtomOf(c, "_NET_ACTIVE_WINDOW")));
    return items.empty() ? 0 : items.front();
}

void ActivateAsTheDirector(unsigned long nWindowId)
{
    int nScreen = 0;
    const ConnectionPtr connection = Connect(nScreen);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) return;
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(nWindowId);
    event.type = AtomOf(c, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2;  // a pager's request: the user's
    xcb_send_event(c, 0, RootOf(c, nScreen), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    Reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

std::string WindowTitleOnTheServer(unsigned long nWindowId)
{
    int nScreen = 0;
    const ConnectionPtr connection = Connect(nScreen);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) return std::string();
    const auto window = static_cast<xcb_window_t>(nWindowId);
    for (const xcb_atom_t name : {AtomOf(c, "_NET_WM_NAME"), xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        auto reply = PropertyOf(c, window, name);
        if (reply && reply->format == 8 && xcb_get_property_value_length(reply.get()) > 0)
            return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               static_cast<size_t>(xcb_get_property_value_length(reply.get())));
    }
    return std::string();
}

bool IsMappedOnTheServer(unsigned long nWindowId)
{
    int nScreen = 0;
    const ConnectionPtr connection = Connect(nScreen);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) return false;
    auto attributes = Reply(xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(nWindowId)), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool IsHiddenByTheWindowManager(unsigned long nWindowId)
{
    int nScreen = 0;
    const ConnectionPtr connection = Connect(nScreen);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) return false;
    const xcb_atom_t hidden = AtomOf(c, "_NET_WM_STATE_HIDDEN");
    for (const uint32_t state :
         ItemsOf(PropertyOf(c, static_cast<xcb_window_t>(nWindowId), AtomOf(c, "_NET_WM_STATE"))))
        if (state == hidden) return true;
    return false;
}

unsigned long TransientForOnTheServer(unsigned long nWindowId)
{
    int nScreen = 0;
    const ConnectionPtr connection = Connect(nScreen);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) return 0;
    const std::vector<uint32_t> items =
        ItemsOf(PropertyOf(c, static_cast<xcb_window_t>(nWindowId), XCB_ATOM_WM_TRANSIENT_FOR));
    return items.empty() ? 0 : items.front();
}

bool SyncWithTheWindowManager(int nTimeoutMs)
{
    int nScreen = 0;
    const ConnectionPtr connection = Connect(nScreen);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) return false;
    const xcb_window_t root = RootOf(c, nScreen);
    const xcb_atom_t extents = AtomOf(c, "_NET_FRAME_EXTENTS");
    // A window of the test's own, never mapped: the window manager answers
    // the question by a property on it.
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t nMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &nMask);
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = AtomOf(c, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    bool bAnswered = false;
    const bool bInTime = WaitUntil(
        [&] {
            while (auto pEvent = Reply(xcb_poll_for_event(c))) {
                if ((pEvent->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
                const auto* pProperty = reinterpret_cast<const xcb_property_notify_event_t*>(pEvent.get());
                bAnswered = bAnswered || (pProperty->window == window && pProperty->atom == extents);
            }
            return bAnswered || xcb_connection_has_error(c);
        },
        nTimeoutMs, WaitForTheServer(c));
    xcb_destroy_window(c, window);
    xcb_flush(c);
    return bInTime && bAnswered;
}

QRect ClientRectOnTheServer(unsigned long nWindowId)
{
    int nScreen = 0;
    const ConnectionPtr connection = Connect(nScreen);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) return QRect();
    const auto window = static_cast<xcb_window_t>(nWindowId);
    auto geometry = Reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    auto origin = Reply(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, RootOf(c, nScreen), 0, 0), nullptr));
    if (!geometry || !origin) return QRect();
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

QMargins FrameExtentsOnTheServer(unsigned long nWindowId)
{
    int nScreen = 0;
    const ConnectionPtr connection = Connect(nScreen);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) return QMargins();
    const std::vector<uint32_t> items =
        ItemsOf(PropertyOf(c, static_cast<xcb_window_t>(nWindowId), AtomOf(c, "_NET_FRAME_EXTENTS")));
    if (items.size() < 4) return QMargins();
    // left, right, top, bottom
    return QMargins(static_cast<int>(items[0]), static_cast<int>(items[2]), static_cast<int>(items[1]),
                    static_cast<int>(items[3]));
}

bool WaitPlacedByTheWindowManager(QWidget& w, int nTimeoutMs)
{
    // Mapped by the window manager: it has taken the window up and placed it
    // (Qt may know the frame before, from the window manager's answer to its
    // own question). Then what Qt asked of it since is sent, and the window
    // manager's answer to a question of the test's own comes after it has
    // done all that.
    if (!WaitUntil([&] { return w.windowHandle() && IsMappedOnTheServer(w.winId()); }, nTimeoutMs, PumpEvents))
        return false;
    PumpEvents();
    if (!SyncWithTheWindowManager(nTimeoutMs)) return false;
    return WaitUntil(
        [&] {
            return w.windowHandle() && w.geometry() == ClientRectOnTheServer(w.winId()) &&
                   w.windowHandle()->frameMargins() == FrameExtentsOnTheServer(w.winId());
        },
        nTimeoutMs, PumpEvents);
}

bool CPrivateDesktop::HoldWindowManager()
{
    const pid_t pid = m_windowManager.Pid();
    if (!m_bRunning || pid <= 0) return false;
    // A window manager holds the X server to itself (a grab) while it takes
    // a window up: stopped then, it would leave every other client waiting
    // for the server for ever. It is stopped once it has done what it was
    // told, and only kept stopped when the server still answers another
    // client; else it goes on and is stopped again a moment later.
    for (int nTry = 0; nTry < 100; ++nTry) {
        SyncWithTheWindowManager();
        int nScreen = 0;
        const ConnectionPtr connection = Connect(nScreen);
        xcb_connection_t* c = connection.get();
        if (xcb_connection_has_error(c)) return false;
        if (::kill(pid, SIGSTOP) != 0) return false;
        if (!WaitUntil([&] { return ProcessState(pid) == 'T'; }, 10000, [] { ::usleep(1000); })) {
            ::kill(pid, SIGCONT);
            return false;
        }
        if (ServerAnswers(c, 500)) return true;
        ::kill(pid, SIGCONT);
        ::usleep(20 * 1000);
    }
    return false;
}

CPrivateDesktop& Desktop()
{
    static CPrivateDesktop s_desktop;
    return s_desktop;
}
