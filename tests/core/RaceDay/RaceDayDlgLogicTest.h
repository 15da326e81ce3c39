// The fixture of the race-day dialogs' logic tests: a settings store over a
// private data folder, a recording prompt, and the dictionary's texts.
#pragma once

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CRaceDayDlgLogicTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pStore = std::make_unique<CProgramSettings>(m_f.m_dir.File("Brexovant.ini"));
        g_pSettings = m_pStore.get();
    }
    void TearDown() override { g_pSettings = nullptr; }
    std::vector<structPromptCall> Calls() { return m_f.m_prompt.Calls(); }
    static std::string Txt(int n) { return CDictionary::GetInstance()->Get(n); }

    CFoundationFixture m_f;
    std::unique_ptr<CProgramSettings> m_pStore;
};
