// Widget tests that need a real window system with a window manager, which frames
// windows as a desktop does: they run on the platform the environment names (see
// with_window_manager.sh), not on the offscreen one.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
