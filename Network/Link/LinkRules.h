// Which messages leave this copy, and to whom: the forwarding rule of the
// link client, the relay rule of the link server and the commands that
// never leave the copy. nOrigin is the message's origin as queued here (0
// for a message this copy posted); bSharedScoreboard is
// CLinkRole::IsSharedScoreboard at the time of the decision.
#pragma once

#include <cstdint>
#include <string>

// eCMD_CLOSE_SERVER and eCMD_CLOSE_CLIENT: requests of this copy to itself.
bool IsLocalOnlyLinkCommand(std::int32_t eCmd);
// Commands 80 and above: the only ones a server passes between its clients.
bool IsRelayedLinkCommand(std::int32_t eCmd);
// Scoreboard rows and resets (80, 100, 101): they go over the link only
// while the scoreboard is shared.
bool IsScoreboardLinkCommand(std::int32_t eCmd);

// The client sends the message to its server: only what this copy posted,
// never a local-only command, and scoreboard commands only while shared.
bool ClientForwardsMessage(std::int32_t eCmd, std::int32_t nOrigin, bool bSharedScoreboard);

// What the server does with a message as far as its connections go.
enum class ELinkRelay {
    eNotRelayed,        // below 80: the server's own business with the connection, if any
    eRelayed,           // pushed to every live connection but the one it arrived on
    eUnsharedScoreboard,  // this copy's scoreboard command while not shared: the server does nothing more with it
};
ELinkRelay ServerRelaysMessage(std::int32_t eCmd, std::int32_t nOrigin, bool bSharedScoreboard);
// A relayed message goes to a connection unless it arrived there.
bool RelayReachesConnection(std::int32_t nMessageOrigin, std::int32_t nConnectionOrigin);

// A start that arrived from a linked copy is obeyed only by a client in a
// race over virtual lanes (coordination mode 3): there only the server starts
// the copies; everywhere else a remote start is ignored.
bool ObeysRemoteStart(bool bClientRunning, long nCoordinationMode);

// An entry list (a race setup) that arrived from a linked copy is obeyed
// only while the link runs in a coordination mode whose tracks share it:
// the race setup in every mode that races the tracks together (1, 2, 3),
// the entry list only where the same drivers race on every track (2, 3).
// With "No coordination" each track runs its own race and keeps its own.
bool ObeysRemoteEntryList(bool bLinkRunning, long nCoordinationMode);
bool ObeysRemoteRaceSetup(bool bLinkRunning, long nCoordinationMode);

// Decides a text command that arrived from a linked copy on connection
// nOrigin (entry list, race setup, start, reset-all) by this copy's running
// link side and coordination mode. A command not obeyed is dropped with a
// level-1 line in the link log and a line in the chat window that say what
// was dropped and why. True for a command to obey; other sub-commands are
// not this rule's business and are passed (true).
bool AcceptRemoteCommand(std::int32_t nSubCommand, int nOrigin);
