// The name a thread of the program shows in the system's thread lists
// (/proc/<pid>/task/<tid>/comm, top, a debugger), so the threads can be told
// apart when their wake-ups and CPU time are counted.
#pragma once

#include <pthread.h>

// Names the calling thread; a name is cut to 15 characters by the system.
inline void NameThisThread(const char* pszName)
{
    char szName[16] = {};
    for (int i = 0; i < 15 && pszName[i] != '\0'; ++i) szName[i] = pszName[i];
    pthread_setname_np(pthread_self(), szName);
}
