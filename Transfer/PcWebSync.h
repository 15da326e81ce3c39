// The PC-to-web synchronisation: lists the published pages of the local
// mirror and of the site on the server, tells the user how many are missing
// on each side, and on confirmation copies every missing page to the side
// that lacks it. Pages are only added, never deleted; the one exception are
// the pages the program writes itself (the result index pages and the site's
// start page), which replace the server's copy when it differs, so that the
// site's index always links every page it has. Every page a result index in
// the mirror links takes part, also one whose name begins with "_" (published
// by hand), and a new site gets its start page and the live page's last copy.
//
// Network work: the publishing window runs it off the GUI thread; its boxes
// go through the user-prompt service and its status lines through
// IWebStatusLine.
#pragma once

#include "Transfer/WebPublishParams.h"
#include "Transfer/WebStatusLine.h"

#include <string>
#include <vector>

class IFileTransfer;

class CPcWebSync
{
public:
    virtual ~CPcWebSync() = default;

    // The pages of the local mirror relative to it, '\' between folder levels.
    std::vector<std::string> localFiles;
    // The pages under the remote home as listed, '/' between folder levels.
    std::vector<std::string> webFiles;
    // Pages on the server the mirror lacks ('\' form) and pages in the
    // mirror the server lacks ('/' form).
    std::vector<std::string> missingOnDisk;
    std::vector<std::string> missingOnWeb;
    // The pages the program writes itself that the server holds in another
    // version (the site's start and live pages also when it lacks them): the
    // name below the home ('/' form) and the local file it is sent from.
    struct structOwnPage
    {
        std::string strName;
        std::string strLocal;
        bool operator==(const structOwnPage&) const = default;
    };
    std::vector<structOwnPage> replaceOnWeb;
    // The site's start page when the mirror holds another version than the
    // one the site gets (the loader page of the web-cam mode): the name in
    // the mirror and the file it is copied from.
    std::vector<structOwnPage> replaceOnDisk;
    // The server and home folder of the run, as the report names them.
    std::string strWhere;
    // The pages the mirror's result index pages link ('/' form below the home).
    std::vector<std::string> linkedPages;
    // Whose status line shows the copying; not owned (null: none).
    IWebStatusLine* dialog = nullptr;

    // The whole run: logon, compare, report, copy on OK, disconnect. Every
    // value is the record's, as the publishing window shows it (the home
    // folder normalised as storing would), stored or not.
    void Run(WebPublishParams params, IWebStatusLine* pDialog);
    // The server and folder a run works on, for its report.
    static std::string WhereText(const WebPublishParams& params);
    // Fills the lists; true when a page is missing on either side or one of
    // the program's own pages is out of date on the server.
    bool Compare(IFileTransfer* pTransfer, const WebPublishParams& params);
    // The pages the mirror's result index pages link that the mirror holds,
    // into linkedPages and (when not listed yet) localFiles.
    void AddLinkedPages(const std::string& strMirror);
    // The result index pages (the mirror's "BrexovantResultLink*.htm"), the
    // site's start page (the loader page of the web-cam mode) and the live
    // page's last copy, checked against the server's: into replaceOnWeb.
    void FindOutdatedOwnPages(IFileTransfer* pTransfer, const WebPublishParams& params);
    // A name of the mirror's home folder that is a result index page.
    static bool IsResultIndexPage(const std::string& strName);
    // The pages a result index links, as names below the home ('/' form):
    // relative references only, each once, in the page's order.
    static std::vector<std::string> LinkedNames(const std::string& strIndexPage);
    void ListLocalFiles(const std::string& strRoot, const std::string& strRelative, std::vector<std::string>& list);
    void ListWebFiles(IFileTransfer* pTransfer, const std::string& strHome, const std::string& strRelative,
                      std::vector<std::string>& list);
    // True for a name that takes no part: a file name with a leading '_', no
    // ".htm" end, or one of the site pages. The site's shared files in the home folder
    // (style sheet, pictures, script: CPublish::SharedSiteFiles) take part,
    // so that a site whose pages are there also has what they show.
    static bool IsExcluded(const std::string& strName);
    // One of the site's shared files (a name in the home folder).
    static bool IsSharedSiteFile(const std::string& strName);
    // The source entries that do not occur in the reference, in order.
    static void FindMissing(std::vector<std::string>& result, const std::vector<std::string>& source,
                            const std::vector<std::string>& reference);
    void BuildMissingLists();
    // One list of the report: the title, then at most nMax entries, then "...".
    static std::string FormatFileList(const std::string& strTitle, const std::vector<std::string>& list, int nMax);
    // The report shown before the copies.
    std::string ReportText() const;
    void Synchronise(IFileTransfer* pTransfer, const WebPublishParams& params);
    // False when a folder could not be made (the remaining pages are not sent).
    bool CopyToWeb(IFileTransfer* pTransfer, const std::vector<std::string>& list, const std::string& strMirror,
                   const std::string& strHome);
    void CopyToDisk(IFileTransfer* pTransfer, const std::vector<std::string>& list, const std::string& strHome,
                    const std::string& strMirror);
    // Sends each own page over the server's copy; false when a folder could
    // not be made (the remaining pages are not sent).
    bool ReplaceOnWeb(IFileTransfer* pTransfer, const std::vector<structOwnPage>& list, const std::string& strHome);

    // A relative page name fit to be joined to the mirror: no empty, "." or
    // ".." level, no leading separator, no drive prefix, no control
    // character ('/' and '\' both separate levels).
    static bool IsSafeRelativeName(const std::string& strName);
    // The mirror path of a relative name when it stays inside the mirror
    // (symbolic links resolved) and is not itself a symbolic link; else empty.
    static std::string PathInsideMirror(const std::string& strMirror, const std::string& strName);
    // A status line: the prefix, then the path with a line break and two
    // blanks before each separator.
    static std::string StatusText(const std::string& strPrefix, const std::string& strPath, char cSeparator);

private:
    void SetStatus(const std::string& strText);
    // One local file to a remote path "/" + home + name: the folders made,
    // the status line, the send. False when the folder could not be made.
    bool SendToWeb(IFileTransfer* pTransfer, const std::string& strLocal, const std::string& strRemote);

    // Every name the server listed below the home, taking part or not.
    std::vector<std::string> m_webListing;
};
