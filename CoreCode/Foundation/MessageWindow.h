// The handle of a message window the user prompt shows
// (IUserPrompt::ShowMessageWindow), shared by its caller and the form that
// shows the window.
#pragma once

#include <functional>
#include <mutex>

// The caller's handle on a message window. It stays valid after the window
// is gone: IsClosed reports true from the moment the window was dismissed
// (OK, Escape, its close box), could not be shown, or was closed by Close.
class CMessageWindow
{
public:
    bool IsClosed() const;
    // Closes the window when it is still open (its owner replaces it).
    void Close();

    // For the forms that show the window: marks it dismissed, and installs
    // what closes the window (run at most once, outside the handle's lock;
    // at once when the handle was closed before the window stood).
    void MarkClosed();
    void SetCloser(std::function<void()> fnClose);

private:
    mutable std::mutex m_lock;
    bool m_bClosed = false;
    std::function<void()> m_fnClose;
};
