// Link messages: every message in the link message queue and on the link
// between copies begins with three little-endian 32-bit fields (length of
// the whole message, origin, command) followed by the command's payload.
// Messages are built by the encoders below and read only through the checked
// decoders, which never read past the bytes present and reject (with a line
// in the link log) whatever does not fit its command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Command numbers (eCmd).
enum ELinkCommand : std::int32_t {
    eCMD_SIGNON = 1,
    eCMD_SIGNON_OK = 2,
    eCMD_SIGNON_FAIL_WRONG_PASSWORD = 3,
    eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION = 4,
    eCMD_SYNC_READY = 10,
    eCMD_SYNC_GRANTED = 11,
    eCMD_SYNC_NOTREADY = 12,
    eCMD_PING = 15,
    eCMD_PING_ACKNOWLEDGE = 16,
    eCMD_CLOSE_SERVER = 20,
    eCMD_CLOSE_CLIENT = 21,
    eCMD_SCOREBOARD_DATA = 80,
    eCMD_CHAT = 90,
    eCMD_SCOREBOARD_RESET = 100,
    eCMD_SCOREBOARD_RESET_nENTRY = 101,
    eCMD_CSTRING = 102,
};

// Sub-commands of eCMD_CSTRING.
enum ERemoteCommand : std::int32_t {
    eREMOTE_COMMAND_DRIVER_ENTRY_DATA = 1,
    eREMOTE_COMMAND_RACE_SETUP_DATA = 2,
    eREMOTE_COMMAND_PING_CONFIGURATION = 3,
    eREMOTE_COMMAND_TRACK_CONFIGURATION_DATA = 4,
    eREMOTE_COMMAND_LEAVE_FROM_CONFIGURATION = 5,
    eREMOTE_COMMAND_START = 6,
    eREMOTE_COMMAND_RESET_ALL = 7,
};

struct structLinkMessage
{
    enum : std::int32_t {
        eHeaderSize = 12,
        eBareCommandSize = 16,      // header and four zero bytes
        eScoreboardRecordSize = 168,
        eRemoteCommandMinSize = 21,  // header, sub-command, NUL, four zero bytes
        eChatMinSize = 16,           // header, NUL, three zero bytes
        eMaxLength = 65536,          // the longest message a copy accepts
    };

    std::int32_t nLength = 0;  // the whole message, header included
    std::int32_t nOrigin = 0;  // 0 posted by this copy, else the arrival connection's socket
    std::int32_t eCmd = 0;

    // Writes the 12 header bytes.
    void Encode(std::uint8_t* pBytes) const;
    // Overwrites the origin of a message of at least 12 bytes (a receiver
    // stores its connection there).
    static void SetOrigin(std::uint8_t* pMessage, size_t nBytes, std::int32_t nOrigin);
};

// Payloads, decoded.
struct structBareCommand
{
    structLinkMessage header;
    std::uint8_t nFlag = 0;  // byte 12: the silent flag of a ping and its answer
};

struct structRemoteCommand
{
    structLinkMessage header;
    std::int32_t nSubCommand = 0;
    std::string strText;  // UTF-8
};

struct structChatMessage
{
    structLinkMessage header;
    std::string strText;  // UTF-8
};

struct structSignOn
{
    structLinkMessage header;
    std::string strPassword;
    std::string strClientName;
    std::string strVersion;
};

// Checked decoders. Each takes the bytes present (nBytes), checks nLength
// against them and against the command's own size, and fills its result only
// on success. A rejection writes one line to the link log (never any of the
// message's text) and, when asked, the reason to *pstrError.
//
// Any command: header, 12 <= nLength <= 65536, nLength == nBytes, and the
// size of the command when it is a known one.
bool DecodeLinkMessage(const std::uint8_t* pBytes, size_t nBytes, structLinkMessage& msg,
                       std::string* pstrError = nullptr);
// Commands 10, 11, 12, 15, 16, 20, 21 (16 bytes).
bool DecodeBareCommand(const std::uint8_t* pBytes, size_t nBytes, structBareCommand& cmd,
                       std::string* pstrError = nullptr);
// Command 102: sub-command and a text terminated inside the message.
bool DecodeRemoteCommand(const std::uint8_t* pBytes, size_t nBytes, structRemoteCommand& cmd,
                         std::string* pstrError = nullptr);
// Command 90: a text terminated inside the message.
bool DecodeChatMessage(const std::uint8_t* pBytes, size_t nBytes, structChatMessage& chat,
                       std::string* pstrError = nullptr);
// Commands 1 to 4: up to three texts read within the message; a text the
// message is too short to hold is empty.
bool DecodeSignOn(const std::uint8_t* pBytes, size_t nBytes, structSignOn& signOn, std::string* pstrError = nullptr);

// Encoders (nOrigin 0).
std::vector<std::uint8_t> EncodeBareCommand(std::int32_t eCmd, std::uint8_t nFlag = 0);
std::vector<std::uint8_t> EncodeRemoteCommand(std::int32_t nSubCommand, const std::string& strText);
std::vector<std::uint8_t> EncodeChatMessage(const std::string& strText);
std::vector<std::uint8_t> EncodeSignOn(std::int32_t eCmd, const std::string& strPassword,
                                       const std::string& strClientName, const std::string& strVersion);

// The command's name as logs and traces show it ("eCMD_CSTRING/eREMOTE_COMMAND_START",
// "eCMD_CSTRING=7", "eCMD=%d").
std::string LinkCommandName(std::int32_t eCmd, std::int32_t nSubCommand = 0);
// The name of a whole message (its sub-command read when it has one).
std::string LinkMessageName(const std::uint8_t* pBytes, size_t nBytes);

// Writes a rejection line to the link log and the reason to *pstrError.
void ReportRejectedLinkMessage(const std::string& strReason, const std::uint8_t* pBytes, size_t nBytes,
                               std::string* pstrError);
