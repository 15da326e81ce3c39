// The published and printed forms of the result dialog's page: the HTML
// result page with its file name and index line, published into the local web
// mirror and the upload queue; the track-record page built from its three
// templates; and the diplomas made from their templates and shown in the
// browser. All read the dialog's list, so they show the rows in the order and
// with the positions on screen. GUI thread.
//
// Texts from the list and the settings are outside text (names, comments,
// classes and events, some from linked copies): they are HTML-escaped where
// they meet markup. Templates, snippets and our own markup stay as they are.
// Every finished page has its non-ASCII characters written as numeric
// references, so it shows right whatever character set a browser assumes.
#pragma once

#include "Dialogs/Logic/Results/ResultDlgLogic.h"

#include <string>

class CReportList;

class CResultWebPage
{
public:
    CResultWebPage(CResultDlgLogic& dlg, CReportList& list) : m_dlg(dlg), m_list(list) {}

    // ---- the result page
    // The "As WEB page" button and the unattended run's publishing step: the
    // page (or the track-record page) into the mirror and the queue, and its
    // line in the result index by the rules of the run.
    void OnBnClickedWeb();
    // "Result00012_R1.htm"; "_" in front when automatic publishing is off.
    std::string GenerateFileName();
    // "Result: <date time> - <event> - [Round n - ]<class> - <race type>".
    std::string GenerateIndexName();
    // The page text; the heading line only for a heading text.
    std::string GridToHTML(const std::string& strFileName, const std::string& strHeading,
                           const std::string& strFooter);
    // The page into the statistics year folder, queued for upload when
    // bUpload: the unattended run asks for it when automatic publishing is
    // on, the run by hand always (its index line links the page). The home
    // path is not used.
    void GridToWEB(const std::string& strHomePath, const std::string& strFileName, const std::string& strHeading,
                   const std::string& strFooter, bool bUpload);
    // "result", or "qualify" for qualifying and Q1-Q2-Q3.
    static std::string IndexClass();

    // ---- the track-record page
    // False (the user told) when a template cannot be loaded; the page is
    // then not made.
    bool RecordToHTML(std::string& strPage);
    // The page with its page values, published as a result page (queued
    // when bUpload). False, with nothing written or queued, when the page
    // could not be made.
    bool RecordToWEB(const std::string& strHomePath, const std::string& strFileName, bool bUpload);

    // ---- diplomas, shown in the browser from "MultiMedia/TempDiploma.htm"
    // Position 1 to the number of rows; other positions make nothing.
    void MakeDiploma(int nPosition);
    // Lane 1 to the number of lanes: the diploma of that row of the lap-record page.
    void MakeTrackRecordDiploma(int nLane);
    static std::string DiplomaFile();

    // ---- placeholders: the list text of the row in the logical column's
    // physical column, escaped; a column the layout does not show gives the
    // empty text. The split form writes every "/" as "<br />".
    void Substitute(std::string& strText, const std::string& strPlaceholder, int nRow, int nLogical);
    void SubstituteWithSplit(std::string& strText, const std::string& strPlaceholder, int nRow, int nLogical);

private:
    std::string Prefix();
    std::string FilePrefix();
    std::string CellText(int nRow, int nLogical);
    // The line of the page in the result index.
    void AddIndexEntry(const std::string& strFileName, const std::string& strIndexText);
    // The diploma's text written, then the file opened in the browser (not
    // after a failed write).
    static void ShowDiploma(const std::string& strText);

    CResultDlgLogic& m_dlg;
    CReportList& m_list;
};
