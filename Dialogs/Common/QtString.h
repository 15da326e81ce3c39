// Our texts (UTF-8 std::string) as Qt's: the one place where the window files'
// short form of the conversion lives.
#pragma once

#include <QString>

#include <string>

inline QString ToQString(const std::string& str) { return QString::fromStdString(str); }
