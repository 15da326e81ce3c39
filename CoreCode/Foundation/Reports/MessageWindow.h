// The handle of a message window the user prompt shows
// (IUserPrompt::ShowMessageWindow), shared by its caller and the form that
// shows the window.
#pragma once

#include <functional>
#include <mutex>
#include <string>

// The caller's handle on a message window. It stays valid after the window
// is gone: IsClosed reports true from the moment the window was dismissed
// (OK, Escape, its close box), could not be shown, or was closed by Close.
// While it stands its owner may put a new text in it (one window that follows
// what it tells, in place of a new window each time).
class CMessageWindow
{
public:
    explicit CMessageWindow(std::string strText = std::string());
    bool IsClosed() const;
    // Closes the window when it is still open (its owner replaces it).
    void Close();
    // The window's text; a new one is shown in the open window.
    std::string Text() const;
    void SetText(const std::string& strText);

    // For the forms that show the window: marks it dismissed, and installs
    // what closes the window (run at most once, outside the handle's lock;
    // at once when the handle was closed before the window stood).
    void MarkClosed();
    void SetCloser(std::function<void()> fnClose);
    // Installs what shows a new text in the window (run outside the handle's
    // lock; at once with the text as it is now, which may have changed
    // before the window stood).
    void SetTextShower(std::function<void(const std::string&)> fnShow);

private:
    mutable std::mutex m_lock;
    bool m_bClosed = false;
    std::string m_strText;
    std::function<void()> m_fnClose;
    std::function<void(const std::string&)> m_fnShowText;
};
