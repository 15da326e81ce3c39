// The upload queue for tests of what publishing hands it: every unit is
// kept, none is sent.
#pragma once

#include "Transfer/FTPProcessor.h"

#include <string>
#include <vector>

class CRecordingUploadQueue : public IUploadQueue
{
public:
    void AddWorkUnit(_ftpWorkUnit unit) override { units.push_back(unit); }
    void DisconnectIfIdle() override {}
    void Disconnect() override {}
    void SetUploadFlags(bool, bool) override {}
    // The remote paths of the units, in the order they came.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> v;
        for (const auto& u : units) v.push_back(u.strRemoteHome + u.strRemoteName);
        return v;
    }
    std::vector<_ftpWorkUnit> units;
};
