/*
 * Each call builds a throwaway CPrintListCtrl and copies the layout settings into its
 * CPrintListLayout base. It then prints with the active window as owner, so no printer is kept
 * between prints.
 */
#include "Dialogs/Common/QtListPrinting.h"

#include "Dialogs/Common/PrintListCtrl.h"

#include <QApplication>

bool CQtListPrinting::Print(const CPrintListLayout& settings, CReportList& list, const std::string& strTitle)
{
    CPrintListCtrl print;
    static_cast<CPrintListLayout&>(print) = settings;
    return print.Print(&list, strTitle, QApplication::activeWindow());
}

bool CQtListPrinting::PrintDirect(const CPrintListLayout& settings, CReportList& list, const std::string& strTitle,
                                  bool bSilent)
{
    CPrintListCtrl print;
    static_cast<CPrintListLayout&>(print) = settings;
    return print.PrintDirect(&list, strTitle, bSilent, QApplication::activeWindow());
}
