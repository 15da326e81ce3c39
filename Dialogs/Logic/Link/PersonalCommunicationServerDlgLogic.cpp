/*
 * Reads the phone server's state for its dialog through the host, starts or stops the server, and
 * turns a text into QR modules. A missing host or server shows 0 connections and "<No data>",
 * leaves the button inert and never asks for a refresh.
 */
#include "Dialogs/Logic/Link/PersonalCommunicationServerDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "Network/Link/LinkClient.h"
#include "Network/Phones/PhoneServer.h"
#include "Network/Phones/PhoneServerHost.h"

#include <qrcodegen.hpp>

#include <algorithm>

namespace {

// nullptr when there is no host or the host has no server.
IPhoneServer* Front() { return PhoneServerHost() ? PhoneServerHost()->GetPhoneServer() : nullptr; }

}  // namespace

bool CPersonalCommunicationServerDlgLogic::IsListening()
{
    IPhoneServer* pFront = Front();
    return pFront && pFront->IsPhoneServerListening();
}

CPersonalCommunicationServerDlgLogic::structState CPersonalCommunicationServerDlgLogic::ReadState()
{
    structState state;
    state.bListening = IsListening();
    state.strButton = DictionaryText(state.bListening ? 817 : 813);
    state.crButton = state.bListening ? RGB(204, 255, 153) : RGB(200, 200, 200);
    // The address with its fixed port 8080 appears only while the server listens.
    if (state.bListening) state.strAddress = "http://" + CLinkClient::GetLocalAddress() + ":8080";
    IPhoneServer* pFront = Front();
    state.strCount = CUtil::FormatC("%s: %d", DictionaryText(818).c_str(), pFront ? pFront->GetPhoneConnectionCount() : 0);
    state.strLog = pFront ? pFront->GetPhoneServerLog() : std::string("<No data>");
    return state;
}

void CPersonalCommunicationServerDlgLogic::OnBnClickedButtonStartStopServer()
{
    TRACE_ENTER();
    // Asks for the opposite of the current listening state.
    if (IPhoneServerHost* pHost = PhoneServerHost()) pHost->StartStopCommunicationServer(!IsListening());
}

bool CPersonalCommunicationServerDlgLogic::NeedsRefresh(bool bShownListening)
{
    IPhoneServer* pFront = Front();
    if (!pFront) return false;
    // A refresh is due when the log has news or the listening state differs from the one the
    // dialog shows.
    return pFront->HasNewPhoneServerLog() || pFront->IsPhoneServerListening() != bShownListening;
}

std::string CPersonalCommunicationServerDlgLogic::HelpPath()
{
    return AppContext().GetProgramPath() + "BrexovantHelp/BrexovantHelp_PhoneServer.htm";
}

structQrModules CPersonalCommunicationServerDlgLogic::EncodeQr(const std::string& strText)
{
    const qrcodegen::QrCode code = qrcodegen::QrCode::encodeText(strText.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
    structQrModules modules;
    modules.n = code.getSize();
    // Row-major: module (x, y) sits at index y * n + x.
    modules.arrDark.resize(static_cast<size_t>(modules.n) * modules.n);
    for (int y = 0; y < modules.n; ++y)
        for (int x = 0; x < modules.n; ++x) modules.arrDark[static_cast<size_t>(y) * modules.n + x] = code.getModule(x, y);
    return modules;
}

// n + 8 leaves room for four modules on each side: a frame of 200 with n = 25 gives 200 / 33 = 6.
// A frame too small for that still gets 1.
int CPersonalCommunicationServerDlgLogic::ModuleSize(int nFrameSize, int n) { return std::max(1, nFrameSize / (n + 8)); }
