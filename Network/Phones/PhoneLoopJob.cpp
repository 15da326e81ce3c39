#include "Network/Phones/PhoneLoopJob.h"

#include <asio/post.hpp>

#include <chrono>
#include <future>
#include <memory>

namespace {
// A stop job that does not run within this time is given up on.
constexpr auto kStopJobLimit = std::chrono::seconds(3);
}  // namespace

void RunPhoneLoopJob(asio::io_context& loop, const std::atomic<bool>& bRunning, std::function<void()> job)
{
    if (!bRunning) return;
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    asio::post(loop, [job = std::move(job), done] {
        job();
        done->set_value();
    });
    finished.wait_for(kStopJobLimit);
}
