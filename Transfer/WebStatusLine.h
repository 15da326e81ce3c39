// The status line of the publishing window, as the network work it runs off
// the GUI thread writes to it (the synchronisation, the publishing jobs):
// shows the text, hides the line for the empty text. The do-nothing form
// shows nothing.
#pragma once

#include <string>

class IWebStatusLine
{
public:
    virtual ~IWebStatusLine() = default;
    virtual void SetStatusLine(const std::string& /*strText*/) {}
};
