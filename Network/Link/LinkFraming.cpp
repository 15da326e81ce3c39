#include "Network/Link/LinkFraming.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "Platform/Sockets/LittleEndian.h"

namespace {
std::atomic<std::int32_t> g_nNextOrigin{1};

// What a connection that is not signed on lets through.
bool PassesBeforeSignOn(ELinkSide eSide, std::int32_t eCmd)
{
    if (eSide == ELinkSide::eServerSide) return eCmd == eCMD_SIGNON;
    return eCmd == eCMD_SIGNON_OK || eCmd == eCMD_SIGNON_FAIL_WRONG_PASSWORD ||
           eCmd == eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION;
}

}  // namespace

std::int32_t NextLinkOriginId()
{
    // 0 marks this copy's own messages and negative ids are never handed out.
    std::int32_t nId = g_nNextOrigin.fetch_add(1);
    while (nId <= 0) {
        g_nNextOrigin.store(2);
        nId = 1;
    }
    return nId;
}

bool CheckLinkMessage(const std::uint8_t* pMessage, std::uint32_t nLength)
{
    structLinkMessage header;
    if (!DecodeLinkMessage(pMessage, nLength, header)) return false;
    switch (header.eCmd) {
    case eCMD_CHAT: {
        structChatMessage chat;
        return DecodeChatMessage(pMessage, nLength, chat);
    }
    case eCMD_CSTRING: {
        structRemoteCommand command;
        return DecodeRemoteCommand(pMessage, nLength, command);
    }
    case eCMD_SCOREBOARD_DATA:
    case eCMD_SCOREBOARD_RESET:
    case eCMD_SCOREBOARD_RESET_nENTRY: {
        structScoreboardRecord record;
        return structScoreboardRecord::Decode(pMessage, nLength, record);
    }
    case eCMD_SIGNON:
    case eCMD_SIGNON_OK:
    case eCMD_SIGNON_FAIL_WRONG_PASSWORD:
    case eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION: {
        structSignOn signOn;
        return DecodeSignOn(pMessage, nLength, signOn);
    }
    default: return true;
    }
}

bool IsLinkFrameLength(std::int32_t nLength, std::int32_t nOrigin)
{
    if (nLength >= structLinkMessage::eHeaderSize && nLength <= structLinkMessage::eMaxLength) return true;
    // A line that says why (the rest of the stream cannot be framed); once
    // per connection, but a peer may connect without end: summed up.
    LinkLog().AddRepeated(nOrigin, "Link message rejected: length",
                          "Link message rejected: length " + std::to_string(nLength) +
                              " outside 12..65536 on connection (" + std::to_string(nOrigin) +
                              ") - the connection ends",
                          1);
    return false;
}

std::uint32_t ReadLinkFrame(ILinkByteSource& source, std::uint8_t* pBuffer, std::int32_t nOrigin)
{
    // 1. The length, however many pieces its 4 bytes come in.
    if (!source.ReadExact(pBuffer, 4)) return 0;
    // 2. A length no message of the link has ends the connection.
    const std::int32_t nLength = ReadInt32LE(pBuffer);
    if (!IsLinkFrameLength(nLength, nOrigin)) return 0;
    // 3. The rest of the message, until every byte has arrived.
    if (!source.ReadExact(pBuffer + 4, static_cast<size_t>(nLength) - 4)) return 0;
    return static_cast<std::uint32_t>(nLength);
}

ELinkInward PassLinkMessageInward(std::uint8_t* pMessage, std::uint32_t nLength, ELinkSide eSide,
                                  std::atomic<bool>& bSignedOn, std::int32_t nOrigin, CQueue& target,
                                  const structQueueShare& share)
{
    TRACE_ENTER();
    if (nLength < static_cast<std::uint32_t>(structLinkMessage::eHeaderSize)) return ELinkInward::eRejected;
    // 1. The sign-on gate: a peer acts only after its sign-on was checked.
    const std::int32_t eCmd = ReadInt32LE(pMessage + 8);
    if (!bSignedOn.load() && !PassesBeforeSignOn(eSide, eCmd)) return ELinkInward::eHeldBack;
    // 2. The arrival connection as origin (a rejection's line names it),
    // then the checks of the command.
    structLinkMessage::SetOrigin(pMessage, nLength, nOrigin);
    if (!CheckLinkMessage(pMessage, nLength)) return ELinkInward::eRejected;
    // 3. A copy into the target within the connection's share.
    if (!target.PushShared(nOrigin, pMessage, nLength, share)) return ELinkInward::eOverShare;
    // The client's gate opens as the OK goes in, before anything behind it is read.
    if (eSide == ELinkSide::eClientSide && eCmd == eCMD_SIGNON_OK) bSignedOn.store(true);
    return ELinkInward::eDelivered;
}

std::string LinkShareText(const structQueueShare& share)
{
    return std::to_string(share.nMessages) + " messages or " + std::to_string(share.nBytes / (1024 * 1024)) + " MB";
}
