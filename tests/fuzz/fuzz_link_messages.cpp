// Link messages as a peer could send them: every decoder stays inside the
// bytes given, and whatever it accepts encodes again into a message that
// decodes to the same values.
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "Platform/Files/TextCodec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool bOk)
{
    if (!bOk) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A private copy of exactly the bytes given, so reading past them is seen.
    std::vector<std::uint8_t> bytes(data, data + size);
    const std::uint8_t* p = bytes.empty() ? nullptr : bytes.data();

    structLinkMessage header;
    if (DecodeLinkMessage(p, size, header)) {
        Check(header.nLength >= 12 && header.nLength <= 65536 && static_cast<size_t>(header.nLength) == size);
        (void)LinkMessageName(p, size);
    }

    structBareCommand bare;
    if (DecodeBareCommand(p, size, bare)) Check(size == 16);

    structRemoteCommand remote;
    if (DecodeRemoteCommand(p, size, remote)) {
        Check(IsValidUtf8(remote.strText));
        const auto again = EncodeRemoteCommand(remote.nSubCommand, remote.strText);
        structRemoteCommand back;
        Check(DecodeRemoteCommand(again.data(), again.size(), back));
        Check(back.nSubCommand == remote.nSubCommand && back.strText == remote.strText);
        // A track configuration goes on into the multi-track list.
        CMultiTrackConfiguration* pConfig = CMultiTrackConfiguration::GetInstance();
        if (pConfig->UpdateFromText(remote.strText, 1)) {
            Check(pConfig->GetTotalNumberOfLanes() <= 99 * 8);
            pConfig->RemoveByOrigin(1);
        }
        Check(pConfig->GetRecords().empty());
    }

    structChatMessage chat;
    if (DecodeChatMessage(p, size, chat)) {
        Check(IsValidUtf8(chat.strText));
        const auto again = EncodeChatMessage(chat.strText);
        structChatMessage back;
        Check(DecodeChatMessage(again.data(), again.size(), back) && back.strText == chat.strText);
    }

    structSignOn signOn;
    if (DecodeSignOn(p, size, signOn)) {
        const auto again = EncodeSignOn(signOn.header.eCmd, signOn.strPassword, signOn.strClientName,
                                        signOn.strVersion);
        structSignOn back;
        Check(DecodeSignOn(again.data(), again.size(), back));
        Check(back.strPassword == signOn.strPassword && back.strClientName == signOn.strClientName &&
              back.strVersion == signOn.strVersion);
    }

    structScoreboardRecord record;
    if (structScoreboardRecord::Decode(p, size, record)) {
        Check(IsValidUtf8(record.strDriver) && IsValidUtf8(record.strTrack) && IsValidUtf8(record.strComment));
        // Texts of another code page may grow and be cut once; the cut
        // texts are UTF-8, so the encoding is stable from there on.
        const auto first = record.Encode();
        structScoreboardRecord back;
        Check(structScoreboardRecord::Decode(first.data(), first.size(), back));
        const auto second = back.Encode();
        Check(second == first);
        Check(second[87] == 0 && second[102] == 0 && second[143] == 0);
    }
    return 0;
}
