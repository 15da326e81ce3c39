// Checks of the characters of user input; the empty text passes every check.
#pragma once

#include <string>

class CInputValidator
{
public:
    static CInputValidator* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CInputValidator* PeekInstance() { return s_pInstance; }
    static void DestroyInstance();

    // Digits, a '-' only first, at most one '.'.
    static bool IsNumber(const std::string& strText);
    // '0'-'9', 'A'-'Z', 'a'-'z' and '_'.
    static bool IsIdentifier(const std::string& strText);
    // Digits and at most two ':'.
    static bool IsTimeText(const std::string& strText);
    static bool IsDigitsOnly(const std::string& strText);

private:
    CInputValidator() = default;
    static CInputValidator* s_pInstance;
};
