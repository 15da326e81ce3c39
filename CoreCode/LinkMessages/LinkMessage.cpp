/*
 * Builds and checks link messages. Encoders lay out the payload after a zeroed 12-byte header and
 * then let FinishMessage write the header with the final length. Decoders first pass
 * DecodeLinkMessage's length and size checks and then read the payload only within the bytes
 * present. Each rejection goes through ReportRejectedLinkMessage, which writes a summed link-log
 * line per connection and fills the caller's error text. SizeRuleOf is the one table of
 * per-command sizes, and both the decoders and IsBareCommand consult it.
 */
#include "CoreCode/LinkMessages/LinkMessage.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "Platform/Files/TextCodec.h"
#include "Platform/Sockets/LittleEndian.h"

#include <cstdio>
#include <cstring>

namespace {

// Size rule of a known command: exact, at least, or unknown (-1).
struct structSizeRule
{
    std::int32_t nSize;
    bool bExact;
};

// Sign-on needs only the header, since its texts may be missing. Sync, ping and close commands are
// exactly 16 bytes and scoreboard records exactly 168. Chat and text commands have minimums that
// leave room for an empty text and its closing bytes.
structSizeRule SizeRuleOf(std::int32_t eCmd)
{
    switch (eCmd) {
    case eCMD_SIGNON:
    case eCMD_SIGNON_OK:
    case eCMD_SIGNON_FAIL_WRONG_PASSWORD:
    case eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION:
        return {structLinkMessage::eHeaderSize, false};
    case eCMD_SYNC_READY:
    case eCMD_SYNC_GRANTED:
    case eCMD_SYNC_NOTREADY:
    case eCMD_PING:
    case eCMD_PING_ACKNOWLEDGE:
    case eCMD_CLOSE_SERVER:
    case eCMD_CLOSE_CLIENT:
        return {structLinkMessage::eBareCommandSize, true};
    case eCMD_SCOREBOARD_DATA:
    case eCMD_SCOREBOARD_RESET:
    case eCMD_SCOREBOARD_RESET_nENTRY:
        return {structLinkMessage::eScoreboardRecordSize, true};
    case eCMD_CHAT:
        return {structLinkMessage::eChatMinSize, false};
    case eCMD_CSTRING:
        return {structLinkMessage::eRemoteCommandMinSize, false};
    default:
        return {-1, false};
    }
}

bool IsBareCommand(std::int32_t eCmd)
{
    const structSizeRule rule = SizeRuleOf(eCmd);
    // A bare command is any command whose rule is exactly 16 bytes, so adding a command to that
    // case group makes DecodeBareCommand accept it.
    return rule.bExact && rule.nSize == structLinkMessage::eBareCommandSize;
}

// The text from nStart up to its NUL, which must lie before nEnd; false when
// there is none.
bool ReadTerminatedText(const std::uint8_t* pBytes, size_t nStart, size_t nEnd, std::string& strText)
{
    // An empty or inverted range has no room for a terminator.
    if (nStart >= nEnd) return false;
    const void* pNul = std::memchr(pBytes + nStart, 0, nEnd - nStart);
    if (!pNul) return false;
    const size_t nLen = static_cast<size_t>(static_cast<const std::uint8_t*>(pNul) - (pBytes + nStart));
    // Only the bytes before the NUL are converted with ToUtf8Lenient; the NUL is not part of the
    // text.
    strText = ToUtf8Lenient(std::string(reinterpret_cast<const char*>(pBytes + nStart), nLen));
    return true;
}

void AppendText(std::vector<std::uint8_t>& bytes, const std::string& strText)
{
    bytes.insert(bytes.end(), strText.begin(), strText.end());
    bytes.push_back(0);
}

// A text that still fits a message of at most eMaxLength bytes.
void CheckTextFits(const std::string& strText)
{
    // Keeps the text size below the largest signed 32-bit value, with room for the header and
    // closing bytes, so the size later stored in nLength stays positive.
    BX_ASSERT(strText.size() < static_cast<size_t>(0x7FFFFFFF) - 64, "link message text too long");
}

// Must run last. It takes the length from the finished vector and writes the header over its first
// 12 bytes, which every encoder leaves zeroed for it.
void FinishMessage(std::vector<std::uint8_t>& bytes, std::int32_t eCmd)
{
    structLinkMessage header;
    header.nLength = static_cast<std::int32_t>(bytes.size());
    header.nOrigin = 0;
    header.eCmd = eCmd;
    header.Encode(bytes.data());
}

}  // namespace

void structLinkMessage::Encode(std::uint8_t* pBytes) const
{
    WriteInt32LE(pBytes, nLength);
    WriteInt32LE(pBytes + 4, nOrigin);
    WriteInt32LE(pBytes + 8, eCmd);
}

void structLinkMessage::SetOrigin(std::uint8_t* pMessage, size_t nBytes, std::int32_t nOrigin)
{
    BX_ASSERT(pMessage && nBytes >= static_cast<size_t>(eHeaderSize), "link message shorter than its header");
    WriteInt32LE(pMessage + 4, nOrigin);
}

std::string LinkCommandName(std::int32_t eCmd, std::int32_t nSubCommand)
{
    switch (eCmd) {
    case eCMD_SIGNON: return "eCMD_SIGNON";
    case eCMD_SIGNON_OK: return "eCMD_SIGNON_OK";
    case eCMD_SIGNON_FAIL_WRONG_PASSWORD: return "eCMD_SIGNON_FAIL_WRONG_PASSWORD";
    case eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION: return "eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION";
    case eCMD_SYNC_READY: return "eCMD_SYNC_READY";
    case eCMD_SYNC_GRANTED: return "eCMD_SYNC_GRANTED";
    case eCMD_SYNC_NOTREADY: return "eCMD_SYNC_NOTREADY";
    case eCMD_PING: return "eCMD_PING";
    case eCMD_PING_ACKNOWLEDGE: return "eCMD_PING_ACKNOWLEDGE";
    case eCMD_CLOSE_SERVER: return "eCMD_CLOSE_SERVER";
    case eCMD_CLOSE_CLIENT: return "eCMD_CLOSE_CLIENT";
    case eCMD_SCOREBOARD_DATA: return "eCMD_SCOREBOARD_DATA";
    case eCMD_CHAT: return "eCMD_CHAT";
    case eCMD_SCOREBOARD_RESET: return "eCMD_SCOREBOARD_RESET";
    case eCMD_SCOREBOARD_RESET_nENTRY: return "eCMD_SCOREBOARD_RESET_nENTRY";
    case eCMD_CSTRING:
        // Sub-command 7 (eREMOTE_COMMAND_RESET_ALL) has no case here, so it is named by its
        // number.
        switch (nSubCommand) {
        case eREMOTE_COMMAND_DRIVER_ENTRY_DATA: return "eCMD_CSTRING/eREMOTE_COMMAND_DRIVER_ENTRY_DATA";
        case eREMOTE_COMMAND_RACE_SETUP_DATA: return "eCMD_CSTRING/eREMOTE_COMMAND_RACE_SETUP_DATA";
        case eREMOTE_COMMAND_PING_CONFIGURATION: return "eCMD_CSTRING/eREMOTE_COMMAND_PING_CONFIGURATION";
        case eREMOTE_COMMAND_TRACK_CONFIGURATION_DATA:
            return "eCMD_CSTRING/eREMOTE_COMMAND_TRACK_CONFIGURATION_DATA";
        case eREMOTE_COMMAND_LEAVE_FROM_CONFIGURATION:
            return "eCMD_CSTRING/eREMOTE_COMMAND_LEAVE_FROM_CONFIGURATION";
        case eREMOTE_COMMAND_START: return "eCMD_CSTRING/eREMOTE_COMMAND_START";
        default: {
            char sz[32];
            std::snprintf(sz, sizeof sz, "eCMD_CSTRING=%d", static_cast<int>(nSubCommand));
            return sz;
        }
        }
    default: {
        char sz[32];
        std::snprintf(sz, sizeof sz, "eCMD=%d", static_cast<int>(eCmd));
        return sz;
    }
    }
}

std::string LinkMessageName(const std::uint8_t* pBytes, size_t nBytes)
{
    if (!pBytes || nBytes < static_cast<size_t>(structLinkMessage::eHeaderSize)) return "no header";
    const std::int32_t eCmd = ReadInt32LE(pBytes + 8);
    std::int32_t nSub = 0;
    // The sub-command is read only when bytes 12 to 15 are present; otherwise the name is built
    // with 0.
    if (eCmd == eCMD_CSTRING && nBytes >= 16) nSub = ReadInt32LE(pBytes + 12);
    return LinkCommandName(eCmd, nSub);
}

void ReportRejectedLinkMessage(const std::string& strReason, const std::uint8_t* pBytes, size_t nBytes,
                               std::string* pstrError)
{
    TRACE_ENTER();
    char szTail[96];
    std::snprintf(szTail, sizeof szTail, " (%zu bytes)", nBytes);
    // A peer can send the same fault without end: summed up per connection,
    // as one kind (the reason holds numbers the peer chooses).
    const std::int32_t nOrigin =
        pBytes && nBytes >= static_cast<size_t>(structLinkMessage::eHeaderSize) ? ReadInt32LE(pBytes + 4) : 0;
    // The kind passed is this fixed text rather than the reason, so a connection's rejections are
    // summed together whatever numbers they carry. Bytes too short for a header are counted under
    // origin 0.
    LinkLog().AddRepeated(nOrigin, "Link message rejected",
                          "Link message rejected: " + strReason + " - " + LinkMessageName(pBytes, nBytes) + szTail, 1);
    // The caller gets the bare reason, without the message name and byte count.
    if (pstrError) *pstrError = strReason;
}

bool DecodeLinkMessage(const std::uint8_t* pBytes, size_t nBytes, structLinkMessage& msg, std::string* pstrError)
{
    TRACE_ENTER();
    // The checks run in this order and stop at the first failure: a header is present, the length
    // field is within 12..65536, the length field equals the bytes received, and the command's own
    // size rule holds.
    if (!pBytes || nBytes < static_cast<size_t>(structLinkMessage::eHeaderSize)) {
        ReportRejectedLinkMessage("shorter than its header", pBytes, nBytes, pstrError);
        return false;
    }
    structLinkMessage header;
    header.nLength = ReadInt32LE(pBytes);
    header.nOrigin = ReadInt32LE(pBytes + 4);
    header.eCmd = ReadInt32LE(pBytes + 8);
    char szReason[128];
    if (header.nLength < structLinkMessage::eHeaderSize || header.nLength > structLinkMessage::eMaxLength) {
        std::snprintf(szReason, sizeof szReason, "length %d outside 12..65536", static_cast<int>(header.nLength));
        ReportRejectedLinkMessage(szReason, pBytes, nBytes, pstrError);
        return false;
    }
    if (static_cast<size_t>(header.nLength) != nBytes) {
        std::snprintf(szReason, sizeof szReason, "length %d does not match the %zu bytes received",
                      static_cast<int>(header.nLength), nBytes);
        ReportRejectedLinkMessage(szReason, pBytes, nBytes, pstrError);
        return false;
    }
    const structSizeRule rule = SizeRuleOf(header.eCmd);
    // Commands without a rule (nSize -1) pass on the generic checks alone. Example: an eCMD_CHAT
    // with nLength 15 fails as needing at least 16, and an eCMD_PING with nLength 20 fails as
    // needing 16.
    if (rule.nSize > 0 && (rule.bExact ? header.nLength != rule.nSize : header.nLength < rule.nSize)) {
        std::snprintf(szReason, sizeof szReason, "length %d where the command needs %s%d",
                      static_cast<int>(header.nLength), rule.bExact ? "" : "at least ", static_cast<int>(rule.nSize));
        ReportRejectedLinkMessage(szReason, pBytes, nBytes, pstrError);
        return false;
    }
    // msg is written only here, so a rejected message leaves it unchanged.
    msg = header;
    return true;
}

bool DecodeBareCommand(const std::uint8_t* pBytes, size_t nBytes, structBareCommand& cmd, std::string* pstrError)
{
    TRACE_ENTER();
    structLinkMessage header;
    if (!DecodeLinkMessage(pBytes, nBytes, header, pstrError)) return false;
    if (!IsBareCommand(header.eCmd)) {
        ReportRejectedLinkMessage("not a bare command", pBytes, nBytes, pstrError);
        return false;
    }
    cmd.header = header;
    // DecodeLinkMessage has already proved the message to be exactly 16 bytes long, so byte 12 is
    // present.
    cmd.nFlag = pBytes[12];
    return true;
}

bool DecodeRemoteCommand(const std::uint8_t* pBytes, size_t nBytes, structRemoteCommand& cmd, std::string* pstrError)
{
    TRACE_ENTER();
    structLinkMessage header;
    if (!DecodeLinkMessage(pBytes, nBytes, header, pstrError)) return false;
    if (header.eCmd != eCMD_CSTRING) {
        ReportRejectedLinkMessage("not a text command", pBytes, nBytes, pstrError);
        return false;
    }
    std::string strText;
    // The text's NUL must come before the four closing bytes.
    if (!ReadTerminatedText(pBytes, 16, nBytes - 4, strText)) {
        ReportRejectedLinkMessage("text without its terminator", pBytes, nBytes, pstrError);
        return false;
    }
    cmd.header = header;
    cmd.nSubCommand = ReadInt32LE(pBytes + 12);
    cmd.strText = std::move(strText);
    return true;
}

bool DecodeChatMessage(const std::uint8_t* pBytes, size_t nBytes, structChatMessage& chat, std::string* pstrError)
{
    TRACE_ENTER();
    structLinkMessage header;
    if (!DecodeLinkMessage(pBytes, nBytes, header, pstrError)) return false;
    if (header.eCmd != eCMD_CHAT) {
        ReportRejectedLinkMessage("not a chat line", pBytes, nBytes, pstrError);
        return false;
    }
    std::string strText;
    // The text's NUL must come before the three closing bytes.
    if (!ReadTerminatedText(pBytes, 12, nBytes - 3, strText)) {
        ReportRejectedLinkMessage("text without its terminator", pBytes, nBytes, pstrError);
        return false;
    }
    chat.header = header;
    chat.strText = std::move(strText);
    return true;
}

bool DecodeSignOn(const std::uint8_t* pBytes, size_t nBytes, structSignOn& signOn, std::string* pstrError)
{
    TRACE_ENTER();
    structLinkMessage header;
    if (!DecodeLinkMessage(pBytes, nBytes, header, pstrError)) return false;
    // Commands 1 to 4 are consecutive, so this range test covers exactly the four sign-on
    // commands.
    if (header.eCmd < eCMD_SIGNON || header.eCmd > eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION) {
        ReportRejectedLinkMessage("not a sign-on", pBytes, nBytes, pstrError);
        return false;
    }
    // Each text ends at its NUL or at the end of the message; a text that
    // does not begin inside the message is empty.
    std::string texts[3];
    size_t nPos = structLinkMessage::eHeaderSize;
    for (std::string& strText : texts) {
        // nPos can pass the end after a text that ran to the end of the message, and the remaining
        // texts then stay empty.
        if (nPos >= nBytes) break;
        const void* pNul = std::memchr(pBytes + nPos, 0, nBytes - nPos);
        const size_t nEnd = pNul ? static_cast<size_t>(static_cast<const std::uint8_t*>(pNul) - pBytes) : nBytes;
        strText = ToUtf8Lenient(std::string(reinterpret_cast<const char*>(pBytes + nPos), nEnd - nPos));
        // Steps past the NUL. Example: 12 header bytes, then "pw", a NUL and "me" with no NUL give
        // password "pw", client name "me" and an empty version.
        nPos = nEnd + 1;
    }
    signOn.header = header;
    signOn.strPassword = std::move(texts[0]);
    signOn.strClientName = std::move(texts[1]);
    signOn.strVersion = std::move(texts[2]);
    return true;
}

std::vector<std::uint8_t> EncodeBareCommand(std::int32_t eCmd, std::uint8_t nFlag)
{
    // Sixteen zero bytes form the header slot and four payload bytes, and the flag goes into the
    // first payload byte.
    std::vector<std::uint8_t> bytes(structLinkMessage::eBareCommandSize, 0);
    bytes[12] = nFlag;
    FinishMessage(bytes, eCmd);
    return bytes;
}

std::vector<std::uint8_t> EncodeRemoteCommand(std::int32_t nSubCommand, const std::string& strText)
{
    TRACE_ENTER();
    CheckTextFits(strText);
    std::vector<std::uint8_t> bytes(16, 0);
    // The first 16 bytes are the header and sub-command slot. The text, its NUL and four zero
    // bytes bring the total to the text size + 21, which is the rule's minimum for an empty text.
    bytes.reserve(strText.size() + structLinkMessage::eRemoteCommandMinSize);
    WriteInt32LE(bytes.data() + 12, nSubCommand);
    AppendText(bytes, strText);
    bytes.insert(bytes.end(), 4, 0);
    FinishMessage(bytes, eCMD_CSTRING);
    return bytes;
}

std::vector<std::uint8_t> EncodeChatMessage(const std::string& strText)
{
    TRACE_ENTER();
    CheckTextFits(strText);
    std::vector<std::uint8_t> bytes(12, 0);
    AppendText(bytes, strText);
    // Three closing zero bytes follow the NUL, so the total is the text size + 16, matching the
    // chat minimum.
    bytes.insert(bytes.end(), 3, 0);
    FinishMessage(bytes, eCMD_CHAT);
    return bytes;
}

std::vector<std::uint8_t> EncodeSignOn(std::int32_t eCmd, const std::string& strPassword,
                                       const std::string& strClientName, const std::string& strVersion)
{
    TRACE_ENTER();
    // The three texts are checked together, since all of them go into one message.
    CheckTextFits(strPassword + strClientName + strVersion);
    std::vector<std::uint8_t> bytes(12, 0);
    AppendText(bytes, strPassword);
    AppendText(bytes, strClientName);
    AppendText(bytes, strVersion);
    // The result is 12 bytes, plus the three text sizes, plus 7 for the three NULs and these four
    // closing bytes.
    bytes.insert(bytes.end(), 4, 0);
    FinishMessage(bytes, eCmd);
    return bytes;
}
