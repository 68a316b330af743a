#pragma once
// Helpers of the GUI tests: letting posted events and deferred deletions run,
// closing what a test left open, checking that a window's controls are not
// clipped, and keeping pictures of windows in the build tree.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

class QWidget;

namespace kuv::test {

// Runs pending events, deferred deletions included, until none are left
// (a few rounds: a deletion may post another).
void settle();

// Deletes every top-level window still open, then settles.
void closeTopLevelWindows();

// Every visible named control of `window` lies inside its parent and inside
// the window, with room for its text (a word-wrapped label for all its
// lines, a button or group box for its caption, a box for one line).
::testing::AssertionResult nothingClipped(QWidget* window);

// The folder of the test pictures, inside the build tree (created).
std::filesystem::path pictureFolder();

// Grabs `widget` into pictureFolder()/<name>.png; false when it could not
// be written.
bool savePicture(QWidget* widget, const std::string& name);

}  // namespace kuv::test
