#pragma once

#include "app/main_window.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

// A main window shown and active, as the user finds it after start-up. Its
// controls are reached by their identifiers, as the program names them.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = std::make_unique<MainWindow>();
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    template <typename T = QWidget>
    T* Control(const char* id) const
    {
        T* control = window_->findChild<T*>(QString::fromLatin1(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    MainWindow& Window() const { return *window_; }

    // The settings the window's fields and its preview's panel write, and its run reads.
    WindowSettings& Settings() const { return *window_->findChild<WindowSettings*>(); }

private:
    std::unique_ptr<MainWindow> window_;
};
