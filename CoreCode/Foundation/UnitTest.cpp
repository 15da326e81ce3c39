/*
 * Runs the time-parser check and returns a pass or failure line followed by one line per failed
 * check.
 */
#include "CoreCode/Foundation/UnitTest.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"

std::string CUnitTest::Run()
{
    TRACE_ENTER();
    // Reset first, so a repeated run reports only its own failures.
    m_bPassed = true;
    m_strReport.clear();
    TestConvertCsTimeToNumber();
    return (m_bPassed ? "Test OK\n" : "Test *** FAILED ***\n") + m_strReport;
}

void CUnitTest::TestConvertCsTimeToNumber()
{
    TRACE_ENTER();
    if (static_cast<int>(ConvertCsTimeToNumber("30")) != 30) {
        m_bPassed = false;
        m_strReport += "ConvertCsTimeToNumber(\"30\") failed\n";
    }
}
