// The self-test of the time parser offered by the service-test dialog.
#pragma once

#include <string>

class CUnitTest
{
public:
    // "Test OK\n" or "Test *** FAILED ***\n", followed by the report.
    std::string Run();
    void TestConvertCsTimeToNumber();

    std::string m_strReport;
    bool m_bPassed = true;
};
