// A job the phone server's stop runs on one of its event loops (the
// WebSocket side's or the HTTP side's), waited for while the loop's thread
// runs. asio only: it compiles as C++17 and as C++20.
#pragma once

#include <asio/io_context.hpp>

#include <atomic>
#include <functional>

// Runs the job on the loop and waits for it, when the loop's thread runs. A
// stop job that does not run within 3 s is given up on.
void RunPhoneLoopJob(asio::io_context& loop, const std::atomic<bool>& bRunning, std::function<void()> job);
