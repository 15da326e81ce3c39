// The program's file-write worker (FileWriteQueue.h), installed behind
// FileWriteQueue() while it lives; its end (and Drain) waits until every
// write handed over is done.
#pragma once

#include "Platform/Files/FileWriteQueue.h"
#include "Platform/Files/FileWriteWorker.h"

class CScopedFileWriteWorker
{
public:
    CScopedFileWriteWorker();
    ~CScopedFileWriteWorker();
    CScopedFileWriteWorker(const CScopedFileWriteWorker&) = delete;
    CScopedFileWriteWorker& operator=(const CScopedFileWriteWorker&) = delete;
    CFileWriteWorker& Worker() { return m_worker; }

private:
    CFileWriteWorker m_worker;
    IFileWriteQueue* m_pPrevious = nullptr;
};
