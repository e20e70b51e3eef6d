/*
 * Checks that requests advance through an application's frames and end with the routine that holds
 * them. WebSystem is added to a headless Application and polls once the frame's routines have run,
 * so a routine sees its request finish a frame later at the earliest. The /hold handler blocks on
 * a condition variable, which keeps a request in flight for as long as a test needs.
 */
#include "engine/web/WebSystem.h"

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/web/WebRequest.h"

#include "TestServer.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace engine;

namespace {
// A headless application whose frames poll the web, with a server that answers /hello at once
// and holds /hold until the test lets it go.
class WebSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::UseVirtual(true);
        Clock::Reset();
        server.http().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello world", "text/plain");
        });
        server.http().Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            // The predicate lets a handler that starts after the release go straight through.
            released.wait_for(lock, std::chrono::seconds(60), [this] { return letGo; });
            res.set_content("late", "text/plain");
        });
        ASSERT_TRUE(server.Start());
        app.AddSystem(std::make_shared<WebSystem>(50));
    }
    void TearDown() override {
        {
            // The flag is set and the waiters woken before Stop, as a blocked handler could
            // otherwise hold its thread for up to 60 s.
            std::lock_guard lock(mutex);
            letGo = true;
        }
        released.notify_all();
        server.Stop();
    }

    // Declared before the server, so they are destroyed after it; its handlers use them.
    std::mutex mutex;
    std::condition_variable released;
    bool letGo = false;
    TestServer server;
    Application app;
};
} // namespace

TEST_F(WebSystemTest, ARoutineSeesItsRequestFinishOnALaterFrame) {
    auto owner = GameObject::Create("loader");
    auto request = WebRequest::Get(server.url("/hello"));
    std::string body;
    int64_t doneFrame = -1;
    int frame = 0;
    Routine::Start(owner, [request, &body, &doneFrame, &frame] {
        if (!request->isDone()) return RoutineWait::NextFrame;
        body = request->text();
        doneFrame = frame;
        return RoutineWait::Done;
    });
    // The frame number rises after Frame returns, so a routine run in the first frame records 0.
    for (; frame < 400 && doneFrame < 0; ++frame)
        app.Frame();
    EXPECT_EQ(body, "hello world");
    EXPECT_GE(doneFrame, 1); // the poll comes after the routines of a frame
}

TEST_F(WebSystemTest, DestroyingTheOwnerAbortsTheRequestItsRoutineHeld) {
    auto owner = GameObject::Create("loader");
    std::weak_ptr<WebRequest> watch;
    bool finished = false;
    {
        // The inner scope drops the local reference, leaving the routine's copy to keep the
        // request alive; watch observes it without owning it.
        auto request = WebRequest::Get(server.url("/hold"));
        watch = request;
        Routine::Start(owner, [request, &finished] {
            if (!request->isDone()) return RoutineWait::NextFrame;
            finished = true;
            return RoutineWait::Done;
        });
    }
    for (int i = 0; i < 3; ++i)
        app.Frame();
    EXPECT_EQ(WebRequest::ActiveCount(), 1u);

    Destroy(owner);
    // Gives the destruction frames in which to take effect and release the routine with its
    // captures.
    for (int i = 0; i < 2; ++i)
        app.Frame();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(WebRequest::ActiveCount(), 0u);
    // The routine was dropped, not resumed with an aborted request.
    EXPECT_FALSE(finished);
}
