// The chat window without its window: the newest chat lines that fit the
// view, and the typed line sent to every linked copy.
#pragma once

#include <string>

class CChatDlgLogic
{
public:
    std::string strChatText;
    std::string strInput;
    int nChatLines = 15;

    // The view's font and height changed: nChatLines and the chat text.
    void CalculateNumberOfChatLines(int nFontHeight, int nViewHeight);
    // Enter: "<raceway name>: <input>" straight to the running client, else
    // the running server (each adds it to the chat log and sends it on),
    // else "(Not connected)" into the chat log. An empty input sends nothing.
    // True when the input was taken (and cleared).
    bool SendInput();
    // Once per tick: true when the chat log had new lines (strChatText changed).
    bool RefreshChatText();
};
