// Where the window placements of the resizable dialogs (ResizableLayout.h)
// are kept: integer values by file, section and key. The default form reads
// and writes the INI file through the private-profile functions; tests
// install a store of their own.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <string>

class IPlacementStore
{
public:
    virtual ~IPlacementStore() = default;
    virtual int ReadInt(const std::string& strFile, const std::string& strSection, const std::string& strKey,
                        int nDefault) = 0;
    virtual void WriteInt(const std::string& strFile, const std::string& strSection, const std::string& strKey,
                          int nValue) = 0;
};

// The process-wide store (never null). The default reads and writes the INI
// file through the private-profile functions.
class CPlacementStoreSeam : public CProcessService<CPlacementStoreSeam, IPlacementStore>
{
public:
    static constexpr const char* kName = "PlacementStore";
    static IPlacementStore& DefaultForm();
};
inline IPlacementStore& PlacementStore() { return CPlacementStoreSeam::Get(); }
