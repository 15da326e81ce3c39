/*
 * Loads the translation file of the chosen language into the global table of translated texts and
 * answers text lookups by number or by content. Each lookup falls back to the built-in English
 * table. Loading clears the table, renames outdated language settings, then reads the file. It
 * follows at most one "Link=" redirection inside the program folder and parses quoted elements
 * into entries 1 onward. The singleton is created and loaded on first GetInstance. Its destructor
 * withdraws it from the loaded-texts seam.
 */
#include "CoreCode/Dictionary/Dictionary.h"

#include "CoreCode/Dictionary/LanguageSetting.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Settings/SettingsDefaults.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Files/TextCodec.h"

#include <filesystem>
#include <sys/stat.h>

// Entry 0 is never written or read; entries 1..count hold translations, and an empty entry means
// "use English".
std::string TranslatedTextTable[CDictionary::eTextCount + 1];

std::atomic<CDictionary*> CDictionary::s_pInstance{nullptr};

namespace {
const char* const kUnableToLocate = "Unable to locate the language translation file: ";

// Reads a translation file as text; false when it is no readable regular file.
bool ReadTranslationFile(const std::string& strPath, std::string& strText)
{
    TRACE_ENTER();
    strText.clear();
    struct stat st {};
    // The stat check rejects missing paths and directories before the file is opened.
    if (::stat(ToNativePath(strPath).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    CTextFile file;
    return file.Open(strPath, CTextFile::modeRead) && file.ReadAll(strText);
}

// A linked file must stay inside the program folder: relative, no "..".
bool IsSafeRelativePath(const std::string& strRelativePath)
{
    const std::filesystem::path path(ToNativePath(strRelativePath));
    // Checks every path component, so "a/../b" is rejected while "./x" or "sub/x" is accepted.
    if (path.empty() || path.is_absolute()) return false;
    for (const auto& part : path)
        if (part == "..") return false;
    return true;
}

}  // namespace

CDictionary::CDictionary()
{
    Load();
}

CDictionary::~CDictionary()
{
    // Withdraws this dictionary from the seam before the memory goes, so later lookups do not
    // reach a freed object.
    CLoadedTextsSeam::Remove(this);
    CDictionary* pThis = this;
    // Clears the instance only if it still points here. After DestroyInstance has already
    // exchanged it to null, this does nothing.
    s_pInstance.compare_exchange_strong(pThis, nullptr);
}

CDictionary* CDictionary::GetInstance()
{
    CDictionary* p = s_pInstance.load();
    if (!p) {
        // The constructor loads the file, so the dictionary is filled before it is published.
        p = new CDictionary();
        s_pInstance.store(p);
        // The foundation's default context gives its texts from now on.
        CLoadedTextsSeam::InstallIfNone(p);
    }
    return p;
}

void CDictionary::DestroyInstance()
{
    delete s_pInstance.exchange(nullptr);
}

std::string CDictionary::DefaultLanguage()
{
    return ::DefaultLanguage();
}

std::string CDictionary::DefaultText(int nNumber) { return ::DefaultText(nNumber); }

std::string CDictionary::Get(int nNumber) const
{
    if (nNumber < 1 || nNumber > m_nCount) return "???";
    const std::string& strTranslated = TranslatedTextTable[nNumber];
    return strTranslated.empty() ? std::string(DefaultTextTable[nNumber]) : strTranslated;
}

std::string CDictionary::GetEnglish(int nNumber) const
{
    if (nNumber < 1 || nNumber > m_nCount) return "???";
    return DefaultTextTable[nNumber];
}

std::string CDictionary::Translate(const std::string& strEnglish) const
{
    TRACE_ENTER();
    // The empty text is left alone: it would otherwise find the first unused number.
    if (strEnglish.empty()) return strEnglish;
    // Linear scan: when two numbers share an English text, the first number's translation is used.
    for (int n = 1; n <= m_nCount; ++n) {
        if (strEnglish == DefaultTextTable[n])
            return TranslatedTextTable[n].empty() ? strEnglish : TranslatedTextTable[n];
    }
    return strEnglish;
}

std::string CDictionary::ToEnglish(const std::string& strTranslated) const
{
    TRACE_ENTER();
    // Only real translations are compared: an empty entry means "no translation".
    if (strTranslated.empty()) return strTranslated;
    for (int n = 1; n <= m_nCount; ++n) {
        // The first number whose translation matches gives the English text, so duplicate
        // translations map to the lowest number.
        if (TranslatedTextTable[n] == strTranslated) return DefaultTextTable[n];
    }
    return strTranslated;
}

std::string CDictionary::TranslationFilePath(const std::string& strLanguage)
{
    return AppContext().GetProgramPath() + "Language/" + strLanguage + "/Dictionary.txt";
}

void CDictionary::MigrateLanguageName()
{
    TRACE_ENTER();
    // Runs before the file path is built, so a renamed setting already loads from the new language
    // folder.
    if (LanguageSetting().Get() == "Dansk dame stemme") {
        LanguageSetting().Set("Dansk dame stemme - Voxa");
        BxMessageBox("Version update: 'Dansk dame stemme' er udg\xC3\xA5" "et.\nBrexovant skifter til 'Dansk dame stemme - Voxa'",
                     MB_OK);
    }
    if (LanguageSetting().Get() == "English female voice") {
        LanguageSetting().Set("English female voice - Voxa");
        BxMessageBox("Version update: 'English female voice' is no longer supported.\n"
                     "Brexovant will change to 'English female voice - Voxa'",
                     MB_OK);
    }
}

void CDictionary::Load()
{
    TRACE_ENTER();
    m_nCount = eTextCount;
    // Clearing first means any failed read below leaves every lookup on English.
    for (std::string& strText : TranslatedTextTable) strText.clear();
    MigrateLanguageName();

    std::string strPath = TranslationFilePath(LanguageSetting().Get());
    std::string strText;
    if (!ReadTranslationFile(strPath, strText)) {
        BxMessageBox(kUnableToLocate + ToNativePath(strPath) + "\n", MB_OK);
        return;
    }

    // One redirection to another file under the program folder.
    std::string strLink;
    if (GetLinkTarget(strText, strLink)) {
        // The link is joined to the program folder before its safety check. The check then rejects
        // absolute paths and "..", and the message shows the joined path either way.
        strPath = AppContext().GetProgramPath() + ToNativePath(strLink);
        if (!IsSafeRelativePath(strLink) || !ReadTranslationFile(strPath, strText)) {
            BxMessageBox(kUnableToLocate + ToNativePath(strPath) + "\n", MB_OK);
            return;
        }
    }

    std::vector<std::string> vecElements;
    const int nStored = ParseElements(strText, vecElements, m_nCount);
    // nStored never exceeds m_nCount, so the last index written is at most eTextCount, inside the
    // table.
    for (int i = 0; i < nStored; ++i) TranslatedTextTable[i + 1] = std::move(vecElements[static_cast<size_t>(i)]);

    // A complete file leaves out the last number, which is empty.
    if (nStored + 1 != m_nCount) {
        BxMessageBox("The language translation file " + ToNativePath(strPath) + "\nhas " + std::to_string(nStored + 1) +
                         " elements. " + std::to_string(m_nCount) + " was expected.\n",
                     MB_OK);
    }
}

bool CDictionary::GetLinkTarget(const std::string& strText, std::string& strRelativePath)
{
    TRACE_ENTER();
    strRelativePath.clear();
    // substr copes with texts shorter than five characters, so a short file is simply not a link.
    if (!EqualsNoCase(strText.substr(0, 5), "Link=")) return false;
    const size_t nLineFeed = strText.find('\n', 5);
    strRelativePath = nLineFeed == std::string::npos ? strText.substr(5) : strText.substr(5, nLineFeed - 5);
    // Strips one carriage return so that files with CRLF line ends give a clean path.
    if (!strRelativePath.empty() && strRelativePath.back() == '\r') strRelativePath.pop_back();
    return true;
}

int CDictionary::ParseElements(const std::string& strText, std::vector<std::string>& vecElements, int nMax)
{
    TRACE_ENTER();
    vecElements.clear();
    int nStored = 0;
    bool bQuoted = false;
    std::string strCurrent;
    const size_t nLength = strText.size();
    for (size_t i = 0; i < nLength; ++i) {
        const char c = strText[i];
        // A quote toggles quoting. Outside quotes, every character except ',' is ignored,
        // including blanks and line breaks.
        if (c == '"') {
            bQuoted = !bQuoted;
        } else if (bQuoted) {
            if (c == '\\') {
                if (i + 1 < nLength) {
                    ++i;
                    // "\n" becomes a line feed, and any other escaped character is taken
                    // literally, so "\"" gives a quote and "\\" a backslash.
                    strCurrent += strText[i] == 'n' ? '\n' : strText[i];
                }
            } else {
                strCurrent += c;
            }
        } else if (c == ',') {
            // An empty pair of quotes followed by a comma stores an empty element, which still
            // counts as a number.
            if (nStored < nMax) {
                vecElements.push_back(strCurrent);
                ++nStored;
            }
            strCurrent.clear();
        }
    }
    // A last element without a comma is kept only when it is not empty.
    if (!strCurrent.empty() && nStored < nMax) {
        vecElements.push_back(strCurrent);
        ++nStored;
    }
    return nStored;
}

std::string CDictionary::FormatElements(const std::vector<std::string>& vecTexts)
{
    TRACE_ENTER();
    std::string strOut;
    for (const std::string& strText : vecTexts) {
        strOut += '"';
        for (char c : strText) {
            if (c == '\\') strOut += "\\\\";
            else if (c == '"') strOut += "\\\"";
            else if (c == '\n') strOut += "\\n";
            else strOut += c;
        }
        // Every element ends with a comma and a line feed. ParseElements ignores the line feed
        // because it lies outside quotes.
        strOut += "\",\n";
    }
    return strOut;
}
