// The program's random numbers, replaceable so tests can script the draws.
// The default generator is the classic linear congruential one (values 0 to
// 32767, the same sequence for the same seed); the scripted form hands out a
// list of values in turn. Safe from any thread.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <cstdint>
#include <mutex>
#include <vector>

class IRandomSource
{
public:
    enum { eMaxValue = 32767 };
    virtual ~IRandomSource() = default;
    // Starts the sequence again from the seed.
    virtual void Seed(uint32_t nSeed) = 0;
    // The next value, 0 to eMaxValue.
    virtual int Next() = 0;
};

class CDefaultRandomSource : public IRandomSource
{
public:
    void Seed(uint32_t nSeed) override;
    int Next() override;

private:
    std::mutex m_lock;
    uint32_t m_nState = 1;
};

// Hands out its values in order, from the first again after the last (0 when
// it holds none); remembers the seeds it was given and counts the draws.
class CScriptedRandomSource : public IRandomSource
{
public:
    CScriptedRandomSource() = default;
    explicit CScriptedRandomSource(std::vector<int> vecValues) : m_vecValues(std::move(vecValues)) {}
    void Seed(uint32_t nSeed) override;
    int Next() override;

    void SetValues(std::vector<int> vecValues);
    std::vector<uint32_t> Seeds();
    int Draws();

private:
    std::mutex m_lock;
    std::vector<int> m_vecValues;
    size_t m_nNext = 0;
    int m_nDraws = 0;
    std::vector<uint32_t> m_vecSeeds;
};

// The process-wide source (never null: the default generator until one is installed).
class CRandomSourceSeam : public CProcessService<CRandomSourceSeam, IRandomSource, CDefaultRandomSource>
{
public:
    static constexpr const char* kName = "RandomSource";
};
inline IRandomSource& RandomSource() { return CRandomSourceSeam::Get(); }
