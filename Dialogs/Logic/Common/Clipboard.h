// The desktop's clipboard as plain text, for the window logic. Until the
// windows install theirs, the clipboard cannot be opened and nothing is
// copied or pasted.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <optional>
#include <string>

class IClipboard
{
public:
    virtual ~IClipboard() = default;
    // Empties the clipboard and puts the text on it as plain text (UTF-8);
    // false when the clipboard could not be taken.
    virtual bool SetPlainText(const std::string& /*strText*/) { return false; }
    // The clipboard's plain text, empty when it holds none; nothing when the
    // clipboard could not be opened.
    virtual std::optional<std::string> GetPlainText() { return std::nullopt; }
};

// The process-wide clipboard (never null: the do-nothing form until installed).
class CClipboardSeam : public CProcessService<CClipboardSeam, IClipboard>
{
public:
    static constexpr const char* kName = "Clipboard";
};
inline IClipboard& Clipboard() { return CClipboardSeam::Get(); }
