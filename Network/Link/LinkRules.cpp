/*
 * Holds the rules that decide what crosses the link: which commands a client forwards, which a
 * server relays, and whether a text command from a linked copy is obeyed under the current
 * coordination mode. The predicates depend only on their arguments. AcceptRemoteCommand reads the
 * running sides and the mode itself, and when it refuses a command it writes why to the link log
 * and the chat window.
 */
#include "Network/Link/LinkRules.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/LinkRuntime.h"
#include "CoreCode/LinkMessages/LinkSettings.h"
#include "Network/Link/ChatLog.h"

bool IsLocalOnlyLinkCommand(std::int32_t eCmd)
{
    return eCmd == eCMD_CLOSE_SERVER || eCmd == eCMD_CLOSE_CLIENT;
}

bool IsRelayedLinkCommand(std::int32_t eCmd)
{
    // Any command numbered at or above eCMD_SCOREBOARD_DATA relays, scoreboard commands included.
    return eCmd >= eCMD_SCOREBOARD_DATA;
}

bool IsScoreboardLinkCommand(std::int32_t eCmd)
{
    return eCmd == eCMD_SCOREBOARD_DATA || eCmd == eCMD_SCOREBOARD_RESET || eCmd == eCMD_SCOREBOARD_RESET_nENTRY;
}

bool ClientForwardsMessage(std::int32_t eCmd, std::int32_t nOrigin, bool bSharedScoreboard)
{
    // 1. A received message is never forwarded.
    if (nOrigin != 0) return false;
    // 2. This copy's own, but never a request to itself, and its scoreboard only while shared.
    if (IsLocalOnlyLinkCommand(eCmd)) return false;
    if (IsScoreboardLinkCommand(eCmd)) return bSharedScoreboard;
    return true;
}

// A scoreboard command that arrived from a connection (nOrigin not 0) is relayed even while this
// copy's scoreboard is unshared; the sharing check covers only this copy's own commands.
ELinkRelay ServerRelaysMessage(std::int32_t eCmd, std::int32_t nOrigin, bool bSharedScoreboard)
{
    // 1. This copy's scoreboard goes out only while shared.
    if (nOrigin == 0 && IsScoreboardLinkCommand(eCmd) && !bSharedScoreboard) return ELinkRelay::eUnsharedScoreboard;
    // 2./3. 80 and above go to the other connections; below 80 never.
    return IsRelayedLinkCommand(eCmd) ? ELinkRelay::eRelayed : ELinkRelay::eNotRelayed;
}

bool RelayReachesConnection(std::int32_t nMessageOrigin, std::int32_t nConnectionOrigin)
{
    // The arrival connection is skipped, so a sender never gets its own message back.
    return nMessageOrigin != nConnectionOrigin;
}

bool ObeysRemoteStart(bool bClientRunning, long nCoordinationMode)
{
    // A server (bClientRunning false) never obeys a remote start, whatever the mode.
    return bClientRunning && nCoordinationMode == eCOORDINATION_VIRTUAL_LANES;
}

bool ObeysRemoteEntryList(bool bLinkRunning, long nCoordinationMode)
{
    return bLinkRunning &&
           (nCoordinationMode == eCOORDINATION_TRACK_ROTATION || nCoordinationMode == eCOORDINATION_VIRTUAL_LANES);
}

bool ObeysRemoteRaceSetup(bool bLinkRunning, long nCoordinationMode)
{
    return bLinkRunning && (nCoordinationMode == eCOORDINATION_REMOTE_RACE ||
                            nCoordinationMode == eCOORDINATION_TRACK_ROTATION ||
                            nCoordinationMode == eCOORDINATION_VIRTUAL_LANES);
}

namespace {
// The mode's name as the connection window lists it.
std::string CoordinationModeName(long nMode)
{
    // Indexed by mode 0 to 3; a mode outside that range is shown by number, as "mode 7", without
    // quotes.
    static const int kTexts[] = {717, 719, 720, 721};
    if (nMode < 0 || nMode > 3) return "mode " + std::to_string(nMode);
    return "\"" + CDictionary::GetInstance()->Get(kTexts[nMode]) + "\"";
}
}  // namespace

bool AcceptRemoteCommand(std::int32_t nSubCommand, int nOrigin)
{
    ILinkRuntime& runtime = LinkRuntime();
    const bool bClient = runtime.IsClientRunning();
    // Running means either side; only the start rule asks for the client alone.
    const bool bRunning = bClient || runtime.IsServerRunning();
    const long nMode = LinkSettings().GetCoordinationMode();
    std::string strWhat, strWhy;
    switch (nSubCommand) {
    case eREMOTE_COMMAND_DRIVER_ENTRY_DATA:
        if (ObeysRemoteEntryList(bRunning, nMode)) return true;
        strWhat = "Entry list";
        // Texts 720 and 721 are the ones CoordinationModeName shows for modes 2 and 3, the two
        // modes ObeysRemoteEntryList accepts.
        strWhy = "this track shares its entry list only with \"" + CDictionary::GetInstance()->Get(720) +
                 "\" or \"" + CDictionary::GetInstance()->Get(721) + "\", not with " + CoordinationModeName(nMode);
        break;
    case eREMOTE_COMMAND_RACE_SETUP_DATA:
        if (ObeysRemoteRaceSetup(bRunning, nMode)) return true;
        strWhat = "Race setup";
        strWhy = "this track shares its race setup only while the tracks race together, not with " +
                 CoordinationModeName(nMode);
        break;
    case eREMOTE_COMMAND_START:
        if (ObeysRemoteStart(bClient, nMode)) return true;
        strWhat = "Start";
        strWhy = "only the server of a race over virtual lanes starts this copy";
        break;
    // No rule obeys a reset of the whole race; it is always refused and logged.
    case eREMOTE_COMMAND_RESET_ALL:
        strWhat = "Reset of the whole race";
        strWhy = "a linked copy never resets this copy's race";
        break;
    // Sub-commands not listed pass unchecked and log nothing.
    default:
        return true;
    }
    // With neither side running, the entry-list and race-setup reasons are replaced by this one; a
    // refused start or reset keeps its own reason.
    if (!bRunning && nSubCommand != eREMOTE_COMMAND_RESET_ALL && nSubCommand != eREMOTE_COMMAND_START)
        strWhy = "the link no longer runs";
    // The sender by the track name it signed on with, where this copy knows it.
    const std::string strName = LinkRuntime().GetSignedOnName(nOrigin);
    // For origin 5 signed on as "Lane", the sender reads track "Lane" (connection 5); with no
    // known name it reads connection 5.
    const std::string strSender = strName.empty() ? "connection " + std::to_string(nOrigin)
                                                  : "track \"" + strName + "\" (connection " +
                                                        std::to_string(nOrigin) + ")";
    // Level 1, so the line reaches the connection window's ring as well as the file while the
    // server runs.
    LinkLog().Add(LinkCommandName(eCMD_CSTRING, nSubCommand) + " from " + strSender + " ignored: " + strWhy, 1);
    CChatLog::GetInstance()->Add("(" + strWhat + " from " + strSender + " not applied: " + strWhy + ")");
    return false;
}
