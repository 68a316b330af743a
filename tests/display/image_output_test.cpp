// The image window output commands.

#include <gtest/gtest.h>
