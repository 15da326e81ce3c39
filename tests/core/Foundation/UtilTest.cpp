#include "CoreCode/Foundation/Util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace UtilTests {

TEST(Util, ConvertCsTimeToNumber)
{
    struct Case { const char* text; double expected; };
    const std::vector<Case> cases = {
        {"30", 30.0},
        {" 12,5", 12.5},
        {"12.5", 12.5},
        {"-1.5", -1.5},
        {"1-2", 1.0},
        {"abc", 0.0},
        {"---", 0.0},
        {"   ", 0.0},
        {"", 0.0},
        {"1:30", 90.00000238418579},
        {"1:30:00", 5400.000357627874},
        {"2.5xyz", 2.5},
        {"1.2.3", 1.23},
        {"007", 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(CUtil::ConvertCsTimeToNumber(c.text), c.expected);
    }
    EXPECT_FALSE(std::signbit(ConvertCsTimeToNumber("---")));
}

TEST(Util, PasswordScrambler)
{
    const std::vector<std::string> clears = {"", "a", "secret password", "P\xC3\xA6ssw\xC3\xB8rd \xE2\x82\xAC",
                                             std::string(300, 'x'), "=;[]\"'"};
    for (const std::string& clear : clears) {
        SCOPED_TRACE(clear);
        const std::string stored = CUtil::ScramblePassword(clear);
        ASSERT_EQ(stored.size(), clear.size() * 2);
        EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        if (clear.size() > 2) {
            EXPECT_EQ(stored.find(clear), std::string::npos);
        }
        EXPECT_EQ(CUtil::UnscramblePassword(stored), clear);
    }
    // Repeated characters do not give repeated digits.
    const std::string s = CUtil::ScramblePassword("aaaa");
    EXPECT_NE(s.substr(0, 2), s.substr(2, 2));

    // The wide form: "*" and four digits per UTF-16 unit, with the same masks.
    const std::string narrow = CUtil::ScramblePassword("Ab\xC3\xA6");  // A, b, then the two bytes of "æ"
    std::string wide = "*00" + narrow.substr(0, 2) + "00" + narrow.substr(2, 2);
    char buf[8];
    // "æ" is U+00E6: its unit scrambled with the third mask (the mask of the third byte).
    const unsigned mask3 = static_cast<unsigned>(std::stoul(narrow.substr(4, 2), nullptr, 16)) ^ 0xC3u;
    std::snprintf(buf, sizeof buf, "%04X", 0xE6u ^ mask3);
    wide += buf;
    EXPECT_EQ(CUtil::UnscramblePassword(wide), "Ab\xC3\xA6");

    // What is no scramble gives the clear text of its leading valid part.
    EXPECT_EQ(CUtil::UnscramblePassword(narrow.substr(0, 2) + "zz" + narrow.substr(4)), "A");
    EXPECT_EQ(CUtil::UnscramblePassword(narrow.substr(0, 3)), "A");
    EXPECT_EQ(CUtil::UnscramblePassword("plain text"), "");
}

}  // namespace UtilTests
