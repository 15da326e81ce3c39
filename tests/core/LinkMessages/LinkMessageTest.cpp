// The 168-byte scoreboard record and the checked decoders of link messages.
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "LinkFakes.h"
#include "Platform/Sockets/LittleEndian.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace LinkMessageTests {

namespace {

// Every field gets a distinct value, so two fields written at swapped offsets would fail the
// offset test.
structScoreboardRecord SampleRecord()
{
    structScoreboardRecord r;
    r.nOrigin = 7;
    r.eCmd = eCMD_SCOREBOARD_DATA;
    r.dScore = 123.25;
    r.dTotalLaps = 45.3;
    r.dLaps = 12.0;
    r.nStartHeat = 3;
    r.nStartLane = 5;
    r.strDriver = "Anna Berg";
    r.strTrack = "Club Raceway";
    r.dLastLap = 4.567;
    r.dBestLap = 4.321;
    r.nLane = 6;
    r.strComment = "Team Blue";
    r.bFinal = 1;
    r.nHeat = 9;
    r.dHeatPoints = 8.5;
    r.dTotalPoints = 77.75;
    return r;
}

class LinkMessageTest : public ::testing::Test
{
protected:
    CFoundationFixture m_foundation;
    CLinkFakesFixture m_link;
};

}  // namespace

// The layout checked here is as follows. Length at 0, origin at 4 and command at 8, with 12 zero.
// Doubles sit at 16, 24 and 32 and ints at 40 and 44. The driver takes 40 bytes at 48, the track
// 16 at 88, and the lap doubles are at 104 and 112, with the lane at 120. The comment takes 20
// bytes at 124, the final flag 1 byte at 144, and 3 zero bytes follow. The heat is at 148 and the
// point doubles at 152 and 160, ending at 168.
TEST_F(LinkMessageTest, ScoreboardRecordHasItsOffsetsAndRoundTrips)
{
    const structScoreboardRecord r = SampleRecord();
    const auto bytes = r.Encode();
    ASSERT_EQ(bytes.size(), 168u);
    const std::uint8_t* p = bytes.data();
    EXPECT_EQ(ReadInt32LE(p + 0), 168);
    EXPECT_EQ(ReadInt32LE(p + 4), 7);
    EXPECT_EQ(ReadInt32LE(p + 8), 80);
    EXPECT_EQ(ReadInt32LE(p + 12), 0);
    EXPECT_EQ(ReadDoubleLE(p + 16), 123.25);
    EXPECT_EQ(ReadDoubleLE(p + 24), 45.3);
    EXPECT_EQ(ReadDoubleLE(p + 32), 12.0);
    EXPECT_EQ(ReadInt32LE(p + 40), 3);
    EXPECT_EQ(ReadInt32LE(p + 44), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 48)), "Anna Berg");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 88)), "Club Raceway");
    EXPECT_EQ(ReadDoubleLE(p + 104), 4.567);
    EXPECT_EQ(ReadDoubleLE(p + 112), 4.321);
    EXPECT_EQ(ReadInt32LE(p + 120), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 124)), "Team Blue");
    EXPECT_EQ(p[144], 1);
    EXPECT_EQ(ReadInt32LE(p + 148), 9);
    EXPECT_EQ(ReadDoubleLE(p + 152), 8.5);
    EXPECT_EQ(ReadDoubleLE(p + 160), 77.75);
    // Little-endian on the wire whatever the host: 168 = A8 00 00 00.
    EXPECT_EQ(p[0], 0xA8);
    EXPECT_EQ(p[1], 0);
    // Behind every text's terminator, and the padding, everything is zero.
    for (size_t i = 48 + 9; i < 88; ++i) EXPECT_EQ(p[i], 0) << i;
    for (size_t i = 88 + 12; i < 104; ++i) EXPECT_EQ(p[i], 0) << i;
    for (size_t i = 124 + 9; i < 144; ++i) EXPECT_EQ(p[i], 0) << i;
    for (size_t i = 145; i < 148; ++i) EXPECT_EQ(p[i], 0) << i;

    structScoreboardRecord back;
    ASSERT_TRUE(structScoreboardRecord::Decode(p, bytes.size(), back));
    // Re-encoding the decoded record gives the same 168 bytes.
    EXPECT_EQ(back.Encode(), bytes);
    EXPECT_EQ(back.strDriver, r.strDriver);
    EXPECT_EQ(back.strTrack, r.strTrack);
    EXPECT_EQ(back.strComment, r.strComment);
    EXPECT_EQ(back.nOrigin, 7);
    EXPECT_EQ(back.dTotalPoints, 77.75);
}

TEST_F(LinkMessageTest, ScoreboardTextsAreCutOnACharacterBoundaryAndAlwaysTerminated)
{
    structScoreboardRecord r;
    r.strDriver = std::string(45, 'D');
    r.strTrack = std::string(7, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";  // 7 + four two-byte characters
    r.strComment = std::string(18, 'c') + "\xE2\x82\xAC";              // a euro sign across byte 19
    const auto bytes = r.Encode();
    // The terminators land at bytes 87, 102 and 143, so the texts keep at most 39, 14 and 19
    // bytes.
    EXPECT_EQ(bytes[87], 0);
    EXPECT_EQ(bytes[102], 0);
    EXPECT_EQ(bytes[143], 0);

    structScoreboardRecord back;
    ASSERT_TRUE(structScoreboardRecord::Decode(bytes.data(), bytes.size(), back));
    // The 45 D's are cut to 39. The track keeps 7 + 3 × 2 = 13 bytes, since a fourth two-byte
    // character would need bytes 14 and 15. The three-byte euro sign after 18 c's would end at
    // byte 21, past 19, so it is dropped whole.
    EXPECT_EQ(back.strDriver, std::string(39, 'D'));
    EXPECT_EQ(back.strTrack, std::string(7, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9");  // 13 bytes, no half character
    EXPECT_EQ(back.strComment, std::string(18, 'c'));
}

TEST_F(LinkMessageTest, ScoreboardTextsFromAWindowsCopyBecomeUtf8)
{
    auto bytes = SampleRecord().Encode();
    const char szName[] = "M\xFCller";  // Windows-1252
    // The whole 40-byte driver field is cleared first, so nothing of "Anna Berg" stays behind the
    // shorter name. sizeof copies the name's NUL too.
    std::memset(bytes.data() + 48, 0, 40);
    std::memcpy(bytes.data() + 48, szName, sizeof szName);
    structScoreboardRecord back;
    ASSERT_TRUE(structScoreboardRecord::Decode(bytes.data(), bytes.size(), back));
    // The lone Windows-1252 byte for ü becomes its two-byte UTF-8 form.
    EXPECT_EQ(back.strDriver, "M\xC3\xBCller");
}

TEST_F(LinkMessageTest, ScoreboardRecordsThatDoNotFitAreRejectedAndLogged)
{
    struct structCase
    {
        const char* pszName;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    };
    const structCase cases[] = {
        {"too short", [](std::vector<std::uint8_t>& b) { b.resize(167); }},
        {"too long", [](std::vector<std::uint8_t>& b) { b.push_back(0); }},
        {"too long with matching length", [](std::vector<std::uint8_t>& b) { b.push_back(0); WriteInt32LE(b.data(), 169); }},
        {"wrong nLength", [](std::vector<std::uint8_t>& b) { WriteInt32LE(b.data(), 160); }},
        {"huge nLength", [](std::vector<std::uint8_t>& b) { WriteInt32LE(b.data(), 0x7FFFFFFF); }},
        {"negative nLength", [](std::vector<std::uint8_t>& b) { WriteInt32LE(b.data(), -168); }},
        {"not a scoreboard command", [](std::vector<std::uint8_t>& b) { WriteInt32LE(b.data() + 8, eCMD_CHAT); }},
        {"driver unterminated", [](std::vector<std::uint8_t>& b) { std::memset(b.data() + 48, 'D', 40); }},
        {"track unterminated", [](std::vector<std::uint8_t>& b) { std::memset(b.data() + 88, 'T', 15); }},
        {"comment unterminated", [](std::vector<std::uint8_t>& b) { std::memset(b.data() + 124, 'C', 20); }},
        {"header only", [](std::vector<std::uint8_t>& b) { b.resize(8); }},
    };
    const structScoreboardRecord original = SampleRecord();
    // For every spoil, Decode fails, leaves the target as it was and fills the error. It logs
    // exactly one line with the fixed prefix and none of the message's text.
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case spoils a fresh encoding, so no damage carries to the next case.
        const auto encoded = original.Encode();
        std::vector<std::uint8_t> bytes(encoded.begin(), encoded.end());
        c.spoil(bytes);
        m_link.m_log.lines.clear();
        structScoreboardRecord target;
        target.strDriver = "unchanged";
        std::string strError;
        EXPECT_FALSE(structScoreboardRecord::Decode(bytes.data(), bytes.size(), target, &strError));
        EXPECT_EQ(target.strDriver, "unchanged");
        EXPECT_FALSE(strError.empty());
        ASSERT_EQ(m_link.m_log.lines.size(), 1u);
        EXPECT_EQ(m_link.m_log.lines[0].first.rfind("Link message rejected: ", 0), 0u) << m_link.m_log.lines[0].first;
        EXPECT_EQ(m_link.m_log.lines[0].first.find("Anna"), std::string::npos);  // no text of the message
    }
    // The reset commands use the same record.
    for (std::int32_t eCmd : {eCMD_SCOREBOARD_RESET, eCMD_SCOREBOARD_RESET_nENTRY}) {
        structScoreboardRecord r = original;
        r.eCmd = eCmd;
        const auto bytes = r.Encode();
        structScoreboardRecord back;
        EXPECT_TRUE(structScoreboardRecord::Decode(bytes.data(), bytes.size(), back));
        EXPECT_EQ(back.eCmd, eCmd);
    }
}

TEST_F(LinkMessageTest, DecodersCheckLengthsCommandSizesAndTerminators)
{
    // withLength changes only the length field. resized pads or cuts with zeros and sets the
    // length to the new size, so only the size check can fail.
    auto withLength = [](std::vector<std::uint8_t> b, std::int32_t nLength) {
        WriteInt32LE(b.data(), nLength);
        return b;
    };
    auto resized = [](std::vector<std::uint8_t> b, size_t n) {
        b.resize(n, 0);
        WriteInt32LE(b.data(), static_cast<std::int32_t>(n));
        return b;
    };
    // "abc" lies at bytes 16 to 18 of a text command.
    std::vector<std::uint8_t> unterminated = EncodeRemoteCommand(2, "abc");
    unterminated[19] = 'x';  // the NUL behind "abc" becomes a character: the NUL is now in the closing bytes
    std::vector<std::uint8_t> chatUnterminated = EncodeChatMessage("hi");
    // Byte 14 is the terminator of "hi" here; the '!' removes it.
    chatUnterminated[14] = '!';

    enum EDecoder { eAny, eBare, eRemote, eChat, eSignOn };
    struct structCase
    {
        const char* pszName;
        EDecoder decoder;
        std::vector<std::uint8_t> bytes;
        bool bAccepted;
    };
    const std::vector<structCase> cases = {
        {"bare", eBare, EncodeBareCommand(eCMD_SYNC_READY), true},
        {"bare of 17 bytes", eBare, resized(EncodeBareCommand(eCMD_SYNC_READY), 17), false},
        {"bare length 12", eAny, resized(EncodeBareCommand(eCMD_PING), 12), false},
        {"chat as bare", eBare, EncodeChatMessage("x"), false},
        {"short of a header", eAny, std::vector<std::uint8_t>(11, 0), false},
        {"length below 12", eAny, withLength(EncodeBareCommand(eCMD_PING), 8), false},
        {"length above what is present", eAny, withLength(EncodeBareCommand(eCMD_PING), 20), false},
        {"length 65537", eAny, resized({0, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0}, 65537), false},
        {"unknown command of 65536", eAny, resized({0, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0}, 65536), true},
        {"text command", eRemote, EncodeRemoteCommand(1, "entry list"), true},
        {"text command of 20 bytes", eRemote, resized(EncodeRemoteCommand(3, ""), 20), false},
        {"text without terminator", eRemote, unterminated, false},
        {"text command with room to spare", eRemote, resized(EncodeRemoteCommand(3, "ab"), 40), true},
        {"chat", eChat, EncodeChatMessage("hello"), true},
        {"chat without terminator", eChat, chatUnterminated, false},
        {"chat of 15 bytes", eChat, resized(EncodeChatMessage(""), 15), false},
        {"sign-on", eSignOn, EncodeSignOn(eCMD_SIGNON, "pw", "Club A", "1.01"), true},
        {"sign-on header only", eSignOn, resized({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, 12), true},
        {"sign-on as text command", eRemote, EncodeSignOn(eCMD_SIGNON, "pw", "Club A", "1.01"), false},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_link.m_log.lines.clear();
        const std::uint8_t* p = c.bytes.data();
        const size_t n = c.bytes.size();
        bool bOk = false;
        switch (c.decoder) {
        case eAny: { structLinkMessage m; bOk = DecodeLinkMessage(p, n, m); break; }
        case eBare: { structBareCommand m; bOk = DecodeBareCommand(p, n, m); break; }
        case eRemote: { structRemoteCommand m; bOk = DecodeRemoteCommand(p, n, m); break; }
        case eChat: { structChatMessage m; bOk = DecodeChatMessage(p, n, m); break; }
        case eSignOn: { structSignOn m; bOk = DecodeSignOn(p, n, m); break; }
        }
        // Each refusal logs exactly one line at level 1; each acceptance logs none.
        EXPECT_EQ(bOk, c.bAccepted);
        EXPECT_EQ(m_link.m_log.lines.size(), c.bAccepted ? 0u : 1u);
        if (!c.bAccepted && !m_link.m_log.lines.empty()) {
            EXPECT_EQ(m_link.m_log.lines[0].second, 1);
        }
    }
}

TEST_F(LinkMessageTest, DecodedPayloadsMatchWhatWasEncoded)
{
    const auto chat = EncodeChatMessage("0123456789");
    EXPECT_EQ(chat.size(), 26u);  // 16 + text
    structChatMessage c;
    ASSERT_TRUE(DecodeChatMessage(chat.data(), chat.size(), c));
    EXPECT_EQ(c.strText, "0123456789");

    const auto setup = EncodeRemoteCommand(eREMOTE_COMMAND_RACE_SETUP_DATA, std::string(1000, 's'));
    // The 1000 text bytes plus 21 bytes around them.
    EXPECT_EQ(setup.size(), 1021u);
    structRemoteCommand r;
    ASSERT_TRUE(DecodeRemoteCommand(setup.data(), setup.size(), r));
    EXPECT_EQ(r.nSubCommand, eREMOTE_COMMAND_RACE_SETUP_DATA);
    EXPECT_EQ(r.strText.size(), 1000u);

    // The bare command's second argument comes back as nFlag.
    const auto ping = EncodeBareCommand(eCMD_PING, 1);
    structBareCommand b;
    ASSERT_TRUE(DecodeBareCommand(ping.data(), ping.size(), b));
    EXPECT_EQ(b.header.eCmd, eCMD_PING);
    EXPECT_EQ(b.nFlag, 1);

    auto signOn = EncodeSignOn(eCMD_SIGNON, "", "Club A", "1.01");
    // 19 fixed bytes plus the texts' 0, 6 and 4 bytes.
    EXPECT_EQ(signOn.size(), 19u + 6u + 4u);
    EXPECT_EQ(signOn[12], 0);  // an empty password: the payload starts with its NUL
    // SetOrigin writes into the encoded bytes, and the decoder reads the value back as
    // header.nOrigin.
    structLinkMessage::SetOrigin(signOn.data(), signOn.size(), 412);
    structSignOn s;
    ASSERT_TRUE(DecodeSignOn(signOn.data(), signOn.size(), s));
    EXPECT_EQ(s.header.nOrigin, 412);
    EXPECT_EQ(s.strPassword, "");
    EXPECT_EQ(s.strClientName, "Club A");
    EXPECT_EQ(s.strVersion, "1.01");

    // Too short to hold the third text: the version is empty.
    std::vector<std::uint8_t> shortSignOn(signOn.begin(), signOn.begin() + 20);
    WriteInt32LE(shortSignOn.data(), 20);
    ASSERT_TRUE(DecodeSignOn(shortSignOn.data(), shortSignOn.size(), s));
    EXPECT_EQ(s.strClientName, "Club A");
    EXPECT_EQ(s.strVersion, "");
}

TEST(LinkCommandNameTest, NamesAsLogsShowThem)
{
    struct structCase
    {
        std::int32_t eCmd, nSub;
        const char* pszName;
    };
    // Known commands show by name. Command 102 adds its subcommand after "/", or "=n" for one
    // without a name, and an unknown command shows as "eCMD=n".
    const structCase cases[] = {
        {1, 0, "eCMD_SIGNON"},
        {4, 0, "eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION"},
        {11, 0, "eCMD_SYNC_GRANTED"},
        {16, 0, "eCMD_PING_ACKNOWLEDGE"},
        {21, 0, "eCMD_CLOSE_CLIENT"},
        {101, 0, "eCMD_SCOREBOARD_RESET_nENTRY"},
        {102, 1, "eCMD_CSTRING/eREMOTE_COMMAND_DRIVER_ENTRY_DATA"},
        {102, 6, "eCMD_CSTRING/eREMOTE_COMMAND_START"},
        {102, 7, "eCMD_CSTRING=7"},
        {102, -3, "eCMD_CSTRING=-3"},
        {55, 0, "eCMD=55"},
    };
    for (const structCase& c : cases) EXPECT_EQ(LinkCommandName(c.eCmd, c.nSub), c.pszName);
}

}  // namespace LinkMessageTests
