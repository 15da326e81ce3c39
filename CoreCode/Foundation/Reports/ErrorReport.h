// Error reports: the file a failed check leaves behind (the message, the
// place, the trace ring and the settings and entry files, secrets hidden), and
// the one the director asks for with a description of their own. Named
// "ErrorReport_yymmdd_hhmmss.txt" in the data folder.
#pragma once

#include "CoreCode/Foundation/Reports/TraceLog.h"

#include <string>

class CErrorReport
{
public:
    // Data folder + "ErrorReport_%02d%02d%02d_%02d%02d%02d.txt" of the time now.
    static std::string MakeReportFileName();
    static void WriteErrorReport(const std::string& strFileName, const std::string& strMessage,
                                 const SourceLocation* pWhere);
    static void WriteUserErrorReport(const std::string& strFileName, const std::string& strDescription);
    // Replaces the values of secret settings in a copy of an INI file's text.
    static std::string HideSecrets(const std::string& strIniText);

    // The report of a failed check under a name of the time now, as the
    // trace ring's fatal report hook asks for it; gives the name.
    static std::string WriteFatalReport(const std::string& strMessage, const SourceLocation* pWhere);
    // That, as the hook's function (for installing it).
    static CFatalReportHook::Function& FatalReportWriter();
};
