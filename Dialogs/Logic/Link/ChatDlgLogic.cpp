/*
 * Keeps the chat text to the newest lines that fit the view and sends the typed line over the
 * link. RefreshChatText and CalculateNumberOfChatLines both read nChatLines, so refreshes follow
 * the last computed height.
 */
#include "Dialogs/Logic/Link/ChatDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/LinkMessages/LinkHandOver.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkRuntime.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Link/WEBConnectDlgLogic.h"
#include "Network/Link/ChatLog.h"

#include <vector>

void CChatDlgLogic::CalculateNumberOfChatLines(int nFontHeight, int nViewHeight)
{
    nChatLines = CWEBConnectDlgLogic::NumberOfLines(nFontHeight, nViewHeight);
    strChatText = CChatLog::GetInstance()->GetLastLines(nChatLines);
}

bool CChatDlgLogic::SendInput()
{
    TRACE_ENTER();
    if (strInput.empty()) return false;
    // Without settings the name is empty and the line starts with ": ".
    const std::string strName = g_pSettings ? g_pSettings->RacewayName.Get() : std::string();
    // The line goes to the link directly: the queue's dispatch never sees this copy's own chat.
    if (LinkRuntime().IsClientRunning() || LinkRuntime().IsServerRunning()) {
        const std::vector<std::uint8_t> message = EncodeChatMessage(strName + ": " + strInput);
        const auto nLength = static_cast<std::uint32_t>(message.size());
        // The client is preferred when both client and server run.
        if (LinkRuntime().IsClientRunning())
            LinkHandOver().ClientOnMessage(message.data(), nLength);
        else
            LinkHandOver().ServerHandleMessage(message.data(), nLength);
    } else {
        // Not linked: a dictionary text goes into the local log only. The input is still cleared
        // and true returned.
        CChatLog::GetInstance()->Add(CDictionary::GetInstance()->Get(739));
    }
    strInput.clear();
    return true;
}

bool CChatDlgLogic::RefreshChatText()
{
    if (!CChatLog::GetInstance()->HasNewLines()) return false;
    strChatText = CChatLog::GetInstance()->GetLastLines(nChatLines);
    return true;
}
