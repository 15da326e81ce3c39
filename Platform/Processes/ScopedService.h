// Installs an object behind a process-wide service (ProcessService.h) for the
// installer's own lifetime and puts back what was installed before at its
// end (scoped installers end in reverse order, so the last one leaves the
// service as it found it). The installer keeps ownership of the object.
//
// The header is kept valid C++17.
#pragma once

template <typename TSeam>
class CScopedService
{
public:
    explicit CScopedService(typename TSeam::Interface* p) : m_pPrevious(TSeam::Install(p)) {}
    ~CScopedService() { TSeam::Install(m_pPrevious); }
    CScopedService(const CScopedService&) = delete;
    CScopedService& operator=(const CScopedService&) = delete;

private:
    typename TSeam::Interface* m_pPrevious;
};
