/*
 * Tests the FTP listing parser on single lines in Unix and DOS form and on a whole reply, then
 * tests the remote path resolver. For each line, the table gives whether it is accepted and, if
 * so, the name and folder flag. Rejected lines include summary lines, "." and "..", names with
 * parent steps or control characters, a missing name, and a missing or non-numeric size. Resolve
 * keeps every result inside the login folder: an absolute name is placed under it, and ".." stops
 * there.
 */
#include "Transfer/FTPListing.h"
#include "Transfer/RemotePath.h"

#include <gtest/gtest.h>

namespace FTPListingTests {

TEST(FTPListing, LinesOfBothForms)
{
    struct Case {
        const char* line;
        bool ok;
        const char* name;
        bool folder;
    };
    const Case cases[] = {
        // pyftpdlib
        {"drwxrwxrwx   2 owner    group        4096 Dec 14 17:05 Statistics\r\n", true, "Statistics", true},
        {"-rw-rw-rw-   1 owner    group      204800 Dec 14 17:05 ZeruRudado.htm\r\n", true, "ZeruRudado.htm", false},
        // vsftpd: numeric owners, a year in place of the time, names with blanks and '#'
        {"drwxr-xr-x    2 1001     1001         4096 Dec 14  2025 sub dir", true, "sub dir", true},
        {"-rw-r--r--    1 1001     1001           12 Jan  3 09:15 a b#c.htm", true, "a b#c.htm", false},
        {"-rw-r--r--    1 1001     1001           12 Jan  3 09:15  leading blank", true, " leading blank", false},
        // a name that looks like a date after the date
        {"-rw-r--r-- 1 o g 5 Dec 14 17:05 Jan 1 2020 x", true, "Jan 1 2020 x", false},
        // no group column
        {"-rw-r--r-- 1 owner 5 Dec 14 17:05 nogroup.txt", true, "nogroup.txt", false},
        // a link is a file, named without its target
        {"lrwxrwxrwx    1 1001     1001            6 Dec 14 17:05 link -> target", true, "link", false},
        // DOS form
        {"12-14-26  05:05PM       <DIR>          Statistics", true, "Statistics", true},
        {"12-14-2026  17:05               204800 index page.htm", true, "index page.htm", false},
        // nothing usable
        {"total 8", false, "", false},
        {"", false, "", false},
        {"drwxr-xr-x 2 o g 0 Jan 1 2024 .", false, "", false},
        {"drwxr-xr-x 2 o g 0 Jan 1 2024 ..", false, "", false},
        {"lrwxrwxrwx 1 o g 9 Dec 14 17:05   ->  target", false, "", false},
        {"-rw-r--r-- 1 o g 3 Jan 1 2024 ../../etc/passwd", false, "", false},
        {"-rw-r--r-- 1 o g 3 Jan 1 2024 a\x01" "b", false, "", false},
        {"-rw-r--r-- 1 o g 3 Jan 1 2024", false, "", false},
        {"-rw-r--r-- 1 o g x Jan 1 2024 sizeless", false, "", false},
        {"12-14-26  05:05PM  <LINK>  odd", false, "", false},
        {"type=file;size=5; name.txt", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        structFTPListEntry entry;
        // Entries of rejected lines are not checked, because only acceptance matters for them.
        ASSERT_EQ(CFTPListing::ParseLine(c.line, entry), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(entry.strName, c.name);
        EXPECT_EQ(entry.bFolder, c.folder);
    }
}

TEST(FTPListing, WholeReplyKeepsLineOrderAndSkipsTheRest)
{
    const std::string reply =
        "total 12\r\n"
        "-rw-r--r-- 1 o g 5 Dec 14 17:05 b.htm\r\n"
        "drwxr-xr-x 2 o g 0 Dec 14 17:05 .\r\n"
        "drwxr-xr-x 2 o g 0 Dec 14 17:05 sub\r\n"
        "-rw-r--r-- 1 o g 5 Dec 14 17:05 a.htm";
    // The "total" line and the "." entry are dropped, and the rest keep their order in the reply,
    // not an alphabetical one.
    const auto entries = CFTPListing::Parse(reply);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].strName, "b.htm");
    EXPECT_EQ(entries[1].strName, "sub");
    EXPECT_TRUE(entries[1].bFolder);
    EXPECT_EQ(entries[2].strName, "a.htm");
}

TEST(RemotePath, NamesResolveInsideTheLoginFolder)
{
    struct Case {
        const char* login;
        const char* current;
        const char* name;
        const char* path;
    };
    // An absolute name already inside the login folder stays as it is. Any other absolute name,
    // even another home folder, is appended under the login folder, and an empty name gives the
    // current folder.
    const Case cases[] = {
        {"/home/u", "/home/u/site", "index.htm", "/home/u/site/index.htm"},
        {"/home/u", "/home/u/site", "/home/u/x", "/home/u/x"},
        {"/home/u", "/home/u/site", "/home/u", "/home/u"},
        {"/home/u", "/home/u/site", "/www", "/home/u/www"},
        {"/home/u", "/home/u/site", "/home/user2/x", "/home/u/home/user2/x"},
        {"/home/u", "/home/u/site", "", "/home/u/site"},
        {"/home/u", "/home/u/site", "..", "/home/u"},
        {"/home/u", "/home/u/site", "a/./b/../c//d", "/home/u/site/a/c/d"},
        {"/", "/", "..", "/"},
        {"/", "/", "/ZeruRudado/x.htm", "/ZeruRudado/x.htm"},
        {"/", "/a", "b c#d", "/a/b c#d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        ASSERT_TRUE(CRemotePath::Resolve(c.login, c.current, c.name, path));
        EXPECT_EQ(path, c.path);
    }
    std::string path;
    // A name carrying a line break is refused outright, with no path produced.
    EXPECT_FALSE(CRemotePath::Resolve("/", "/", "x\r\nDELE y", path));
}

}  // namespace FTPListingTests
