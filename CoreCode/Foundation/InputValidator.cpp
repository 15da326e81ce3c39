/*
 * Character checks on input text, each made in one pass over the characters, plus a lazily created
 * instance that DestroyInstance deletes.
 */
#include "CoreCode/Foundation/InputValidator.h"

CInputValidator* CInputValidator::s_pInstance = nullptr;

CInputValidator* CInputValidator::GetInstance()
{
    // The instance is made on first use and is not guarded against two threads calling at once.
    if (!s_pInstance) s_pInstance = new CInputValidator();
    return s_pInstance;
}

void CInputValidator::DestroyInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

bool CInputValidator::IsNumber(const std::string& strText)
{
    int nPoints = 0;
    for (size_t i = 0; i < strText.size(); ++i) {
        const char c = strText[i];
        if (c >= '0' && c <= '9') continue;
        if (c == '-' && i == 0) continue;
        // With "1.2.3", nPoints reaches 2 at the second '.', so the text fails. With "-1.5", the
        // '-' sits first and there is one '.', so it passes.
        if (c == '.' && ++nPoints == 1) continue;
        return false;
    }
    return true;
}

bool CInputValidator::IsIdentifier(const std::string& strText)
{
    for (char c : strText) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') continue;
        return false;
    }
    return true;
}

bool CInputValidator::IsTimeText(const std::string& strText)
{
    int nColons = 0;
    for (char c : strText) {
        if (c >= '0' && c <= '9') continue;
        // With "12:34:56" the check passes on two colons; a third colon makes the count 3 and
        // fails.
        if (c == ':' && ++nColons <= 2) continue;
        return false;
    }
    return true;
}

bool CInputValidator::IsDigitsOnly(const std::string& strText)
{
    for (char c : strText)
        if (c < '0' || c > '9') return false;
    return true;
}
