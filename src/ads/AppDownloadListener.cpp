/*
 * Reports download events to the engine log from whichever thread they arrive on, with the thread
 * flag filled in for {0}. On the main thread a failure is also passed to the placement, and the
 * other events go to CommTrace.
 */
#include "src/ads/AppDownloadListener.h"

#include "engine/core/Log.h"
#include "src/libCommon/CommTrace.h"

void AppDownloadListener::OnDownloadActive(long, long, const std::string&, const std::string&) {
    engine::Log::Info(Fmt("下载中，点击下载区域暂停  on main thread: {0}"));
    if (OnMain()) libCommon::CommTrace::Log("下载中，点击下载区域暂停");
}

void AppDownloadListener::OnDownloadPaused(long, long, const std::string&, const std::string&) {
    engine::Log::Info(Fmt("下载暂停，点击下载区域继续  on main thread: {0} "));
    if (OnMain()) libCommon::CommTrace::Log("下载暂停，点击下载区域继续");
}

void AppDownloadListener::OnDownloadFailed(long, long, const std::string&, const std::string&) {
    engine::Log::Error(Fmt("下载失败，点击下载区域重新下载  on main thread: {0}"));
    // Act locks the weak reference first, so a placement already destroyed is skipped. For a
    // banner, OnFailed leads to OnError, which releases the advert and answers its callbacks with
    // -1.
    if (OnMain()) Act([](BaseAd& ad) { ad.OnFailed("下载失败，点击下载区域重新下载"); });
}

void AppDownloadListener::OnDownloadFinished(long, const std::string&, const std::string&) {
    engine::Log::Info(Fmt("下载完成  on main thread: {0}"));
    if (OnMain()) libCommon::CommTrace::Log("下载完成");
}

void AppDownloadListener::OnInstalled(const std::string&, const std::string&) {
    engine::Log::Info(Fmt("安装完成，点击下载区域打开  on main thread: {0}"));
    if (OnMain()) libCommon::CommTrace::Log("安装完成，点击下载区域打开");
}
