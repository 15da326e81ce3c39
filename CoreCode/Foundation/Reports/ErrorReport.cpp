/*
 * Assembles error reports as one text and writes it whole. The text holds a header with the file
 * name and version, the message and place, the trace ring, and the settings file with secret
 * values masked, followed by the entry file. Fatal reports take a time-based name and return it,
 * and FatalReportWriter hands the trace ring's hook that writer.
 */
#include "CoreCode/Foundation/Reports/ErrorReport.h"

#include "BuildConfig.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "Platform/Files/TextCodec.h"
#include "Platform/TimeAndThreads/Calendar.h"

#include <cstdio>

namespace {
// Keys are compared with EqualsNoCase after trimming blanks, so "  password\t=" matches too.
const char* const kSecretKeys[] = {"FTPPassword", "Password"};
const char* const kSecretMark = "(not shown)";
}  // namespace

std::string CErrorReport::MakeReportFileName()
{
    const structLocalTime t = GetLocalTimeNow();
    char buf[64];
    // The year modulo 100 keeps the name's date part at two digits.
    std::snprintf(buf, sizeof buf, "ErrorReport_%02d%02d%02d_%02d%02d%02d.txt", t.nYear % 100, t.nMonth, t.nDay,
                  t.nHour, t.nMinute, t.nSecond);
    return AppContext().GetDataPath() + buf;
}

std::string CErrorReport::HideSecrets(const std::string& strIniText)
{
    std::string strOut;
    strOut.reserve(strIniText.size());
    size_t nPos = 0;
    // The text is cut into lines, each keeping its own line end, so the output preserves the
    // input's line ends.
    while (nPos < strIniText.size()) {
        size_t nEnd = strIniText.find('\n', nPos);
        size_t nNext = nEnd == std::string::npos ? strIniText.size() : nEnd + 1;
        std::string strLine = strIniText.substr(nPos, nNext - nPos);
        size_t nEq = strLine.find('=');
        if (nEq != std::string::npos) {
            const std::string strKey = CUtil::Trim(strLine.substr(0, nEq), " \t");
            for (const char* pszSecret : kSecretKeys) {
                if (EqualsNoCase(strKey, pszSecret)) {
                    // With "Password = abc\r\n", the '=' sits at index 9, the line becomes
                    // "Password =(not shown)\r\n", and its "\r\n" is kept. A last line without a
                    // newline gets no end.
                    std::string strEol =
                        (!strLine.empty() && strLine.back() == '\n')
                            ? (strLine.size() >= 2 && strLine[strLine.size() - 2] == '\r' ? "\r\n" : "\n")
                            : "";
                    strLine = strLine.substr(0, nEq + 1) + kSecretMark + strEol;
                    break;
                }
            }
        }
        strOut += strLine;
        nPos = nNext;
    }
    return strOut;
}

void CErrorReport::WriteErrorReport(const std::string& strFileName, const std::string& strMessage,
                                    const SourceLocation* pWhere)
{
    IAppContext& ctx = AppContext();
    std::string strText = "This is an automated error report: " + strFileName;
    strText += "\nMade from Brexovant version = " + ctx.GetVersion();
    strText += "\n(Please mail this file to '" + std::string(BREXOVANT_SUPPORT_EMAIL) +
               "' so that the error might be fixed)\n";
    strText += "\nError: " + strMessage + "\n";
    strText += CTraceLog::LocationText(pWhere);
    strText += "\n*** Trace ***\n";
    // Without a trace instance, the trace section stays empty.
    if (CTraceLog* pTrace = CTraceLog::GetInstance()) strText += pTrace->GetFullTrace();
    strText += "\n\n*** Brexovant.ini ***\n" + HideSecrets(ReadWholeTextFile(ctx.GetIniFileName()));
    // The entry file is copied as it is read; only the settings file goes through HideSecrets.
    strText += "\n\n*** BrexovantEntry.ini ***\n" + ReadWholeTextFile(ctx.GetDataPath() + "BrexovantEntry.ini");
    WriteTextFile(strFileName, strText, true);
}

void CErrorReport::WriteUserErrorReport(const std::string& strFileName, const std::string& strDescription)
{
    std::string strMessage =
        strDescription.empty() ? std::string("(User generated error report)") : "User description:\n" + strDescription;
    WriteErrorReport(strFileName, strMessage, nullptr);
}

std::string CErrorReport::WriteFatalReport(const std::string& strMessage, const SourceLocation* pWhere)
{
    const std::string strName = MakeReportFileName();
    WriteErrorReport(strName, strMessage, pWhere);
    return strName;
}

CFatalReportHook::Function& CErrorReport::FatalReportWriter()
{
    // The static is made on the first call and a reference to it is returned, so whatever installs
    // or replaces the hook's function acts on this one object.
    static CFatalReportHook::Function s_writer(&CErrorReport::WriteFatalReport);
    return s_writer;
}
