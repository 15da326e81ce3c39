// The PC-to-web synchronisation: lists the published pages of the local
// mirror and of the site on the server, tells the user how many are missing
// on each side, and on confirmation copies every missing page to the side
// that lacks it. Pages are only added, never deleted or overwritten.
//
// Network work: the publishing window runs it off the GUI thread; its boxes
// go through the user-prompt service and its status lines through
// IWebStatusLine.
#pragma once

#include "Transfer/Publish.h"

#include <string>
#include <vector>

class IFileTransfer;

// The status line of the publishing window: shows the text, hides the line
// for the empty text. The do-nothing form shows nothing.
class IWebStatusLine
{
public:
    virtual ~IWebStatusLine() = default;
    virtual void SetStatusLine(const std::string& /*strText*/) {}
};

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
    // Whose status line shows the copying; not owned (null: none).
    IWebStatusLine* dialog = nullptr;

    // The whole run: logon, compare, report, copy on OK, disconnect.
    void Run(WebPublishParams params, IWebStatusLine* pDialog);
    // Fills the four lists; true when a page is missing on either side.
    bool Compare(IFileTransfer* pTransfer, const WebPublishParams& params);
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
    void CopyToWeb(IFileTransfer* pTransfer, const std::vector<std::string>& list, const std::string& strMirror,
                   const std::string& strHome);
    void CopyToDisk(IFileTransfer* pTransfer, const std::vector<std::string>& list, const std::string& strHome,
                    const std::string& strMirror);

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
};
