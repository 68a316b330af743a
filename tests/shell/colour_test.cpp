/*
 * Drives the colour form through its public accessors and through simulated mouse and key events.
 * A Requester supplies the start colour and the callbacks, frmColour::open shows the one form, and
 * the tests then compare the channels, their text boxes, the pointers on the bars and the packed
 * sample value, which must agree. Closing the form by OK, Cancel or the close box decides which
 * callback runs, if any. Because the form is a single shared instance, the fixture closes it after
 * each test.
 */
#include "display/frmColour.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialogs/form_style.h"
#include "gui_fixture.h"

namespace kuv::gui {
namespace {

// One requester: a plain widget that records the answers it gets.
struct Requester {
    // Its address identifies the requester to the form, and destroying it is how a requester
    // disappears.
    QWidget widget;
    std::vector<std::int32_t> oks;
    int cancels = 0;
    // The callbacks hold `this`, so the Requester must stay at the same address for as long as the
    // form may answer it.
    frmColour::Request request(std::int32_t start) {
        frmColour::Request r;
        r.requester = &widget;
        r.startColour = start;
        r.onOk = [this](std::int32_t c) { oks.push_back(c); };
        r.onCancel = [this] { ++cancels; };
        return r;
    }
};

struct ColourTest : ::testing::Test {
    // A form left open would be handed to the next test with its old channels, since open() reuses
    // it. The test's own Requester is already destroyed when this runs.
    void TearDown() override {
        if (frmColour::instance()) frmColour::instance()->close();
        test::settle();
    }
    // The channel a pointer marks: where its middle lies along its bar.
    static double marked(frmColour* c, frmColour::Channel ch) {
        QWidget* bar = c->bar(ch);
        QWidget* ptr = c->pointer(ch);
        return (ptr->y() + ptr->height() / 2.0 - bar->y()) / bar->height() * 255.0;
    }
};

TEST_F(ColourTest, LoadsTheRequestersColour) {
    Requester a;
    // Colours are packed as red + 256 * green + 65536 * blue, so this is 13107461. Three different
    // channels would reveal a swapped order.
    frmColour* c = frmColour::open(a.request(5 + 256 * 1 + 65536 * 200));
    EXPECT_EQ(c->windowTitle(), "Colour");
    EXPECT_EQ(c->size(), QSize(356, 236));
    EXPECT_EQ(c->channel(frmColour::Red), 5);
    EXPECT_EQ(c->channel(frmColour::Green), 1);
    EXPECT_EQ(c->channel(frmColour::Blue), 200);
    EXPECT_EQ(c->channelBox(frmColour::Blue)->text(), "200");
    EXPECT_EQ(valueFromColour(c->picSample()->palette().color(QPalette::Window)),
              5 + 256 + 65536 * 200);
    // Pointers sit on whole pixels, so the position gives the channel back only roughly.
    EXPECT_NEAR(marked(c, frmColour::Blue), 200, 2);
    EXPECT_EQ(c->basicColour(13)->toolTip(), "Pink");
    EXPECT_TRUE(test::nothingClipped(c));
    EXPECT_TRUE(test::savePicture(c, "colour"));
}

TEST_F(ColourTest, BasicColourAndOk) {
    Requester a;
    // Starting from white puts every channel at 255, so the zeros below must come from the click.
    frmColour* c = frmColour::open(a.request(0xFFFFFF));
    QTest::mouseClick(c->basicColour(9), Qt::LeftButton);
    EXPECT_EQ(c->channelBox(frmColour::Red)->text(), "186");
    EXPECT_EQ(c->channelBox(frmColour::Green)->text(), "0");
    EXPECT_EQ(c->channelBox(frmColour::Blue)->text(), "0");
    EXPECT_NEAR(marked(c, frmColour::Red), 186, 2);
    EXPECT_NEAR(marked(c, frmColour::Green), 0, 1);
    EXPECT_NEAR(marked(c, frmColour::Blue), 0, 1);
    // With green and blue at 0 the packed value equals the red channel.
    EXPECT_EQ(c->sampleValue(), 186);
    QTest::mouseClick(c->cmdOK(), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(a.oks, std::vector<std::int32_t>{186});
    EXPECT_EQ(a.cancels, 0);
    EXPECT_EQ(frmColour::instance(), nullptr);
}

TEST_F(ColourTest, OkWithoutAChangeReturnsTheColourAsItWasRead) {
    Requester a;
    // The channels are 0x56, 0x34 and 0x12. Packing them again would lose the top byte, so an
    // unchanged colour has to be returned from the stored start value.
    const std::int32_t odd = 0x7F000000 | 0x123456;  // bits beyond the three channels
    frmColour* c = frmColour::open(a.request(odd));
    c->okClicked();
    test::settle();
    EXPECT_EQ(a.oks, std::vector<std::int32_t>{odd});
}

TEST_F(ColourTest, TypedValues) {
    // One typed text, the whole channel value it must give, and what the box shows once it is
    // taken.
    struct Case {
        const char* text;
        int channel;
        const char* boxAfter;
    };
    // Text outside 0 to 255, or not a number, becomes 0 and the box is rewritten: 255.5 is
    // refused, not clamped. Accepted text stays as typed while the channel is rounded, halves
    // going to the even neighbour: 254.5 gives 254, 0.5 gives 0, and 12.7 gives 13.
    const Case cases[] = {
        {"255.5", 0, "0"}, {"254.5", 254, "254.5"}, {"0.5", 0, "0.5"}, {"12.7", 13, "12.7"},
        {"-1", 0, "0"},    {"abc", 0, "0"},         {"", 0, "0"},      {"255", 255, "255"},
    };
    Requester a;
    frmColour* c = frmColour::open(a.request(100));
    // The form is not reset between cases, so the order matters: "255.5" starts from 100 and "-1"
    // follows 13, which makes both zeros a visible change.
    for (const Case& k : cases) {
        c->channelBox(frmColour::Red)->setText(QString::fromLatin1(k.text));
        c->takeTypedValue(frmColour::Red);
        EXPECT_EQ(c->channel(frmColour::Red), k.channel) << k.text;
        EXPECT_EQ(c->channelBox(frmColour::Red)->text(), k.boxAfter) << k.text;
        EXPECT_EQ(c->sampleValue(), k.channel) << k.text;
        EXPECT_NEAR(marked(c, frmColour::Red), k.channel, 2) << k.text;
    }
    // Enter takes the value and moves the focus to the bar.
    c->activateWindow();
    // The window is activated first because a widget gets the keyboard focus only in an active
    // window.
    c->channelBox(frmColour::Green)->setFocus();
    c->channelBox(frmColour::Green)->setText("77");
    QTest::keyClick(c->channelBox(frmColour::Green), Qt::Key_Return);
    EXPECT_EQ(c->channel(frmColour::Green), 77);
}

TEST_F(ColourTest, DraggingAPointerStaysOnItsBar) {
    Requester a;
    frmColour* c = frmColour::open(a.request(0));
    QWidget* ptr = c->pointer(frmColour::Green);
    QWidget* bar = c->bar(frmColour::Green);
    // Pressing at the middle makes the grabbed point the same one that marks the channel.
    const QPoint middle(ptr->width() / 2, ptr->height() / 2);
    QTest::mousePress(ptr, Qt::LeftButton, {}, middle);
    // Positions are relative to the pointer, not to the bar. A move has no button of its own, so
    // the held left button is passed as the separate button state.
    QMouseEvent downFar(QEvent::MouseMove, QPointF(middle.x(), 5000),
                        ptr->mapToGlobal(QPointF(middle.x(), 5000)), Qt::NoButton, Qt::LeftButton,
                        {});
    QApplication::sendEvent(ptr, &downFar);
    EXPECT_EQ(c->channel(frmColour::Green), 255);
    // The middle stops at the end of the bar, so half of the pointer may hang over it.
    EXPECT_EQ(ptr->y() + ptr->height() / 2, bar->y() + bar->height());
    QMouseEvent upFar(QEvent::MouseMove, QPointF(middle.x(), -5000),
                      ptr->mapToGlobal(QPointF(middle.x(), -5000)), Qt::NoButton, Qt::LeftButton,
                      {});
    QApplication::sendEvent(ptr, &upFar);
    EXPECT_EQ(c->channel(frmColour::Green), 0);
    EXPECT_EQ(ptr->y() + ptr->height() / 2, bar->y());
    // Half way down the bar.
    const int target = bar->y() + bar->height() / 2;
    // The pointer now sits at the top, so the target is converted to its own coordinates from
    // there. Half of 255 is 127.5, which must come out as 128.
    const int localY = target - ptr->y();
    QMouseEvent half(QEvent::MouseMove, QPointF(middle.x(), localY),
                     ptr->mapToGlobal(QPointF(middle.x(), localY)), Qt::NoButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(ptr, &half);
    EXPECT_EQ(c->channel(frmColour::Green), 128);
    EXPECT_EQ(c->channelBox(frmColour::Green)->text(), "128");
    EXPECT_EQ(c->sampleValue(), 256 * 128);
    QTest::mouseRelease(ptr, Qt::LeftButton, {}, middle);
    // After the release, moves do nothing.
    QApplication::sendEvent(ptr, &downFar);
    // The same event gave 255 while the button was down, so 128 shows that the drag has ended.
    EXPECT_EQ(c->channel(frmColour::Green), 128);
}

TEST_F(ColourTest, ClickOnABarChangesNothing) {
    Requester a;
    frmColour* c = frmColour::open(a.request(50));
    QTest::mouseClick(c->bar(frmColour::Red), Qt::LeftButton, {}, QPoint(3, 100));
    EXPECT_EQ(c->channel(frmColour::Red), 50);
}

TEST_F(ColourTest, BarsRunFromBlackToTheFullChannel) {
    Requester a;
    frmColour* c = frmColour::open(a.request(0));
    const QImage img = c->bar(frmColour::Blue)->grab().toImage();
    // Both samples lie one row in from the edge, so the lower one may fall a little short of full
    // blue; hence the limit of 250 below.
    const QColor top = img.pixelColor(img.width() / 2, 1);
    const QColor bottom = img.pixelColor(img.width() / 2, img.height() - 2);
    EXPECT_EQ(top, QColor(0, 0, 0));
    EXPECT_EQ(bottom.red(), 0);
    EXPECT_EQ(bottom.green(), 0);
    EXPECT_GE(bottom.blue(), 250);
}

TEST_F(ColourTest, CancelAndTheCloseBox) {
    Requester a;
    frmColour* c = frmColour::open(a.request(7));
    c->takeBasicColour(2);
    QTest::mouseClick(c->cmdCancel(), Qt::LeftButton);
    test::settle();
    EXPECT_TRUE(a.oks.empty());
    EXPECT_EQ(a.cancels, 1);

    // The count stays at 1 after this second round: the Cancel button tells the requester, while
    // the close box ends the form without any callback.
    c = frmColour::open(a.request(7));
    c->takeBasicColour(2);
    c->close();
    test::settle();
    EXPECT_TRUE(a.oks.empty());
    EXPECT_EQ(a.cancels, 1);
}

TEST_F(ColourTest, OnlyTheLatestRequesterTakesTheAnswer) {
    Requester a;
    Requester b;
    frmColour* c = frmColour::open(a.request(10));
    c->takeBasicColour(3);
    // A second request while open keeps the channels shown.
    EXPECT_EQ(frmColour::open(b.request(99)), c);
    EXPECT_EQ(c->requester(), &b.widget);
    // Neither start colour shows, 10 or 99: the basic colour picked before the second request is
    // still there, and it is what the new requester receives.
    EXPECT_EQ(c->sampleValue(), 255);
    c->okClicked();
    test::settle();
    EXPECT_TRUE(a.oks.empty());
    EXPECT_EQ(b.oks, std::vector<std::int32_t>{255});
}

TEST_F(ColourTest, ARequesterThatIsGoneTakesNothing) {
    auto gone = std::make_unique<Requester>();
    bool called = false;
    frmColour::Request r = gone->request(1);
    // Replaces the callback that points into the Requester, so that a wrong call would set a local
    // flag instead of touching freed memory.
    r.onOk = [&called](std::int32_t) { called = true; };
    frmColour* c = frmColour::open(std::move(r));
    gone.reset();
    // The form must notice by itself that the widget was destroyed; nobody tells it.
    EXPECT_EQ(c->requester(), nullptr);
    c->okClicked();
    test::settle();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace kuv::gui
