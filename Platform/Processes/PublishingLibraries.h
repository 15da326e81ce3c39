// The calls publishing makes into libcurl (FTP, the version check's HTTP)
// and libssh2 (SFTP), made through the publishing module
// (libbrexovant_publishing.so, ServiceModule.h), opened when a transport
// first logs on or a web file is first fetched.
#pragma once

// The calls go through the table, so curl.h's checks of the argument types
// (macros named as the calls) stay out.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <libssh2.h>
#include <libssh2_sftp.h>

#include <cstddef>
#include <string>

struct structPublishingCalls
{
    size_t nSize;  // sizeof(structPublishingCalls) of the module's build
    decltype(&::curl_global_init) curl_global_init;
    decltype(&::curl_easy_init) curl_easy_init;
    decltype(&::curl_easy_cleanup) curl_easy_cleanup;
    decltype(&::curl_easy_reset) curl_easy_reset;
    decltype(&::curl_easy_setopt) curl_easy_setopt;
    decltype(&::curl_easy_getinfo) curl_easy_getinfo;
    decltype(&::curl_easy_strerror) curl_easy_strerror;
    decltype(&::curl_slist_append) curl_slist_append;
    decltype(&::curl_slist_free_all) curl_slist_free_all;
    decltype(&::curl_multi_init) curl_multi_init;
    decltype(&::curl_multi_cleanup) curl_multi_cleanup;
    decltype(&::curl_multi_add_handle) curl_multi_add_handle;
    decltype(&::curl_multi_remove_handle) curl_multi_remove_handle;
    decltype(&::curl_multi_perform) curl_multi_perform;
    decltype(&::curl_multi_poll) curl_multi_poll;
    decltype(&::curl_multi_info_read) curl_multi_info_read;
    decltype(&::curl_multi_timeout) curl_multi_timeout;
    decltype(&::curl_url) curl_url;
    decltype(&::curl_url_set) curl_url_set;
    decltype(&::curl_url_get) curl_url_get;
    decltype(&::curl_url_cleanup) curl_url_cleanup;
    decltype(&::curl_free) curl_free;
    decltype(&::libssh2_init) libssh2_init;
    decltype(&::libssh2_hostkey_hash) libssh2_hostkey_hash;
    decltype(&::libssh2_knownhost_addc) libssh2_knownhost_addc;
    decltype(&::libssh2_knownhost_checkp) libssh2_knownhost_checkp;
    decltype(&::libssh2_knownhost_free) libssh2_knownhost_free;
    decltype(&::libssh2_knownhost_init) libssh2_knownhost_init;
    decltype(&::libssh2_knownhost_readfile) libssh2_knownhost_readfile;
    decltype(&::libssh2_knownhost_readline) libssh2_knownhost_readline;
    decltype(&::libssh2_knownhost_writeline) libssh2_knownhost_writeline;
    decltype(&::libssh2_session_init_ex) libssh2_session_init_ex;
    decltype(&::libssh2_session_free) libssh2_session_free;
    decltype(&::libssh2_session_disconnect_ex) libssh2_session_disconnect_ex;
    decltype(&::libssh2_session_handshake) libssh2_session_handshake;
    decltype(&::libssh2_session_hostkey) libssh2_session_hostkey;
    decltype(&::libssh2_session_last_error) libssh2_session_last_error;
    decltype(&::libssh2_session_set_blocking) libssh2_session_set_blocking;
    decltype(&::libssh2_session_set_timeout) libssh2_session_set_timeout;
    decltype(&::libssh2_userauth_password_ex) libssh2_userauth_password_ex;
    decltype(&::libssh2_userauth_publickey_fromfile_ex) libssh2_userauth_publickey_fromfile_ex;
    decltype(&::libssh2_sftp_init) libssh2_sftp_init;
    decltype(&::libssh2_sftp_shutdown) libssh2_sftp_shutdown;
    decltype(&::libssh2_sftp_open_ex) libssh2_sftp_open_ex;
    decltype(&::libssh2_sftp_close_handle) libssh2_sftp_close_handle;
    decltype(&::libssh2_sftp_read) libssh2_sftp_read;
    decltype(&::libssh2_sftp_write) libssh2_sftp_write;
    decltype(&::libssh2_sftp_readdir_ex) libssh2_sftp_readdir_ex;
    decltype(&::libssh2_sftp_mkdir_ex) libssh2_sftp_mkdir_ex;
    decltype(&::libssh2_sftp_rename_ex) libssh2_sftp_rename_ex;
    decltype(&::libssh2_sftp_stat_ex) libssh2_sftp_stat_ex;
    decltype(&::libssh2_sftp_symlink_ex) libssh2_sftp_symlink_ex;
    decltype(&::libssh2_sftp_unlink_ex) libssh2_sftp_unlink_ex;
};

// The calls; null when the module could not be loaded (PublishingModuleError()
// says why, and it was written to standard error).
const structPublishingCalls* PublishingCalls();
std::string PublishingModuleError();
// The calls once PublishingCalls() has given them (a session made through
// them exists); without the module the process ends with its error.
const structPublishingCalls& Publishing();
