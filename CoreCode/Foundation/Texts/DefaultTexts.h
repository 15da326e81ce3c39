// The program's built-in English texts by number (1 to 831): what every text
// is before the dictionary is loaded, and where a translation has none. The
// dictionary (CoreCode/Dictionary/) reads the translations over them.
#pragma once

#include <string>

enum { eDefaultTextCount = 831 };

// The texts, number n in entry n (entry 0 unused).
extern const char* const DefaultTextTable[eDefaultTextCount + 1];

// The built-in English text of a number; the empty text outside 1..831.
std::string DefaultText(int nNumber);
