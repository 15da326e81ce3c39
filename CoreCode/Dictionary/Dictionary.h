// The translation dictionary: every text the user sees is fetched by number
// (1 to 831). Each number has a built-in English text; the translation file
// of the chosen language may override it. A missing translation falls back to
// English, a number outside the range gives "???".
#pragma once

#include "CoreCode/Foundation/Texts/DefaultTexts.h"
#include "CoreCode/Foundation/Texts/LoadedTexts.h"

#include <atomic>
#include <string>
#include <vector>

class CDictionary : public ILoadedTexts
{
public:
    enum { eTextCount = eDefaultTextCount };

    // Creates the dictionary on first use (which loads the translation file).
    // No lock: the first use happens on the GUI thread during start-up.
    static CDictionary* GetInstance();
    // The dictionary when it exists, else nullptr (never creates it).
    static CDictionary* PeekInstance() { return s_pInstance.load(); }
    // Called by the core's wiring at shut-down (CCoreWiring::DestroyServices).
    static void DestroyInstance();
    ~CDictionary();
    CDictionary(const CDictionary&) = delete;
    CDictionary& operator=(const CDictionary&) = delete;

    // The translated text when not empty, else the English; "???" outside 1..count.
    std::string Get(int nNumber) const override;
    // The English text; "???" outside 1..count.
    std::string GetEnglish(int nNumber) const;
    // English text -> its translation (the text itself when there is none).
    std::string Translate(const std::string& strEnglish) const;
    // Translated text -> its English text (the text itself when it is no translation).
    std::string ToEnglish(const std::string& strTranslated) const;
    int GetCount() const { return m_nCount; }

    // Reads the translation file of the language setting (see the .cpp).
    void Load();

    // The built-in English text of a number without loading anything; the
    // empty text outside 1..831.
    static std::string DefaultText(int nNumber);
    // The language folder shipped with the program: the setting's default.
    static std::string DefaultLanguage();
    // The translation file of a language: program folder + "Language/<name>/Dictionary.txt".
    static std::string TranslationFilePath(const std::string& strLanguage);

    // The element parser of translation files: stores at most nMax elements
    // into vecElements (cleared first) and returns how many were stored.
    static int ParseElements(const std::string& strText, std::vector<std::string>& vecElements, int nMax);
    // A text that begins with "Link=" (any case): true with the relative path
    // of its first line.
    static bool GetLinkTarget(const std::string& strText, std::string& strRelativePath);
    // Writes texts as elements of a translation file (each quoted, escaped so
    // that ParseElements reads it back, followed by a comma and a line feed).
    static std::string FormatElements(const std::vector<std::string>& vecTexts);

private:
    CDictionary();
    void MigrateLanguageName();

    static std::atomic<CDictionary*> s_pInstance;
    int m_nCount = 0;
};

// The text of a number as the dictionary gives it (CDictionary::Get); the
// dictionary is created, and its translation file read, on first use. (Where
// a text may be asked before the dictionary exists and must not load it, the
// program's context gives it: AppContext().GetText.)
inline std::string DictionaryText(int nNumber) { return CDictionary::GetInstance()->Get(nNumber); }
// The translations read from the file, number n in entry n; empty when none.
extern std::string TranslatedTextTable[CDictionary::eTextCount + 1];
