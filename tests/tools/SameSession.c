/* Loaded into a test's server (LD_PRELOAD): the server's setsid() keeps the
 * process in the session of the test that started it, as the leader of a
 * process group of its own.
 *
 * vsftpd and sshd make every connection's processes a session of their own
 * (sshd a second one for the session that serves a client's SFTP). Linux
 * schedules each new session as a group of its own (autogroup), and on a
 * machine whose processors the tests keep busy such a new group was seen
 * runnable, yet not run, for over 30 s: the server stopped answering in the
 * middle of a logon, longer than the FTP client's no-progress limit. Kept in
 * the test's session, the server's processes share the processors as the
 * test's own do. Nothing else of the server changes: it only checks that it
 * leads its process group. */
#define _GNU_SOURCE
#include <unistd.h>

pid_t setsid(void)
{
    if (getpgrp() != getpid() && setpgid(0, 0) != 0) return (pid_t)-1;
    return getpid();
}
