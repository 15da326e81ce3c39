// The pages the upload queue keeps for a web server that does not answer, on
// disk: a small list in the data folder ("KeptWebPages.txt"), so that a close
// of the program loses none of them and the next start sends them first.
//
// The list names each page's local file and where it goes on the server; the
// pages themselves stay where they are (the local mirror). A page the queue
// holds only as text (the live page) is listed by its copy in the mirror,
// which is written with the list. The list is put in place whole, through the
// file-write service, and removed once nothing is kept.
//
// The list holds only pages of the local mirror going to the site's home
// folder (the setting FTPHomePath, as stored) or below it, and never has a
// page deleted after its send. The file is read back as outside input: a line
// that is not such a page (a local file outside the mirror, a server folder
// outside the home) is refused; a list with such a line is kept as NAME.bad
// and named to the director, and every good line is still taken. A list
// without a good line is moved aside as NAME.bad. The list is read with a
// bound on a line and on the whole: a line longer than any the program
// writes is refused as above, and a list larger than any it writes is not
// read at all: it is moved aside as NAME.bad and named.
#pragma once

#include "Transfer/UploadQueue.h"

#include <deque>
#include <string>
#include <vector>

class CKeptPages
{
public:
    // The most a line of the list holds (a page's local folder and name and
    // its server folder and name, with the flags), and the most the list
    // holds; the program never writes more, and refuses more as damaged.
    static constexpr size_t kMostLineBytes = 16 * 1024;
    static constexpr size_t kMostListBytes = 4 * 1024 * 1024;

    // The list's place: the data folder + "KeptWebPages.txt".
    static std::string Path();

    // A unit the list holds: a page of the mirror (a text unit by its mirror
    // copy) for the home folder or below it, whose line fits the bound.
    static bool IsListed(const _ftpWorkUnit& unit, const std::string& strMirrorPath, const std::string& strHomePath);
    // The list's text for the units it holds (the others are left out: the
    // next update of their page sends them anew), up to the list's bound
    // (what is past it is left to PC-Web Sync).
    static std::string Format(const std::deque<_ftpWorkUnit>& units, const std::string& strMirrorPath,
                              const std::string& strHomePath);
    // The units of a list's text, as file units. nBadLine: the first line
    // (counted from 1) that is no kept page, 0 when every line is one.
    static std::vector<_ftpWorkUnit> Parse(const std::string& strText, const std::string& strMirrorPath,
                                           const std::string& strHomePath, int& nBadLine);

    // Hands the list of the units to the file-write service: the mirror
    // copies of the text units, then the list whole; no units: the list is
    // removed. A failed write is told to the director.
    static void Save(const std::deque<_ftpWorkUnit>& units, const std::string& strHomePath);
    // The list's units (none when there is no list). A damaged list is kept
    // as NAME.bad and told to the director; its good lines are taken.
    static std::vector<_ftpWorkUnit> Load(const std::string& strHomePath);

    // The director is told of a damaged list, or of one larger than the
    // bound, which is not read.
    static std::string DamagedText(const std::string& strPath, int nBadLine, size_t nTaken);
    static std::string TooLargeText(const std::string& strPath);
    // The close question's addition for pages still waiting (empty for none).
    static std::string WaitingText(size_t nWaiting);
};
