// Which messages leave a copy: the client's forwarding and the server's relay.
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "Network/Link/LinkRules.h"

#include <gtest/gtest.h>

namespace LinkRulesTests {

TEST(LinkRulesTest, ForwardingAndRelayOverCommandsOriginsAndScoreboardSharing)
{
    struct structCase
    {
        std::int32_t eCmd;
        std::int32_t nOrigin;
        bool bShared;
        bool bClientForwards;
        ELinkRelay eRelay;
    };
    using R = ELinkRelay;
    const structCase cases[] = {
        // This copy's own messages.
        {eCMD_SYNC_READY, 0, false, true, R::eNotRelayed},
        {eCMD_PING, 0, true, true, R::eNotRelayed},
        {eCMD_CLOSE_SERVER, 0, true, false, R::eNotRelayed},
        {eCMD_CLOSE_CLIENT, 0, true, false, R::eNotRelayed},
        {eCMD_CHAT, 0, false, true, R::eRelayed},
        {eCMD_CSTRING, 0, false, true, R::eRelayed},
        // A row posted while the coordination mode shares no scoreboard never leaves.
        {eCMD_SCOREBOARD_DATA, 0, false, false, R::eUnsharedScoreboard},
        {eCMD_SCOREBOARD_RESET, 0, false, false, R::eUnsharedScoreboard},
        {eCMD_SCOREBOARD_RESET_nENTRY, 0, false, false, R::eUnsharedScoreboard},
        {eCMD_SCOREBOARD_DATA, 0, true, true, R::eRelayed},
        {eCMD_SCOREBOARD_RESET_nENTRY, 0, true, true, R::eRelayed},
        // Received messages: a client never forwards; a server relays 80 and
        // above whatever its own mode.
        {eCMD_SCOREBOARD_DATA, 3, false, false, R::eRelayed},
        {eCMD_CHAT, 3, true, false, R::eRelayed},
        {eCMD_SIGNON, 3, true, false, R::eNotRelayed},
        {eCMD_CLOSE_SERVER, 3, true, false, R::eNotRelayed},
        {79, 3, true, false, R::eNotRelayed},
        {500, 3, false, false, R::eRelayed},
    };
    for (const structCase& c : cases) {
        const std::string strCase = LinkCommandName(c.eCmd) + " origin " + std::to_string(c.nOrigin) +
                                    (c.bShared ? " shared" : " not shared");
        EXPECT_EQ(ClientForwardsMessage(c.eCmd, c.nOrigin, c.bShared), c.bClientForwards) << strCase;
        EXPECT_EQ(ServerRelaysMessage(c.eCmd, c.nOrigin, c.bShared), c.eRelay) << strCase;
    }
    // Relayed to every connection but the arrival one; this copy's to all.
    EXPECT_FALSE(RelayReachesConnection(3, 3));
    EXPECT_TRUE(RelayReachesConnection(3, 4));
    EXPECT_TRUE(RelayReachesConnection(0, 4));
}

}  // namespace LinkRulesTests
