// The track records as the engine sees them at start-up: loaded from
// BrexovantRecords.ini. Until the track records are installed, nothing loads.
#pragma once

class ITrackRecordStore
{
public:
    virtual ~ITrackRecordStore() = default;
    virtual void Load() = 0;
};

class CNullTrackRecordStore : public ITrackRecordStore
{
public:
    void Load() override {}
};

ITrackRecordStore& TrackRecordStore();
void SetTrackRecordStore(ITrackRecordStore* pStore);
