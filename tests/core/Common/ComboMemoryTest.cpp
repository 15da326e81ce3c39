/*
 * Tests the remembered-text lists behind combo boxes and the dialog helpers used with them.
 * CComboMemory edits a CComboMemoryList's fixed text array in place: Add puts a text at index 0,
 * Remove closes the gap it leaves, and Fill empties a combo through IComboFillTarget, adds the
 * non-empty entries and sets the edit text. The list's m_nSaves counter shows whether an edit was
 * written out. A CPersistComboMemoryList wraps a settings array, so the same edits land in the INI
 * file. Separate checks cover heading items, selection heights, dialog units, control state codes,
 * RGB packing and captions.
 */
#include "CoreCode/Foundation/ColorRef.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Common/ComboMemory.h"
#include "Dialogs/Logic/Common/ComboMemoryList.h"
#include "Dialogs/Logic/Common/ControlTable.h"
#include "Dialogs/Logic/Common/PersistComboMemoryList.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace ComboMemoryTests {

namespace {
// Stands in for a combo box by recording the item list, the edit text and how many deletions were
// asked for.
class CRecordingCombo : public IComboFillTarget
{
public:
    void DeleteFirstItem() override
    {
        ++m_nDeletes;
        // Deletions on an empty list are counted but change nothing, so m_nDeletes shows every
        // call Fill makes.
        if (!m_arrItems.empty()) m_arrItems.erase(m_arrItems.begin());
    }
    void AddItem(const std::string& s) override { m_arrItems.push_back(s); }
    void SetText(const std::string& s) override { m_strText = s; }
    std::vector<std::string> m_arrItems;
    std::string m_strText;
    int m_nDeletes = 0;
};

// Fills the leading slots in order; later slots keep their default empty text.
CComboMemoryList Names(std::initializer_list<const char*> names)
{
    CComboMemoryList list;
    size_t i = 0;
    for (const char* p : names) list.m_arrTexts[i++] = p;
    return list;
}
}  // namespace

TEST(ComboMemory, AddMovesToTopAndDropsTheOldest)
{
    CComboMemory memory;
    // Already third: moved to the top, others keep their order, no duplicate.
    CComboMemoryList list = Names({"Anna", "Bert", "Carla", "Dirk"});
    memory.Add("Carla", list);
    EXPECT_EQ(list.m_arrTexts[0], "Carla");
    EXPECT_EQ(list.m_arrTexts[1], "Anna");
    EXPECT_EQ(list.m_arrTexts[2], "Bert");
    EXPECT_EQ(list.m_arrTexts[3], "Dirk");
    EXPECT_EQ(list.m_arrTexts[4], "");
    EXPECT_GE(list.m_nSaves, 1);

    // Full list: entry 44 falls off.
    CComboMemoryList full;
    for (int i = 0; i < COMBO_MEMORY_SIZE; ++i) full.m_arrTexts[static_cast<size_t>(i)] = "D" + std::to_string(i);
    // With every slot filled, the new text takes index 0 and each old entry moves down one; D44 is
    // lost, so index 44 now holds D43.
    memory.Add("New", full);
    EXPECT_EQ(full.m_arrTexts[0], "New");
    EXPECT_EQ(full.m_arrTexts[1], "D0");
    EXPECT_EQ(full.m_arrTexts[44], "D43");

    // Case-sensitive: "anna" is another text.
    CComboMemoryList cased = Names({"Anna"});
    memory.Add("anna", cased);
    EXPECT_EQ(cased.m_arrTexts[0], "anna");
    EXPECT_EQ(cased.m_arrTexts[1], "Anna");
}

TEST(ComboMemory, RemoveUnknownChangesAndWritesNothing)
{
    CComboMemory memory;
    CComboMemoryList list = Names({"Anna", "Bert", "Carla"});
    // An unknown text leaves the array untouched and m_nSaves at 0, so nothing is written.
    memory.Remove("Zoe", list);
    EXPECT_EQ(list.m_nSaves, 0);
    EXPECT_EQ(list.m_arrTexts[2], "Carla");

    // Removing the first entry shifts the rest up one and empties the freed slot at the end, with
    // one save.
    memory.Remove("Anna", list);
    EXPECT_EQ(list.m_nSaves, 1);
    EXPECT_EQ(list.m_arrTexts[0], "Bert");
    EXPECT_EQ(list.m_arrTexts[1], "Carla");
    EXPECT_EQ(list.m_arrTexts[2], "");
}

TEST(ComboMemory, FillAddsOnlyNonEmptyEntries)
{
    CComboMemory memory;
    CComboMemoryList list = Names({"Anna", "", "Carla"});
    list.m_arrTexts[44] = "Last";
    CRecordingCombo combo;
    combo.m_arrItems = {"old1", "old2"};
    // Fill asks for 45 deletions although the combo held only two items, then adds Anna, Carla and
    // Last and skips the empty slots between them.
    memory.Fill(combo, list, "typed");
    EXPECT_EQ(combo.m_nDeletes, 45);
    EXPECT_EQ(combo.m_arrItems, (std::vector<std::string>{"Anna", "Carla", "Last"}));
    EXPECT_EQ(combo.m_strText, "typed");
}

TEST(ComboMemory, HeadingItemsAndSelectionHeight)
{
    // A flag of 1 marks a heading that cannot be chosen; indices outside the flags are treated as
    // enabled.
    std::vector<int> flags = {1, 0, 0, 1, 0};
    EXPECT_FALSE(ComboItemEnabled(flags, 0));
    EXPECT_TRUE(ComboItemEnabled(flags, 1));
    EXPECT_FALSE(ComboItemEnabled(flags, 3));
    EXPECT_TRUE(ComboItemEnabled(flags, 5));   // beyond the flags
    EXPECT_TRUE(ComboItemEnabled(flags, -1));  // negative

    // The scale is the dpi over 96, clamped to at least 1: 144 gives 1.5 and 72 gives 1.0.
    EXPECT_DOUBLE_EQ(ComboScreenScale(144), 1.5);
    EXPECT_DOUBLE_EQ(ComboScreenScale(72), 1.0);  // never below 1
    EXPECT_EQ(ComboSelectionHeight(18, ComboScreenScale(144), 1.0), 27);
    EXPECT_EQ(ComboSelectionHeight(18, ComboScreenScale(96), 0.5), 9);
    // 17 × 1.25 × 1.0 = 21.25, cut down to 21.
    EXPECT_EQ(ComboSelectionHeight(17, ComboScreenScale(120), 1.0), 21);  // truncated
}

TEST(ControlTable, DialogUnitsStatesAndColours)
{
    // Microsoft Sans Serif 8 pt on 96 dpi: base units 6 × 13.
    structDialogBaseUnits units = DialogBaseUnits(6 * 52 - 3, 13);
    EXPECT_EQ(units.cx, 6);
    EXPECT_EQ(units.cy, 13);
    // The arguments are left, top, width and height in dialog units; x values scale by cx/4 and y
    // values by cy/8, rounded: 7 × 6 / 4 = 10.5 → 11, (7 + 50) × 6 / 4 = 85.5 → 86, (7 + 14) × 13
    // / 8 = 34.125 → 34.
    EXPECT_EQ(MapDialogRect(7, 7, 50, 14, units), (structRect{11, 11, 86, 34}));
    // Halves round away from zero, so -42 / 4 = -10.5 becomes -11; a zero divisor yields -1.
    EXPECT_EQ(MulDiv(-7, 6, 4), -11);
    EXPECT_EQ(MulDiv(1, 2, 0), -1);

    struct Case {
        int nCode;
        structControlState state;
    };
    // Code 0 only applies; 4 shows the control and sets it disabled; 5 shows and enables it; 1 and
    // 3 apply nothing.
    for (const Case& c : std::vector<Case>{{0, {true, false, false, false}},
                                           {4, {true, true, true, false}},
                                           {5, {true, true, true, true}},
                                           {3, {false, false, false, false}},
                                           {1, {false, false, false, false}}}) {
        SCOPED_TRACE(c.nCode);
        structControlState s = DecodeControlState(c.nCode);
        EXPECT_EQ(s.bApply, c.state.bApply);
        EXPECT_EQ(s.bVisible, c.state.bVisible);
        EXPECT_EQ(s.bSetEnabled, c.state.bSetEnabled);
        EXPECT_EQ(s.bEnabled, c.state.bEnabled);
    }

    EXPECT_EQ(RGB(204, 255, 204), 0xCCFFCCu);
    // Red sits in the lowest byte, so pure red is 0x0000FF.
    EXPECT_EQ(RGB(255, 0, 0), 0x0000FFu);
    EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
    EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);

    CFoundationFixture fixture;
    structControlDef literal{1, EControlKind::Label, 0, 0, 10, 10, 0, "Laps", 0};
    EXPECT_EQ(ControlCaption(literal), "Laps");
    // A null caption gives an empty string.
    structControlDef none{1, EControlKind::Label, 0, 0, 10, 10, 0, nullptr, 0};
    EXPECT_EQ(ControlCaption(none), "");
}

TEST(ComboMemory, SettingsListIsWrittenToTheSettingsFile)
{
    CFoundationFixture fixture;
    // Dropping the cached INI contents before writing the file makes the settings read the bytes
    // just written.
    IniForgetCache();
    const std::string strIni = fixture.m_dir.File("Brexovant.ini");
    WriteBytes(strIni, "[Memory]\r\nDriverName0=Anna\r\nDriverName1=Bert\r\nDriverName2=Carla\r\n");
    CProgramSettings settings(strIni);
    CPersistComboMemoryList names(settings.DriverName);
    EXPECT_EQ(names.File(), strIni);
    CComboMemory memory;
    // Adding through the persistent list writes DriverName0 to DriverName2 in the new order:
    // Carla, Anna, Bert.
    memory.Add("Carla", names);
    EXPECT_EQ(settings.DriverName[0].Get(), "Carla");
    EXPECT_EQ(GetPrivateProfileString("Memory", "DriverName0", "", strIni), "Carla");
    EXPECT_EQ(GetPrivateProfileString("Memory", "DriverName1", "", strIni), "Anna");
    EXPECT_EQ(GetPrivateProfileString("Memory", "DriverName2", "", strIni), "Bert");
    IniForgetCache();
    // With the cache dropped again, the raw file itself must hold the new first entry with a CRLF
    // line end.
    EXPECT_NE(ReadBytes(strIni).find("DriverName0=Carla\r\n"), std::string::npos);

    // Removing an unknown text leaves the file as it is.
    std::string strBefore = ReadBytes(strIni);
    // As with the in-memory list, an unknown text causes no save, so the file bytes stay
    // identical.
    memory.Remove("Zoe", names);
    EXPECT_EQ(ReadBytes(strIni), strBefore);
}

}  // namespace ComboMemoryTests
