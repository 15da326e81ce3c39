/*
 * Builds the prompt naming the report file, then takes a fresh report file name, asks the user for
 * a description and writes the report only when one is given.
 */
#include "Dialogs/Logic/Common/UserErrorReport.h"

#include "BuildConfig.h"
#include "CoreCode/Foundation/Reports/ErrorReport.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"

std::string UserErrorReportPrompt(const std::string& strFileName)
{
    return "An error report will be generated with the name:\n" + strFileName +
           "\n\nPlease send this file to '" + std::string(BREXOVANT_SUPPORT_EMAIL) +
           "' and describe the issue in the field below.";
}

std::string GenerateUserErrorReport()
{
    TRACE_ENTER();
    const std::string strFileName = CErrorReport::MakeReportFileName();
    std::optional<std::string> description = UserPrompt().PromptErrorDescription(UserErrorReportPrompt(strFileName));
    // Cancel yields no description: nothing is written, and the empty name tells the caller so.
    if (!description) return std::string();
    CErrorReport::WriteUserErrorReport(strFileName, *description);
    return strFileName;
}
