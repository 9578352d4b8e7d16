// Idle work runs only while something is pending: the redraw queue is
// drained one step per idle call, the first queued view to its end before
// the second, and the idle timer stops when the queue is empty.
#include "views/buffered_view.h"

#include "support/fixture.h"

#include <platform/message_box.h>

#include <QElapsedTimer>
#include <QTest>

#include <limits>

namespace {

class CountingView : public CDIBBufferedView {
public:
    CountingView(std::vector<std::pair<int, int>> *log, int id, int steps)
        : m_log(log), m_id(id), m_steps(steps) {}
    int calls = 0;

protected:
    int RenderIntoDIB() override {
        ++calls;
        m_log->push_back({m_id, calls});
        return calls < m_steps ? 1 : 0;
    }

private:
    std::vector<std::pair<int, int>> *m_log;
    int m_id;
    int m_steps;
};

class IdleWorkTest : public CorviewFixture {};

} // namespace

TEST_F(IdleWorkTest, QueueDrainsInOrderAndTheIdleTimerStops) {
    StartApp();
    std::vector<std::pair<int, int>> log;
    CountingView first(&log, 1, 3), second(&log, 2, 2);
    EXPECT_FALSE(app->IdleActive());
    app->AddToRedrawQueue(&first);
    app->AddToRedrawQueue(&second);
    app->AddToRedrawQueue(&first); // already queued: stays once
    EXPECT_EQ(app->RedrawQueueLength(), 2u);
    EXPECT_TRUE(app->IdleActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->IdleActive(); }, 120000));
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}}));
    EXPECT_EQ(app->RedrawQueueLength(), 0u);

    // Nothing pending: no idle call happens while events are processed.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(log.size(), 5u);
    EXPECT_FALSE(app->IdleActive());
}

// With BeepWhenDone on, each view that finishes its picture beeps once, as
// it leaves the queue; with it off the queue drains silently.
TEST_F(IdleWorkTest, BeepWhenDoneBeepsOncePerFinishedView) {
    StartApp(QStringLiteral("[Display]\nBeepWhenDone=yes\n"));
    ASSERT_TRUE(app->Settings().beepWhenDone);
    std::vector<int> beeps;
    platform::SetBeepHook([&beeps](int kind) { beeps.push_back(kind); });
    for (const bool on : {true, false}) {
        beeps.clear();
        if (!on) app->ChangeableSettings().beepWhenDone = false;
        std::vector<std::pair<int, int>> log;
        CountingView first(&log, 1, 3), second(&log, 2, 2);
        app->AddToRedrawQueue(&first);
        app->AddToRedrawQueue(&second);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app->IdleActive(); }, 120000));
        ASSERT_EQ(log.size(), 5u) << on;
        if (on) {
            EXPECT_EQ(beeps, (std::vector<int>{platform::MB_ICONWARNING, platform::MB_ICONWARNING}));
        } else {
            EXPECT_TRUE(beeps.empty());
        }
    }
    // A view closed before its picture is whole is not beeped for.
    beeps.clear();
    app->ChangeableSettings().beepWhenDone = true;
    {
        std::vector<std::pair<int, int>> log;
        CountingView gone(&log, 1, std::numeric_limits<int>::max());
        app->AddToRedrawQueue(&gone);
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() >= 2; }, 120000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->IdleActive(); }, 120000));
    EXPECT_TRUE(beeps.empty());
    platform::SetBeepHook({});
}

TEST_F(IdleWorkTest, DestroyedViewLeavesTheQueue) {
    StartApp();
    std::vector<std::pair<int, int>> log;
    {
        CountingView gone(&log, 1, 100);
        app->AddToRedrawQueue(&gone);
    }
    EXPECT_EQ(app->RedrawQueueLength(), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->IdleActive(); }, 120000));
    EXPECT_TRUE(log.empty());
}

TEST_F(IdleWorkTest, StatusTextsTimedAndPersistent) {
    StartApp("[Settings]\nStatusMessageTime=1\n");
    app->ClearStatusText(nullptr);
    EXPECT_EQ(app->CurrentStatusText(), IdlePrompt());
    int owner = 0, other = 0;
    app->SetStatusText(&owner, QStringLiteral("picking"), false);
    app->ShowTimedStatusMessage(QStringLiteral("saved"));
    EXPECT_EQ(app->CurrentStatusText(), QStringLiteral("saved"));
    // Another owner's clear ends the timed message but keeps the text.
    app->ClearStatusText(&other);
    EXPECT_EQ(app->CurrentStatusText(), QStringLiteral("picking"));
    app->ShowTimedStatusMessage(QStringLiteral("again"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app->CurrentStatusText() == QStringLiteral("picking"); }, 120000));
    app->ClearStatusText(&owner);
    EXPECT_EQ(app->CurrentStatusText(), IdlePrompt());
}

// A StatusMessageTime below 0 from the profile ends a timed message at
// once; the persistent text comes back instead of the message staying for
// good.
TEST_F(IdleWorkTest, ANegativeStatusMessageTimeEndsTheMessage) {
    StartApp("[Settings]\nStatusMessageTime=-5\n");
    int owner = 0;
    app->SetStatusText(&owner, QStringLiteral("picking"), false);
    app->ShowTimedStatusMessage(QStringLiteral("saved"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app->CurrentStatusText() == QStringLiteral("picking"); }, 120000));
}
