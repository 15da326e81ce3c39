/*
 * Runs the race formats' option windows modally over the active window. The two-text formats go
 * through RunTextsDialog, which copies the caller's strings into the dialog's logic and back after
 * OK. The US Nationals window takes and returns no values; only its OK or Cancel is reported.
 */
#include "Dialogs/Setup/RaceTypeOptionDlgs.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Setup/RaceTypeCrashAndBurnDlg.h"
#include "Dialogs/Setup/RaceTypeMoveUpDlg.h"
#include "Dialogs/Setup/RaceTypeUSNationalsDlg.h"

#include <QApplication>

namespace {
// Runs one of the two-text dialogs; the texts change only after OK.
template <class TDlg>
bool RunTextsDialog(std::string& strFirst, std::string& strSecond)
{
    TDlg dlg(QApplication::activeWindow());
    // The values are set before DoModal, so the window starts from the caller's texts.
    dlg.Logic().m_strFirst = strFirst;
    dlg.Logic().m_strSecond = strSecond;
    // Cancel returns false with both strings untouched.
    if (dlg.DoModal() != IDOK) return false;
    strFirst = dlg.Logic().m_strFirst;
    strSecond = dlg.Logic().m_strSecond;
    return true;
}
}  // namespace

bool CQtRaceTypeOptionDialogs::ShowMoveUpDialog(std::string& strSeeding, std::string& strAdvancing)
{
    TRACE_ENTER();
    return RunTextsDialog<RaceTypeMoveUpDlg>(strSeeding, strAdvancing);
}

bool CQtRaceTypeOptionDialogs::ShowCrashAndBurnDialog(std::string& strCallsPerStint, std::string& strDuration)
{
    TRACE_ENTER();
    return RunTextsDialog<CRaceTypeCrashAndBurnDlg>(strCallsPerStint, strDuration);
}

bool CQtRaceTypeOptionDialogs::ShowUSNationalsDialog()
{
    TRACE_ENTER();
    CRaceTypeUSNationalsDlg dlg(QApplication::activeWindow());
    return dlg.DoModal() == IDOK;
}
