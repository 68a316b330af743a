/*
 * Tests the object that host() returns, through which code asks questions and shows messages,
 * status text, progress and reports. With nothing installed, a headless host answers with the
 * default passed in. A ScopedHost puts another host in its place for as long as the scope lives,
 * and a RecordingHost keeps what it is told and answers from a queue, so a test can read back what
 * went through.
 */
#include <gtest/gtest.h>

#include "host/recording_host.h"

namespace kuv {
namespace {

TEST(Host, HeadlessIsCurrentWithoutInstalledHostAndTakesDefaults) {
    Host& h = host();
    EXPECT_NE(dynamic_cast<HeadlessHost*>(&h), nullptr);
    EXPECT_TRUE(h.askYesNo("Warning", "Delete?", true));
    EXPECT_FALSE(h.askYesNo("Warning", "Delete?", false));
    EXPECT_EQ(h.message(MessageIcon::Exclamation, "T", "x", MessageButtons::YesNoCancel,
                        MessageAnswer::Cancel),
              MessageAnswer::Cancel);
}

TEST(Host, ScopedHostInstallsAndRestores) {
    Host* before = &host();
    {
        RecordingHost rec;
        ScopedHost scope(rec);
        EXPECT_EQ(&host(), &rec);
        {
            RecordingHost inner;
            ScopedHost innerScope(inner);
            EXPECT_EQ(&host(), &inner);
        }
        // Scopes nest: the end of the inner one brings back the outer recorder, not the host that
        // was current at the start.
        EXPECT_EQ(&host(), &rec);
    }
    EXPECT_EQ(&host(), before);
}

TEST(Host, RecordingHostRecordsAndAnswersFromQueue) {
    RecordingHost rec;
    ScopedHost scope(rec);
    rec.queueAnswer(MessageAnswer::No);
    EXPECT_FALSE(host().askYesNo("Warning", "Overwrite?", true));
    EXPECT_TRUE(host().askYesNo("Warning", "Again?", true));  // queue empty: default
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_EQ(rec.messages[0].title, "Warning");
    EXPECT_EQ(rec.messages[0].buttons, MessageButtons::YesNo);

    host().setStatus("Running: Fill");
    EXPECT_TRUE(rec.statusVisible());
    // The caption replaces the text of a status that is already showing.
    host().setStatusCaption("Running: Fill (Pass 2)");
    EXPECT_EQ(rec.statusText(), "Running: Fill (Pass 2)");
    host().clearStatus();
    EXPECT_FALSE(rec.statusVisible());
    EXPECT_EQ(rec.statusText(), "");

    host().progress(0.5f);
    EXPECT_TRUE(rec.progressVisible());
    // Progress of 1.0 counts as finished and hides the display without a further call.
    host().progress(1.0f);
    EXPECT_FALSE(rec.progressVisible());

    host().showReport("Network", "a\tb\r\n");
    ASSERT_EQ(rec.reports.size(), 1u);
    EXPECT_EQ(rec.reports[0].text, "a\tb\r\n");
}

TEST(Host, SeededGeneratorRepeats) {
    RecordingHost a, b;
    a.seedRandom(7);
    b.seedRandom(7);
    for (int i = 0; i < 100; ++i) {
        float x = a.rnd();
        EXPECT_EQ(x, b.rnd());
        EXPECT_GE(x, 0.0f);
        EXPECT_LT(x, 1.0f);
    }
}

}  // namespace
}  // namespace kuv
