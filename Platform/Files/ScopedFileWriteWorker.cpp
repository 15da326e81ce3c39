#include "Platform/Files/ScopedFileWriteWorker.h"

CScopedFileWriteWorker::CScopedFileWriteWorker() : m_pPrevious(CFileWriteQueueSeam::Install(&m_worker)) {}

CScopedFileWriteWorker::~CScopedFileWriteWorker()
{
    // Everything handed over is written before the worker goes; what comes
    // after is written at once by its caller.
    m_worker.WaitUntilDone();
    CFileWriteQueueSeam::Install(m_pPrevious);
}
